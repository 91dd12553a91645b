#!/usr/bin/env bash
# The window at 96 dpi and at 192 dpi (QT_SCALE_FACTOR=2), each on an Xvfb of
# its own: at 192 dpi it keeps its layout, doubled. Its size comes from the
# X server; where its controls lie, and how big its writing is, from what
# the server shows (the screen file that Xvfb -fbdir keeps, read here).
#
# With SLOGOFON_SCREENSHOTS=FOLDER, the window at both scales is saved there
# as window-1x.png and window-2x.png, to be looked at.
#
# Usage: tests/high_dpi_test.sh PROGRAM
set -u
# Titles, names and typed text are Cyrillic: the X tools and Python need a
# UTF-8 locale to pass them on unchanged, and a bare machine sets none.
export LC_ALL=C.UTF-8

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

program=$(realpath "${1:?usage: high_dpi_test.sh PROGRAM}")
title='^Слогофон$'
start_test
stop_on_exit app_pid xvfb_pid
on_fail() { tail_logs 10; }
here=$(dirname "$(realpath "$0")")


# shoot SCALE DPI: starts an Xvfb at DPI and the program at SCALE on it;
# checks the window's size and saves it to $tmp/window-SCALE.ppm. Whatever
# happens, neither the program nor that Xvfb is left running.
shoot() {
    session "$@"
    local status=$?
    stop "$app_pid"
    app_pid=
    stop "$xvfb_pid"
    xvfb_pid=
    return "$status"
}
session() {
    local scale=$1 dpi=$2 window X='' Y='' WIDTH='' HEIGHT=''
    rm -rf "$tmp/fb" "$tmp/display"
    mkdir "$tmp/fb"
    check "an Xvfb at $dpi dpi starts" start_xvfb -dpi "$dpi" -fbdir "$tmp/fb" || return 1

    (cd "$tmp" && exec env -u QT_SCREEN_SCALE_FACTORS -u QT_ENABLE_HIGHDPI_SCALING -u QT_QPA_PLATFORMTHEME \
        -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY QT_SCALE_FACTOR="$scale" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
        "$program") >"$tmp/program.log" 2>&1 &
    app_pid=$!
    check "at $dpi dpi the window appears" eval 'wait_until 20 shown_or_ended && alive "$app_pid" && window_count_is 1' ||
        return 1
    window=$(windows)
    eval "$(xdo getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
    check "at $dpi dpi its client area is $((506 * scale))x$((88 * scale))" \
        test "${WIDTH}x${HEIGHT}" = "$((506 * scale))x$((88 * scale))"
    echo "  client area: ${WIDTH}x${HEIGHT} at $X,$Y"
    # The pointer, drawn into the screen, must not lie over the window.
    xdo mousemove 0 0
    check "at $dpi dpi the window is drawn" \
        python3 "$here/high_dpi_pixels.py" settle "$tmp/fb/Xvfb_screen0" "$X" "$Y" "$WIDTH" "$HEIGHT" "$tmp/window-$scale.ppm"
}

shoot 1 96
shoot 2 192
if [ -f "$tmp/window-1.ppm" ] && [ -f "$tmp/window-2.ppm" ]; then
    shots=${SLOGOFON_SCREENSHOTS:-}
    [ -n "$shots" ] && mkdir -p "$shots"
    python3 "$here/high_dpi_pixels.py" compare "$tmp/window-1.ppm" "$tmp/window-2.ppm" "$shots" || failed=$((failed + 1))
else
    failed=$((failed + 1))
fi

finish "(sessions; pixel checks above)"
