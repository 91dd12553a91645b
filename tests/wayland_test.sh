#!/usr/bin/env bash
# The window under Wayland (a headless weston of the test's own), where a
# client can place nothing: alone there it comes up whole, decorated and laid
# out, as read from weston's screenshot; with an X server beside it (as
# XWayland gives), it starts on X, where it is centred.
#
# Usage: tests/wayland_test.sh PROGRAM
set -u
export LC_ALL=C.UTF-8

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

program=$(realpath "${1:?usage: wayland_test.sh PROGRAM}")
here=$(dirname "$(realpath "$0")")
title='^Слогофон$'
start_test
stop_on_exit app_pid weston_pid xvfb_pid
on_fail() { tail_logs 10; }
mkdir "$tmp/run"

start_weston "slogofon-test-$$" || give_up "a headless weston starts"
unset DISPLAY QT_QPA_PLATFORM

# start_program: the window, in $app_pid, on whatever the environment offers,
# in a session that says it is Wayland's, as a Wayland desktop does.
start_program() {
    (cd "$tmp/run" && exec env -u QT_SCALE_FACTOR -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
        XDG_RUNTIME_DIR="$tmp/wayland" XDG_SESSION_TYPE=wayland SDL_AUDIODRIVER=dummy "$program") >"$tmp/program.log" 2>&1 &
    app_pid=$!
}
# drawn_on_wayland: the screen shows the window, laid out (the report in $tmp/wayland.txt).
drawn_on_wayland() {
    screenshot "$tmp/wayland.png" && python3 "$here/wayland_window.py" "$tmp/wayland.png" >"$tmp/wayland.txt"
}

# --- Wayland alone ---
start_program
check "on Wayland alone the window comes up whole, decorated and in its layout" wait_until 20 drawn_on_wayland
sed 's/^/  /' "$tmp/wayland.txt"
check "it keeps running there" alive "$app_pid"
stop "$app_pid"
app_pid=

# --- an X server beside Wayland ---
start_xvfb || give_up "an Xvfb starts"
start_program
check "with an X server beside Wayland the window comes up on X" wait_until 20 window_count_is 1
centred() {
    local X='' Y='' WIDTH='' HEIGHT=''
    eval "$(xdo getwindowgeometry --shell "$(windows)" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
    echo "  on X at $X,$Y, ${WIDTH}x$HEIGHT, on a screen of 1280x1024"
    [ -n "$HEIGHT" ] && (( ${X} + ${WIDTH} / 2 - 640 <= 2 && 640 - ${X} - ${WIDTH} / 2 <= 2 &&
                         ${Y} + ${HEIGHT} / 2 - 512 <= 2 && 512 - ${Y} - ${HEIGHT} / 2 <= 2 ))
}
check "there it is centred on the screen" centred
not_on_wayland() { screenshot "$tmp/beside.png" && ! python3 "$here/wayland_window.py" "$tmp/beside.png" >/dev/null; }
check "and nothing of it is on Wayland" not_on_wayland

finish
