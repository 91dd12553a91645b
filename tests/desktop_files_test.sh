#!/usr/bin/env bash
# The installed menu entry and metainfo, as a desktop and a software centre
# read them: both pass their validators, and what they name is installed.
# Installs from BUILD_DIR into a folder of its own, with the prefix /usr.
#
# Usage: tests/desktop_files_test.sh BUILD_DIR SOURCE_DIR
set -u
# The recordings' names and the entry's texts are Cyrillic: the tools here
# need a UTF-8 locale to pass them on unchanged, and a bare machine sets none.
export LC_ALL=C.UTF-8

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

build=$(realpath "${1:?usage: desktop_files_test.sh BUILD_DIR SOURCE_DIR}")
source=$(realpath "${2:?usage: desktop_files_test.sh BUILD_DIR SOURCE_DIR}")
start_test

root=$tmp/root
if ! install_into "$build" /usr "$root"; then
    echo "FAIL: cmake --install"
    sed 's/^/  install: /' "$tmp/install.log"
    echo "0 passed, 1 failed"
    exit 1
fi
usr=$root/usr
entry=$usr/share/applications/slogofon.desktop

# desktop-file-validate prints hints and warnings but exits 0 for them: any
# output fails (two main categories among them, which desktops list twice).
validate_entry() {
    local out
    out=$(desktop-file-validate "$1" 2>&1)
    local status=$?
    [ -n "$out" ] && sed 's/^/  desktop-file-validate: /' <<<"$out"
    [ "$status" -eq 0 ] && [ -z "$out" ]
}
check "the menu entry is installed" test -f "$entry" || {
    echo "$passed passed, $((failed)) failed"
    exit 1
}
check "desktop-file-validate finds nothing to say about the menu entry" validate_entry "$entry"
recorder_entry=$usr/share/applications/slogofon-record.desktop
check "desktop-file-validate finds nothing to say about the recorder's entry" validate_entry "$recorder_entry"

metainfo=$(find "$usr/share/metainfo" -name '*.xml' 2>/dev/null)
one_metainfo() { [ -n "$metainfo" ] && [ "$(wc -l <<<"$metainfo")" -eq 1 ]; }
check "one metainfo file is installed" one_metainfo || metainfo=/nonexistent
# Exit status 3 means warnings; only infos and pedantic notes may remain.
appstream() {
    local out status
    out=$(appstreamcli "$@" 2>&1)
    status=$?
    sed 's/^/  appstreamcli: /' <<<"$out"
    [ "$status" -eq 0 ]
}
check "appstreamcli validate --no-net passes the metainfo" appstream validate --no-net "$metainfo"
# With the net it also fetches what the metainfo points to: nothing it cannot reach.
check "appstreamcli validate passes the metainfo" appstream validate "$metainfo"
# The tree: the metainfo together with the menu entry and the icons it names.
check "appstreamcli validate-tree --no-net passes the installed tree" appstream validate-tree --no-net "$root"

metainfo_value() {
    python3 - "$metainfo" "$1" <<'EOF'
import sys
import xml.etree.ElementTree as ET
for node in ET.parse(sys.argv[1]).getroot().iterfind(sys.argv[2]):
    print(node.text.strip())
EOF
}
id=$(metainfo_value id)
named_by_id() { [ -n "$id" ] && [ "$(basename "$metainfo")" = "$id.metainfo.xml" ]; }
check "the metainfo file is named after its component id ($id)" named_by_id
launchables_installed() {
    [ "$(metainfo_value "launchable[@type='desktop-id']" | sort | tr '\n' ' ')" = "slogofon-record.desktop slogofon.desktop " ]
}
check "the metainfo launches the installed menu entries, the window's and the recorder's" launchables_installed
russian_description() {
    python3 - "$metainfo" <<'EOF'
import sys
import xml.etree.ElementTree as ET
lang = '{http://www.w3.org/XML/1998/namespace}lang'
paragraphs = ET.parse(sys.argv[1]).getroot().find('description').findall('p')
english = [p for p in paragraphs if p.get(lang) is None]
russian = [p for p in paragraphs if p.get(lang) == 'ru']
sys.exit(0 if russian and len(russian) == len(english) else 1)
EOF
}
check "the description is in Russian too, paragraph for paragraph" russian_description
provided_installed() {
    local binary found=0
    while read -r binary; do
        found=1
        [ -x "$usr/bin/$binary" ] || { echo "  not installed: $binary"; return 1; }
    done < <(metainfo_value "provides/binary")
    [ "$found" -eq 1 ]
}
check "every binary the metainfo provides is installed in bin/" provided_installed

# --- what the menu entry names ---
exec_line=$(entry_value Exec)
program=${exec_line%% *}
check "Exec ($exec_line) names a program installed in bin/" test -x "$usr/bin/$program"
categories=$(entry_value Categories)
# freedesktop.org's main menu categories: one, so that a desktop lists the entry once.
main_categories() {
    tr ';' '\n' <<<"$1" | grep -cxE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility'
}
in_menus() { [ "$(main_categories "$categories")" -eq 1 ] && [[ ";$categories" == *";Education;"* ]]; }
check "the entry stands under Education alone of the main categories ($categories)" in_menus
path=$(entry_value Path)
check "Path ($path) is the recordings' folder under the prefix" test "$path" = /usr/share/slogofon
check "Path holds the default recordings (sounds/а.wav)" test -f "$root$path/sounds/а.wav"
same_recordings() {
    diff <(ls -A "$source/data/sounds") <(ls -A "$root$path/sounds")
}
check "the installed sounds/ has every file of the default set, .wav too" same_recordings

# Every icon is a PNG of the size its folder says, and the scalable one an SVG.
icons_fit() {
    local name size file dims count=0
    name=$(entry_value Icon)
    for file in "$usr"/share/icons/hicolor/*x*/apps/"$name".png; do
        [ -f "$file" ] || continue
        size=$(basename "$(dirname "$(dirname "$file")")")
        dims=$(python3 -c '
import struct, sys
head = open(sys.argv[1], "rb").read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR"
print("%dx%d" % struct.unpack(">II", head[16:24]))' "$file") || { echo "  not a PNG: $file"; return 1; }
        [ "$dims" = "$size" ] || { echo "  $file is $dims"; return 1; }
        count=$((count + 1))
    done
    echo "  $count PNG icons"
    [ "$count" -ge 7 ] && grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/$name.svg"
}
check "the Icon ($(entry_value Icon)) is installed at every size, and as SVG" icons_fit

finish
