#!/usr/bin/env bash
# The real window on an X server of its own (Xvfb), driven through xdotool as
# a user would drive it: the window and its size, Esc and Shift+Esc, Enter
# with an empty field and with a text but no recordings.
#
# There is no window manager, so nobody gives the focus back to the window
# when a message box closes: the test focuses the window it types into, as a
# window manager would.
#
# Usage: tests/window_x11_test.sh PROGRAM
set -u

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

program=$(realpath "${1:?usage: window_x11_test.sh PROGRAM}")
title='^Слогофон$'
start_test
stop_on_exit app_pid xvfb_pid
main_window=

on_fail() {
    echo "  windows titled Слогофон: $(windows | tr '\n' ' ')"
    [ -s "$tmp/program.log" ] && sed 's/^/  program: /' "$tmp/program.log"
}

window_count_at_least() { [ "$(windows | wc -l)" -ge "$1" ]; }
boxes() { windows | grep -vx "$main_window"; }
# Focuses WINDOW and presses KEYS there.
press() {
    local window=$1
    shift
    xdo windowfocus "$window" key --delay 50 "$@"
}
# A step that is no check of its own, yet the test cannot go on without it.
must() { "$@" || fail "could not: $*"; }
# Focuses WINDOW and types TEXT there.
type_into() { xdo windowfocus "$1" type --delay 50 "$2"; }

size_is() {
    local WIDTH='' HEIGHT=''
    eval "$(xdo getwindowgeometry --shell "$main_window" | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
    echo "  client area: ${WIDTH}x${HEIGHT}"
    [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]
}

# The server keeps its screen in an XWD file (Xvfb -fbdir); what a window
# shows is read from there.
screen_file() { echo "$tmp/fb/Xvfb_screen0"; }
# Prints the pixels of WINDOW's rectangle in the screen file FILE, one
# "blue green red pad" line each.
rect_pixels() {
    local window=$1 file=$2 X='' Y='' WIDTH='' HEIGHT='' head
    eval "$(xdo getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
    [ -n "$HEIGHT" ] || return 1
    read -ra head < <(od -An -v -tu4 --endian=big -w100 -N 100 "$file")
    # header size, byte order, bits per pixel, bytes per line, red/green/blue masks, colours
    local size=${head[0]} order=${head[7]} bpp=${head[11]} line=${head[12]} colours=${head[19]}
    if [ "$order" != 0 ] || [ "$bpp" != 32 ] || [ "${head[14]}/${head[15]}/${head[16]}" != 16711680/65280/255 ]; then
        echo "  unexpected screen file layout: ${head[*]}" >&2
        return 1
    fi
    local rows=$((Y + HEIGHT > head[5] ? head[5] - Y : HEIGHT))
    od -An -v -tu1 -w"$line" -j $((size + colours * 12 + Y * line)) -N $((rows * line)) "$file" |
        awk -v from=$((X * 4 + 1)) -v to=$(((X + WIDTH) * 4)) '
            { for (i = from; i < to && i <= NF; i += 4) print $i, $(i + 1), $(i + 2), $(i + 3) }'
}
# Prints how many pixels of WINDOW are of the clear red of the critical icon.
red_pixels() {
    local pixels
    pixels=$(rect_pixels "$1" "$(screen_file)") || return 1
    awk '$3 >= 180 && $2 <= 90 && $1 <= 90 { n++ } END { print n + 0 }' <<<"$pixels"
}
# The windows have no background of their own: until drawn, a window shows
# what lay beneath it. A window is taken as drawn once it looks the same as
# at the previous look, and, given FILE, unlike it did there.
last_look=
settled() {
    local window=$1 before=${2:-} now
    now=$(rect_pixels "$window" "$(screen_file)" | cksum)
    if [ "$now" != "$last_look" ]; then
        last_look=$now
        return 1
    fi
    [ -z "$before" ] || [ "$now" != "$(rect_pixels "$window" "$before" | cksum)" ]
}
# The bare screen is black and white only; a drawn window has greys.
drawn_over_screen() {
    local pixels
    pixels=$(rect_pixels "$1" "$(screen_file)") || return 1
    awk '$1 $2 $3 != "000" && $1 $2 $3 != "255255255" { found = 1; exit } END { exit !found }' <<<"$pixels"
}
shows_critical_icon() { [ "$(red_pixels "$1")" -gt 0 ]; }
shows_no_icon() {
    local red
    red=$(red_pixels "$1") || return 1
    echo "  red pixels: $red"
    [ "$red" -eq 0 ]
}
top_box() { boxes | tail -n 1; }

