#!/usr/bin/env bash
# The reading mark on the real window, on an Xvfb of its own: a text is
# typed and spoken (the dummy sound driver plays a short tone for each
# code), and the screen shows on which letters the mark stands as the run
# goes on, that it goes after the run, at Стоп, and after an edit.
#
# With SLOGOFON_SCREENSHOTS=FOLDER, the window before and in the middle of
# the run is saved there as window-idle.png and window-mid-run.png.
#
# Usage: tests/reading_mark_x11_test.sh PROGRAM
set -u
export LC_ALL=C.UTF-8

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

program=$(realpath "${1:?usage: reading_mark_x11_test.sh PROGRAM}")
title='^Слогофон$'
start_test
stop_on_exit app_pid xvfb_pid
on_fail() { tail_logs 10; }
here=$(dirname "$(realpath "$0")")

mkdir -p "$tmp/run/sounds" "$tmp/fb"
for code in м а - n ч е т ы р .; do
    sox -q -n -r 22050 -c 1 -b 16 "$tmp/run/sounds/$code.wav" synth 0.2 sine 440 vol 0.3 || give_up "sox makes a tone"
done
check "an Xvfb starts" start_xvfb -fbdir "$tmp/fb" || give_up "no X server"
(cd "$tmp/run" && exec env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_QPA_PLATFORMTHEME \
    -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb \
    "$program") >"$tmp/program.log" 2>&1 &
app_pid=$!
check "the window appears" eval 'wait_until 20 shown_or_ended && alive "$app_pid" && window_count_is 1' ||
    give_up "no window"
window=$(windows)
X='' Y=''
eval "$(xdo getwindowgeometry --shell "$window" | grep -E '^(X|Y)=[0-9]+$')"
# The pointer, drawn into the screen, must not lie over the window.
xdo mousemove 0 0
shots=${SLOGOFON_SCREENSHOTS:-}
[ -n "$shots" ] && mkdir -p "$shots"
python3 "$here/reading_mark_frames.py" "$tmp/fb/Xvfb_screen0" "$window" "$X" "$Y" "$shots" || failed=$((failed + 1))
check "the program is still there" alive "$app_pid"

finish "(and the checks of the mark above)"
