#!/usr/bin/env bash
# slogofon-record as installed: the program, its menu entry and its manual
# page are there and valid, and the installed program finds the installed
# default set (opening a new voice folder writes its silences from it).
# Installs from BUILD_DIR into a folder of its own, with the prefix /usr.
#
# Usage: tests/record_install_test.sh BUILD_DIR
set -u
export LC_ALL=C.UTF-8

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

build=$(realpath "${1:?usage: record_install_test.sh BUILD_DIR}")
start_test
stop_on_exit app_pid
on_fail() { tail_logs 20; }

install_into "$build" /usr "$tmp/root" || give_up "cmake --install" "$(cat "$tmp/install.log")"
usr=$tmp/root/usr
entry=$usr/share/applications/slogofon-record.desktop

check "the program is installed" test -x "$usr/bin/slogofon-record"
check "desktop-file-validate finds nothing to say about the menu entry" \
    bash -c '[ -z "$(desktop-file-validate "$1" 2>&1)" ] && [ -f "$1" ]' _ "$entry"
check "the menu entry starts the installed program with the program's icon" \
    bash -c 'grep -qx "Exec=slogofon-record" "$1" && grep -qx "Icon=slogofon" "$1" && grep -qx "Categories=Education;" "$1"' _ "$entry"
page=$usr/share/man/man1/slogofon-record.1.gz
check "the manual page renders without a warning" \
    bash -c 'test -f "$1" && out=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null) && [ -z "$out" ]' _ "$page"

# The installed program, on a screen that needs no server, opens a new folder.
voice="$tmp/my voice"
export XDG_CONFIG_HOME=$tmp/config QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

# Qt writes the help's headings and options and the complaint about an
# unknown option: Russian as the program's own lines, whatever the locale.
check "the help is Russian, Qt's own lines too" bash -c \
    'out=$("$1" --help 2>&1) && grep -q "^Параметры:" <<<"$out" && grep -q "Вывод справки" <<<"$out" &&
     ! grep -E "Usage|Options|Arguments|Displays" <<<"$out"' _ "$usr/bin/slogofon-record"
check "an unknown option is told in Russian" bash -c \
    '! out=$("$1" --no-such-option 2>&1) && grep -q "Неизвестный параметр «no-such-option»" <<<"$out"' \
    _ "$usr/bin/slogofon-record"
"$usr/bin/slogofon-record" "$voice" >"$tmp/record.log" 2>&1 &
app_pid=$!
watch_pid "$app_pid"
silences_written() { [ -f "$voice/sounds/-.wav" ] && [ -f "$voice/sounds/.wav" ]; }
check "the installed program writes a new voice's silences from the installed default set" wait_until 15 silences_written
check "the pause is the default set's, byte for byte" cmp -s "$voice/sounds/-.wav" "$usr/share/slogofon/sounds/-.wav"
remembered() { grep -qF "folder=$voice" "$XDG_CONFIG_HOME/slogofon/slogofon-record.conf" 2>/dev/null; }
check "it remembers the voice for the next start" wait_until 15 remembered
stop "$app_pid"
app_pid=

# Started again with no folder named, it goes on with the same voice.
rm "$voice/sounds/-.wav"
"$usr/bin/slogofon-record" >"$tmp/record-again.log" 2>&1 &
app_pid=$!
watch_pid "$app_pid"
check "started again, it opens the voice of the last session" wait_until 15 silences_written
stop "$app_pid"
app_pid=
finish
