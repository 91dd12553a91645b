#!/usr/bin/env bash
# The recorder's window at 96 dpi and at 192 dpi (QT_SCALE_FACTOR=2), each on
# an Xvfb of its own: no message its status line shows moves a control or
# is drawn over one, and each fits in the line (tests/recorder_layout.cpp
# reads the window back from the server).
#
# With SLOGOFON_SCREENSHOTS=FOLDER, the window at both scales, without a
# message and with the longest, is saved there as recorder-{1,2}x-*.png.
#
# Usage: tests/recorder_layout_test.sh RECORDER_LAYOUT DEFAULT_SOUNDS
set -u
export LC_ALL=C.UTF-8

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

driver=$(realpath "${1:?usage: recorder_layout_test.sh RECORDER_LAYOUT DEFAULT_SOUNDS}")
defaults=$(realpath "${2:?}")
shots=${SLOGOFON_SCREENSHOTS:-}
[ -n "$shots" ] && mkdir -p "$shots" && shots=$(realpath "$shots")
start_test
stop_on_exit xvfb_pid
on_fail() { sed 's/^/  /' "$tmp/layout.log"; tail_logs 5; }

for scale in 1 2; do
    dpi=$((96 * scale))
    # Room for the window at twice its size.
    check "an Xvfb at $dpi dpi starts" start_xvfb -dpi "$dpi" -screen 0 2560x1600x24 || continue
    env -u QT_SCREEN_SCALE_FACTORS -u QT_ENABLE_HIGHDPI_SCALING -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
        -u WAYLAND_DISPLAY QT_SCALE_FACTOR="$scale" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$tmp/config" \
        timeout 90 "$driver" "$defaults" "$tmp/voice-$scale" ${shots:+"$shots/recorder-${scale}x"} >"$tmp/layout.log" 2>&1
    check "at $dpi dpi no message of the status line moves or covers a control, and each fits in it" [ $? -eq 0 ]
    grep -v '^FAULT' "$tmp/layout.log" | grep -v propagateSizeHints | sed 's/^/  /'
    stop "$xvfb_pid"
    xvfb_pid=
done
finish
