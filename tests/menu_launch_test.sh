#!/usr/bin/env bash
# Слогофон as a user starts it, heard through a sound server of the test's own:
#  menu      the installed menu entry's Exec, run in its Path, with the
#            default recordings: "привет" typed and Enter gives six codes of
#            speech, 300 ms apart, and no error box;
#  terminal  the same command started in a folder with a sounds/ of its own
#            (a tone per code of "ab"): those tones are heard, in that order.
#
# Installs from BUILD_DIR with a prefix inside the test's folder, so that the
# menu entry's Path, made at install time, names the folder installed there.
# Xvfb is the screen, PulseAudio with a null sink the sound card; the sink's
# monitor is recorded from before the program starts to after it ends, so
# that the sink has settled before the first sound (see live_sound_test.sh).
#
# Usage: tests/menu_launch_test.sh BUILD_DIR
set -u
# Titles, names and typed text are Cyrillic: the X tools and Python need a
# UTF-8 locale to pass them on unchanged, and a bare machine sets none.
export LC_ALL=C.UTF-8

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"
poll_seconds=0.05

build=$(realpath "${1:?usage: menu_launch_test.sh BUILD_DIR}")
title='^Слогофон$'
start_test
here=$(dirname "$(realpath "$0")")
stop_on_exit app_pid rec_pid:INT pa_pid xvfb_pid
on_fail() { tail_logs 15; }

# --- the install ---
prefix=$tmp/usr
install_into "$build" "$prefix" || give_up "cmake --install"
entry=$prefix/share/applications/slogofon.desktop
# Exec without its field codes (%f, %U, ...), which a menu fills with files: none here.
read -ra command <<<"$(entry_value Exec | sed 's/ *%[fFuUdDnNickvm]//g')"
workdir=$(entry_value Path)
[ ${#command[@]} -gt 0 ] || give_up "the menu entry has an Exec"
check "the menu entry's Path ($workdir) is the installed recordings' folder" test -f "$workdir/sounds/а.wav" ||
    give_up "no recordings where Path points"
# A menu finds Exec's program on PATH: the installed one, not another.
export PATH=$prefix/bin:$PATH
check "Exec's program (${command[0]}) is the installed one" test "$(command -v "${command[0]}")" = "$prefix/bin/slogofon" ||
    give_up "Exec does not start the installed program"

# --- the X server, and the sound server ---
# The program ends with its connection to the X server.
start_xvfb || give_up "Xvfb starts"
start_pulseaudio || give_up "PulseAudio starts"
pactl set-default-sink cap || give_up "the null sink is the default"

# speak NAME FOLDER TEXT: starts the menu's command in FOLDER, types TEXT and
# Enter, records what the program plays, and ends it with Esc. Leaves
# $tmp/NAME.wav, and the windows titled Слогофон after the run in
# $tmp/NAME.windows. Whatever happens, neither the program nor the recorder
# is left running.
speak() {
    session "$@"
    local status=$?
    stop "$app_pid"
    app_pid=
    stop_recorder
    return "$status"
}
session() {
    local name=$1 folder=$2 text=$3 window
    start_recorder "$tmp/$name.wav" || return 1
    (cd "$folder" && exec env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_QPA_PLATFORMTHEME \
        -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=pulseaudio \
        "${command[@]}") >"$tmp/$name-program.log" 2>&1 &
    app_pid=$!
    wait_until 20 shown_or_ended && alive "$app_pid" && window_count_is 1 || return 1
    window=$(windows)
    # No window manager: the test gives the window the focus, as one would.
    xdo windowfocus --sync "$window" type --delay 60 "$text" || return 1
    xdo windowfocus --sync "$window" key Return || return 1
    # A run of six codes lasts 1.8 s and the last recording rings on after it;
    # an error box would be up by then.
    sleep 3
    windows >"$tmp/$name.windows"
    xdo windowfocus --sync "$window" key Escape
    wait_until 10 gone "$app_pid" || stop "$app_pid"
    wait "$app_pid" 2>/dev/null
    app_pid=
    sleep 0.3
    stop_recorder
}

# --- from the menu: the default recordings ---
if speak menu "$workdir" привет; then
    check "from the menu: no error box, one window titled Слогофон during the run" \
        test "$(wc -l <"$tmp/menu.windows")" -eq 1
    # The codes the program plays for the text, and so the recordings heard.
    codes=$("$prefix/bin/slogofon-say" --codes привет)
    echo "  codes of привет: $codes"
    python3 "$here/menu_launch_sound.py" recordings "$tmp/menu.wav" "$workdir/sounds" "$codes" || failed=$((failed + 1))
else
    check "from the menu: the program starts, takes the text and ends with Esc" false
fi

# --- from a terminal, in a folder with recordings of its own ---
mkdir -p "$tmp/mine/sounds"
tones=(a:500 b:1300)
for tone in "${tones[@]}"; do
    sox -n -r 48000 -c 1 -b 16 "$tmp/mine/sounds/${tone%%:*}.wav" synth 0.25 sine "${tone##*:}" vol 0.3 ||
        give_up "sox makes the tones"
done
if speak terminal "$tmp/mine" ab; then
    check "from a terminal: no error box" test "$(wc -l <"$tmp/terminal.windows")" -eq 1
    python3 "$here/menu_launch_sound.py" tones "$tmp/terminal.wav" "${tones[@]}" || failed=$((failed + 1))
else
    check "from a terminal: the program starts, takes the text and ends with Esc" false
fi

finish "(sessions; sound checks above)"