# Waits until the main window is there, on its own.
start_program() {
    rm -f "$tmp/program.log"
    (cd "$tmp/run" && exec env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_QPA_PLATFORMTHEME \
        -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb \
        "$program") >"$tmp/program.log" 2>&1 &
    app_pid=$!
    main_window=
    wait_until 20 shown_or_ended || return 1
    alive "$app_pid" && window_count_is 1 || return 1
    main_window=$(windows)
}

# Waits for the program to end by itself; true when its status is 0.
ended_with_0() {
    local status
    wait_until 10 gone "$app_pid" || return 1
    wait "$app_pid"
    status=$?
    app_pid=
    echo "  exit status: $status"
    [ "$status" -eq 0 ]
}

# Closes the topmost box with KEY; true once it is gone.
close_a_box() {
    local key=$1 box
    box=$(top_box)
    [ -n "$box" ] || return 1
    press "$box" "$key" || return 1
    wait_until 10 box_gone "$box"
}
box_gone() { ! windows | grep -qx "$1"; }

# --- the X server ---
# A sounds/ with none of the recordings in it: without one the window
# speaks with the installed voice.
mkdir -p "$tmp/run/sounds"
mkdir "$tmp/fb"
# The program ends with its connection to the server.
if ! start_xvfb -fbdir "$tmp/fb"; then
    echo "FAIL: Xvfb did not start"
    sed 's/^/  Xvfb: /' "$tmp/xvfb.log"
    echo "0 passed, 1 failed"
    exit 1
fi

enter_shows_a_box() {
    press "$main_window" Return && wait_until 10 window_count_is 2
}

# --- the window; Shift+Esc; Enter with an empty field; Esc ---
empty_field_session() {
    check "the window titled Слогофон appears" start_program || return
    check "its client area is 506x88" size_is 506 88 || return

    # What lies beneath the box to come, so as to tell when the box is drawn.
    must wait_until 10 drawn_over_screen "$main_window" || return
    cp "$(screen_file)" "$tmp/before"

    # Shift+Esc first: had it ended the program, the box would not stay up.
    must press "$main_window" shift+Escape Return || return
    check "Enter on an empty field shows a box titled Слогофон" wait_until 10 window_count_is 2 || return
    check "Shift+Esc left the program running" alive "$app_pid" || return
    # An empty text must be asked for, not played: no error box with its icon.
    must wait_until 10 settled "$(top_box)" "$tmp/before" || return
    check "that box is no error box: it shows no critical icon" shows_no_icon "$(top_box)" || return

    check "Esc closes that box" close_a_box Escape || return
    # Only a program that is still there answers the next Enter.
    check "the program goes on after the box: Enter shows it again" enter_shows_a_box || return
    must close_a_box Escape || return

    must press "$main_window" Escape || return
    check "Esc ends the program with status 0" ended_with_0
}

# --- Enter with a text: a run starts, and each missing recording is reported ---
run_session() {
    check "the window appears again" start_program || return
    must type_into "$main_window" ab || return
    must press "$main_window" Return || return
    check "Enter with a text and an empty sounds/ shows an error box titled Слогофон" \
        wait_until 5 window_count_at_least 2 || return
    check "the error box shows a critical icon" wait_until 10 shows_critical_icon "$(top_box)" || return
    # The run goes on under the box: "ab" is two codes, so a second box.
    check "the run goes on: a second error box stacks up" wait_until 10 window_count_at_least 3 || return

    local closed=0
    while [ -n "$(boxes)" ] && [ "$closed" -lt 10 ]; do
        close_a_box Return || break
        closed=$((closed + 1))
    done
    check "Enter closes the error boxes" window_count_is 1 || return

    must press "$main_window" Escape || return
    check "the program still answers: Esc ends it with status 0" ended_with_0
}

empty_field_session
stop "$app_pid"
app_pid=
run_session

finish
