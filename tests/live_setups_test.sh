#!/usr/bin/env bash
# The sound setups of a Debian 12 machine besides PulseAudio (which the other
# live tests use), with slogofon-say as a user runs it, naming no driver:
#  pipewire  PipeWire alone, with no pulse layer and no ALSA route to it: the
#            text is heard on its null sink;
#  none      no sound server and no sound card: one line says why, and none
#            of ALSA's own complaints reaches the terminal.
#
# Usage: tests/live_setups_test.sh SLOGOFON_SAY
set -u

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"
lib=$(cd "$(dirname "$0")/lib" && pwd)
say=$(realpath "${1:?usage: live_setups_test.sh SLOGOFON_SAY}")
start_test
dbus_pid=
pw_pid=
wp_pid=
stop_on_exit rec_pid:INT wp_pid pw_pid dbus_pid
on_fail() { tail_logs 15; }

mkdir -p "$tmp/sounds" "$tmp/home"
sox -n -r 48000 -c 1 -b 16 "$tmp/sounds/б.wav" synth 0.5 sine 1000 vol 0.3 || give_up "sox makes a tone"
unset SDL_AUDIODRIVER PULSE_SERVER PULSE_RUNTIME_PATH DISPLAY WAYLAND_DISPLAY
export HOME=$tmp/home

# --- PipeWire alone ---
mkdir -m 700 "$tmp/xdg"
export XDG_RUNTIME_DIR=$tmp/xdg
# Without a session bus wireplumber ends at once, and nothing plays.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$tmp/dbus.log" 2>&1 &
dbus_pid=$!
watch_pid "$dbus_pid"
bus_up() { [ -S "$XDG_RUNTIME_DIR/bus" ]; }
wait_until 10 bus_up || give_up "the session bus starts"
pipewire >"$tmp/pipewire.log" 2>&1 &
pw_pid=$!
watch_pid "$pw_pid"
pipewire_up() { pw-cli info 0 >/dev/null 2>&1; }
wait_until 10 pipewire_up || give_up "PipeWire starts"
wireplumber >"$tmp/wireplumber.log" 2>&1 &
wp_pid=$!
watch_pid "$wp_pid"
pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=cap media.class=Audio/Sink
    object.linger=true audio.position=[FL FR] }' >"$tmp/sink.log" 2>&1 || give_up "PipeWire makes a null sink"
sink_there() { pw-cli ls Node 2>/dev/null | grep -q 'node.name = "cap"'; }
wait_until 10 sink_there || give_up "the null sink appears"
# wireplumber makes the only sink the default once it has looked.
sleep 1
pw-record --target cap -P '{ stream.capture.sink=true }' --rate 48000 --channels 1 "$tmp/pipewire.wav" \
    >"$tmp/pw-record.log" 2>&1 &
rec_pid=$!
watch_pid "$rec_pid"
sleep 0.5
(cd "$tmp" && timeout 20 "$say" --sounds sounds б) >"$tmp/pipewire.out" 2>"$tmp/pipewire-say.log"
status=$?
sleep 0.3
stop_recorder
check "PipeWire alone: slogofon-say speaks (status $status)" test "$status" -eq 0
heard() { PYTHONPATH=$lib python3 "$lib/../live_setups_heard.py" "$tmp/pipewire.wav"; }
check "PipeWire alone: the recording is heard, whole" heard
stop "$wp_pid"
wp_pid=
stop "$pw_pid"
pw_pid=
stop "$dbus_pid"
dbus_pid=

# --- no sound at all ---
mkdir -m 700 "$tmp/empty"
export XDG_RUNTIME_DIR=$tmp/empty DBUS_SESSION_BUS_ADDRESS=disabled:
# ALSA with a configuration that names no device, so that it finds no card
# even on a machine that has one, and complains.
: >"$tmp/asound.conf"
export ALSA_CONFIG_PATH=$tmp/asound.conf
(cd "$tmp" && timeout 20 "$say" --sounds sounds б) >"$tmp/none.out" 2>"$tmp/none.err"
status=$?
sed 's/^/  stderr: /' "$tmp/none.err"
check "no sound at all: slogofon-say fails (status $status)" test "$status" -eq 1
check "no sound at all: one line says why" test "$(wc -l <"$tmp/none.err")" -eq 1
check "no sound at all: it says there is no audio device" grep -q '^slogofon-say: No audio device: ' "$tmp/none.err"
check "no sound at all: none of ALSA's own lines" bash -c "! grep -q 'ALSA lib' '$tmp/none.err'"
finish
