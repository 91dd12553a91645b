#!/usr/bin/env bash
# Without a screen to show the window on, slogofon says so in one line of the
# user's language and ends, instead of Qt's abort; tools/run-program says so
# before it installs or builds anything.
#
# Usage: tests/graphical_session_test.sh PROGRAM SOURCE_DIR
set -u

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

program=$(realpath "${1:?usage: graphical_session_test.sh PROGRAM SOURCE_DIR}")
source_dir=$(realpath "${2:?usage: graphical_session_test.sh PROGRAM SOURCE_DIR}")
start_test

# run NAME ENV...: the program with ENV and no screen; its status in $tmp/NAME.status.
run() {
    local name=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE LC_ALL=C.UTF-8 "$@" \
        timeout 20 "$program" >"$tmp/$name.out" 2>"$tmp/$name.err"
    echo $? >"$tmp/$name.status"
}
# said NAME PATTERN: it ended with 1 and said one line matching PATTERN, nothing else.
said() {
    local name=$1 pattern=$2
    [ "$(cat "$tmp/$name.status")" = 1 ] || { echo "  status $(cat "$tmp/$name.status")"; return 1; }
    [ ! -s "$tmp/$name.out" ] && [ "$(wc -l <"$tmp/$name.err")" -eq 1 ] && grep -qE "$pattern" "$tmp/$name.err" ||
        { sed 's/^/  said: /' "$tmp/$name.err"; return 1; }
}

run none
check "with no DISPLAY nor WAYLAND_DISPLAY it says in one line that it needs a graphical session" \
    said none '^slogofon: needs a graphical session'
# An X display that nobody serves (no socket of that number).
free=$(for n in $(seq 90 199); do [ -e "/tmp/.X11-unix/X$n" ] || { echo "$n"; break; }; done)
run unreachable DISPLAY=":$free" WAYLAND_DISPLAY=nobody-here-$$
check "with a DISPLAY and a WAYLAND_DISPLAY that nobody answers it says the same" \
    said unreachable '^slogofon: needs a graphical session'
run named_xcb QT_QPA_PLATFORM=xcb
check "with QT_QPA_PLATFORM=xcb and no X server it says the same" said named_xcb '^slogofon: needs a graphical session'
run russian LANGUAGE=ru
check "under a Russian locale it says it in Russian" said russian '^slogofon: нужен графический сеанс'

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 bash "$source_dir/tools/run-program" \
    >"$tmp/run_program.out" 2>"$tmp/run_program.err"
echo $? >"$tmp/run_program.status"
check "tools/run-program says it before installing or building anything" \
    said run_program '^run-program: Слогофон needs a graphical session'

finish
