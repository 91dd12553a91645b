# Sourced by the shell tests: waiting with a bound, stopping what they
# started on every way out, an X server and a sound server of their own, the
# install from the build tree, and the PASS/FAIL report.
#
# A test calls start_test first (it makes $tmp), names with stop_on_exit the
# variables that hold the pids to stop on exit, and may define on_fail, which
# every failure calls with what give_up was given after its message.

# The tests' Python imports its shared modules (report, screen, ...) from here.
PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)${PYTHONPATH:+:$PYTHONPATH}"
export PYTHONPATH

passed=0
failed=0
tmp=
watchdog_pid=
xvfb_pid=
pa_pid=
rec_pid=
app_pid=
# How often wait_until looks; a test that times sounds looks more often.
poll_seconds=0.1
stop_list=()

now_ms() {
    local t=${EPOCHREALTIME//[.,]/}
    echo $((t / 1000))
}

# Polls COMMAND every $poll_seconds until it succeeds, for at most LIMIT seconds.
wait_until() {
    local limit=$1
    shift
    local deadline=$(($(now_ms) + limit * 1000))
    until "$@"; do
        (($(now_ms) >= deadline)) && return 1
        sleep "$poll_seconds"
    done
}

# A zombie has ended, though kill -0 still finds it.
alive() {
    local state
    state=$(sed -n 's/^.*) \(.\).*$/\1/p' "/proc/$1/stat" 2>/dev/null)
    [ -n "$state" ] && [ "$state" != Z ]
}
gone() { ! alive "$1"; }

# stop PID [SIGNAL]: SIGNAL (TERM), then KILL if it lingers; reaps it.
stop() {
    local pid=$1 signal=${2:-TERM}
    [ -n "$pid" ] || return 0
    kill "-$signal" "$pid" 2>/dev/null
    wait_until 5 gone "$pid" || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # Once it is gone its pid may be another's: the watchdog must not kill that.
    [ -f "$tmp/.watched" ] && sed -i "/^$pid\$/d" "$tmp/.watched"
    return 0
}

# stop_on_exit VAR[:SIGNAL]...: on exit, the pid then in VAR is stopped, in
# the order given.
stop_on_exit() { stop_list+=("$@"); }

cleanup() {
    local entry var signal
    for entry in "${stop_list[@]}"; do
        var=${entry%%:*}
        signal=TERM
        [ "$entry" != "$var" ] && signal=${entry#*:}
        stop "${!var}" "$signal"
    done
    [ -n "$watchdog_pid" ] && kill "$watchdog_pid" 2>/dev/null
    [ -n "$tmp" ] && rm -rf "$tmp"
}

# Makes the test's folder $tmp, removed with everything stopped on any exit.
start_test() {
    tmp=$(mktemp -d)
    trap cleanup EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# watch_pid PID: should this script be killed outright (no trap runs then), PID
# is killed and $tmp removed by a watchdog that outlives the script.
watch_pid() {
    echo "$1" >>"$tmp/.watched"
    [ -n "$watchdog_pid" ] && return 0
    (
        while kill -0 $$; do sleep 1; done
        pids=$(cat "$tmp/.watched")
        # shellcheck disable=SC2086
        kill $pids
        for _ in $(seq 50); do
            running=0
            for pid in $pids; do kill -0 "$pid" && running=1; done
            [ "$running" -eq 0 ] && break
            sleep 0.1
        done
        rm -rf "$tmp"
    ) >/dev/null 2>&1 &
    watchdog_pid=$!
}

# --- the report ---
pass() {
    echo "PASS: $1"
    passed=$((passed + 1))
}
fail() {
    echo "FAIL: $1"
    failed=$((failed + 1))
    declare -F on_fail >/dev/null && on_fail "${@:2}"
    return 1
}
# check DESCRIPTION COMMAND...: one line of the report per behaviour.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
# finish [NOTE]: the counts; true when nothing failed and something passed.
finish() {
    echo "$passed passed, $failed failed${1:+ $1}"
    [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
}
# give_up WHAT...: a failure the test cannot go on after.
give_up() {
    fail "$@"
    finish ""
    exit 1
}
# tail_logs N: the last N lines of each log in $tmp, each line marked with its file.
tail_logs() {
    local log
    for log in "$tmp"/*.log; do
        [ -s "$log" ] && tail -n "$1" "$log" | sed "s|^|  $(basename "$log"): |"
    done
    return 0
}

# --- the X server ---
# start_xvfb [XVFB_OPTION...]: an Xvfb on a free display, in $xvfb_pid, its
# log in $tmp/xvfb.log; once it is up, DISPLAY names it. False if it does not
# come up within 15 s.
start_xvfb() {
    # A test's second Xvfb: the first one's number must not pass for its own
    # before the new one's redirection has emptied the file.
    rm -f "$tmp/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset "$@" 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    watch_pid "$xvfb_pid"
    wait_until 15 display_written || return 1
    DISPLAY=":$(cat "$tmp/display")"
    export DISPLAY
    unset XAUTHORITY
}
display_written() { grep -q '^[0-9][0-9]*$' "$tmp/display"; }

# The windows titled $title (the test's), found as a user sees them.
xdo() { timeout 10 xdotool "$@"; }
# shellcheck disable=SC2154
windows() { xdo search --onlyvisible --name "$title" 2>/dev/null; }
window_count_is() { [ "$(windows | wc -l)" -eq "$1" ]; }
shown_or_ended() { window_count_is 1 || gone "$app_pid"; }

# --- the sound server: private, with one null sink (cap) and nothing else ---
# start_pulseaudio [RATE]: the sink runs at RATE (48000), stereo. In $pa_pid,
# its log in $tmp/pulseaudio.log (at $pa_log_level when set); false if it does
# not answer within 15 s.
start_pulseaudio() {
    local rate=${1:-48000}
    [ -d "$tmp/xdg" ] || mkdir -m 700 "$tmp/xdg"
    mkdir -p "$tmp/home"
    export XDG_RUNTIME_DIR=$tmp/xdg
    export PULSE_RUNTIME_PATH=$tmp/xdg/pulse
    export PULSE_STATE_PATH=$tmp/home/state
    export HOME=$tmp/home
    export PULSE_SERVER=unix:$tmp/xdg/native
    unset PULSE_SINK PULSE_SOURCE PULSE_CLIENTCONFIG
    # As root it warns that it is not meant to run as root, and goes on.
    # Without a bus it would try to start one on any X display it sees.
    env -u DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
        ${pa_log_level:+--log-level=$pa_log_level} \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$tmp/xdg/native" \
        -L "module-null-sink sink_name=cap rate=$rate channels=2 format=s16le" >"$tmp/pulseaudio.log" 2>&1 &
    pa_pid=$!
    watch_pid "$pa_pid"
    wait_until 15 server_up
}
server_up() { pactl info >/dev/null 2>&1; }

# start_pipewire [pulse]: PipeWire of our own, as a desktop runs it, with one
# null sink (cap, 48000 Hz stereo) that wireplumber has made the default, and
# with "pulse" its pulse layer as well; in $dbus_pid, $pw_pid, $wp_pid and
# $ppw_pid, logs in $tmp/pipewire*.log. False if a part does not come up.
dbus_pid=
pw_pid=
wp_pid=
ppw_pid=
start_pipewire() {
    [ -d "$tmp/xdg" ] || mkdir -m 700 "$tmp/xdg"
    mkdir -p "$tmp/home"
    export XDG_RUNTIME_DIR=$tmp/xdg HOME=$tmp/home
    unset PULSE_SERVER PULSE_RUNTIME_PATH PULSE_SINK PULSE_SOURCE
    # Without a session bus wireplumber ends at once, and nothing plays.
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
    dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$tmp/dbus.log" 2>&1 &
    dbus_pid=$!
    watch_pid "$dbus_pid"
    wait_until 10 test -S "$XDG_RUNTIME_DIR/bus" || return 1
    pipewire >"$tmp/pipewire.log" 2>&1 &
    pw_pid=$!
    watch_pid "$pw_pid"
    wait_until 10 pipewire_up || return 1
    wireplumber >"$tmp/wireplumber.log" 2>&1 &
    wp_pid=$!
    watch_pid "$wp_pid"
    pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=cap media.class=Audio/Sink
        object.linger=true audio.position=[FL FR] audio.rate=48000 }' >"$tmp/pipewire-sink.log" 2>&1 || return 1
    wait_until 10 pipewire_sink_there || return 1
    # wireplumber makes the only sink the default once it has looked.
    sleep 1
    [ "${1:-}" = pulse ] || return 0
    pipewire-pulse >"$tmp/pipewire-pulse.log" 2>&1 &
    ppw_pid=$!
    watch_pid "$ppw_pid"
    wait_until 10 pulse_layer_up
}
pipewire_up() { pw-cli info 0 >/dev/null 2>&1; }
pipewire_sink_there() { pw-cli ls Node 2>/dev/null | grep -q 'node.name = "cap"'; }
pulse_layer_up() { pactl info 2>/dev/null | grep -q 'on PipeWire'; }

# start_recorder FILE [RATE CHANNELS]: records the null sink's monitor into
# FILE (48000 Hz mono), in $rec_pid; returns once it records and the sink
# takes sound at once (false if not within 10 s).
start_recorder() {
    parecord --latency-msec=10 --device=cap.monitor --rate="${2:-48000}" --channels="${3:-1}" --format=s16le \
        --file-format=wav "$1" >"$tmp/parecord.log" 2>&1 &
    rec_pid=$!
    wait_until 10 recording || return 1
    # A null sink just loaded renders 2 s ahead and then takes no sound until
    # its clock has caught up; once the recorder's low latency is heard of,
    # it takes sound at once, as a sink in use does.
    wait_until 5 sink_caught_up
}
recording() { pactl list short source-outputs 2>/dev/null | grep -q .; }
sink_caught_up() {
    local latency
    latency=$(pactl list sinks 2>/dev/null | sed -n 's/^[[:space:]]*Latency: \([0-9]*\) usec.*/\1/p' | head -n 1)
    [ -n "$latency" ] && [ "$latency" -lt 30000 ]
}
stop_recorder() {
    stop "$rec_pid" INT
    rec_pid=
}

# --- speech-dispatcher: private, its own runtime folder, socket and logs ---
# start_speechd MODULES CONFIG [LOG_LEVEL]: a speech-dispatcher that takes its
# output modules from the folder MODULES and its speechd.conf (and modules/)
# from CONFIG, on the socket $tmp/speechd.sock, logging into $tmp/speechd-log
# at LOG_LEVEL (4); in $sd_pid. Once it answers, SPEECHD_ADDRESS names it for
# spd-say. False if it does not answer within 15 s.
sd_pid=
start_speechd() {
    local modules=$1 config=$2 level=${3:-4}
    mkdir -p "$tmp/speechd-log" "$tmp/speechd-run"
    export SPEECHD_ADDRESS=unix_socket:$tmp/speechd.sock
    XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$tmp/speechd-run} speech-dispatcher -s -t 0 -l "$level" \
        -L "$tmp/speechd-log" -C "$config" -m "$modules" -c unix_socket -S "$tmp/speechd.sock" \
        -P "$tmp/speechd-run/speechd.pid" >"$tmp/speechd.log" 2>&1 &
    sd_pid=$!
    watch_pid "$sd_pid"
    wait_until 15 speechd_up
}
speechd_up() { timeout 5 spd-say -O >/dev/null 2>&1; }

# --- the Wayland compositor ---
# start_weston NAME: a headless weston with the socket NAME in an
# XDG_RUNTIME_DIR of its own ($tmp/wayland), in $weston_pid, its log in
# $tmp/weston.log; once it is up, WAYLAND_DISPLAY names it. --debug lets
# weston-screenshooter take the screen. False if it is not up within 15 s.
weston_pid=
start_weston() {
    mkdir -p -m 700 "$tmp/wayland"
    XDG_RUNTIME_DIR=$tmp/wayland weston --backend=headless-backend.so --use-pixman --socket="$1" \
        --idle-time=0 --debug --width=1024 --height=768 >"$tmp/weston.log" 2>&1 &
    weston_pid=$!
    watch_pid "$weston_pid"
    wait_until 15 test -S "$tmp/wayland/$1" || return 1
    export WAYLAND_DISPLAY=$1
}
# screenshot FILE: the compositor's screen as PNG in FILE.
screenshot() {
    local shots=$tmp/wayland-shots
    rm -rf "$shots" && mkdir "$shots"
    (cd "$shots" && XDG_RUNTIME_DIR=$tmp/wayland timeout 10 weston-screenshooter) >/dev/null 2>&1 || return 1
    mv "$shots"/*.png "$1" 2>/dev/null
}

# --- the install ---
# install_into BUILD_DIR PREFIX [DESTDIR]: cmake --install, its output in
# $tmp/install.log.
install_into() {
    local build=$1 prefix=$2 destdir=${3:-}
    if [ -n "$destdir" ]; then
        DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1
    else
        cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1
    fi
}

# entry_value KEY: the value of KEY in the [Desktop Entry] group of the menu
# entry $entry.
entry_value() {
    awk -v key="$1" '
        /^\[/ { group = $0; next }
        group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
    ' "$entry"
}
