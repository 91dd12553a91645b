#!/usr/bin/env bash
# The Debian package as CPack makes it from BUILD_DIR: its name, its files,
# its control fields, and lintian's verdict where lintian is installed.
# The package and CPack's staging folder go to a folder of the test's own.
#
# Usage: tests/package_deb_test.sh BUILD_DIR SOURCE_DIR
set -u
# The recordings' names and the entry's texts are Cyrillic: the tools here
# need a UTF-8 locale to pass them on unchanged, and a bare machine sets none.
export LC_ALL=C.UTF-8

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

build=$(realpath "${1:?usage: package_deb_test.sh BUILD_DIR SOURCE_DIR}")
source=$(realpath "${2:?usage: package_deb_test.sh BUILD_DIR SOURCE_DIR}")
start_test
# give_up WHAT [LOG]: the end of LOG goes with the failure.
on_fail() { [ $# -gt 0 ] && [ -f "$1" ] && tail -n 30 "$1" | sed 's/^/  /'; }

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || give_up "no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake"
arch=$(dpkg --print-architecture)
cpack -G DEB -B "$tmp/pkg" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
    give_up "cpack did not make the package" "$tmp/cpack.log"
deb=$tmp/pkg/slogofon_${version}_${arch}.deb
check "cpack made $(basename "$deb")" test -f "$deb" || give_up "no package: $(ls "$tmp/pkg")"

# --- the files ---
dpkg-deb --contents "$deb" >"$tmp/contents" || give_up "dpkg-deb --contents failed"
# Path of every entry, without the leading "./"; directories end in "/".
# Listed literally: the recordings of "\" and of the line separators are
# named by those characters, which the listing above escapes.
dpkg-deb --fsys-tarfile "$deb" | tar -t --quoting-style=literal | sed 's|^\./||' >"$tmp/paths" ||
    give_up "the package's files cannot be listed"
expected=(usr/bin/slogofon usr/bin/slogofon-say
          usr/lib/speech-dispatcher-modules/sd_slogofon etc/speech-dispatcher/modules/slogofon.conf
          usr/share/man/man1/sd_slogofon.1.gz
          usr/share/applications/slogofon.desktop
          usr/share/metainfo/invalid.slogofon.slogofon.metainfo.xml
          usr/share/man/man1/slogofon.1.gz usr/share/man/man1/slogofon-say.1.gz
          usr/share/doc/slogofon/copyright usr/share/doc/slogofon/changelog.gz
          usr/share/icons/hicolor/scalable/apps/slogofon.svg)
for po in "$source"/po/*.po; do
    expected+=("usr/share/locale/$(basename "$po" .po)/LC_MESSAGES/slogofon.mo")
done
# Each manual page in English and in each language of po/man/.
for page in "$source"/data/man/*.1; do
    for po in "$source"/po/man/*.po; do
        expected+=("usr/share/man/$(basename "$po" .po)/man1/$(basename "$page").gz")
    done
done
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/slogofon.png")
done
while IFS= read -r -d '' file; do
    expected+=("usr/share/slogofon/sounds/$(basename "$file")")
done < <(find "$source/data/sounds" -maxdepth 1 -name '*.wav' -print0)
has_all() {
    local path missing=0
    for path in "${expected[@]}"; do
        grep -qxF "$path" "$tmp/paths" || { echo "  missing: $path"; missing=$((missing + 1)); }
    done
    echo "  ${#expected[@]} expected files, $((${#expected[@]} - missing)) in the package"
    [ "$missing" -eq 0 ]
}
check "every expected file is in the package (programs, all recordings incl. .wav, translations, icons, menu entry, metainfo, manuals, doc)" has_all
check "the hidden recording sounds/.wav is among them" grep -qxF usr/share/slogofon/sounds/.wav "$tmp/paths"
all_under_usr() {
    local stray
    stray=$(grep -v '^usr/' "$tmp/paths" | grep -vxE 'etc/|etc/speech-dispatcher/(modules/(slogofon\.conf)?)?')
    [ -z "$stray" ] || echo "  outside usr/: $stray"
    [ -z "$stray" ]
}
check "nothing lies outside /usr but the module's configuration in /etc/speech-dispatcher/modules" all_under_usr
conffiles_right() { [ "$(dpkg-deb --info "$deb" conffiles)" = /etc/speech-dispatcher/modules/slogofon.conf ]; }
check "the module's configuration is a conffile, kept as the administrator leaves it" conffiles_right
# Programs 0755, everything else 0644, all owned by root.
modes_right() {
    awk -v program='^\\./usr/(bin|lib/speech-dispatcher-modules)/' '
        $2 != "root/root" { print "  owner " $2 ": " $NF; bad = 1 }
        /^-/ && $NF ~ program && $1 != "-rwxr-xr-x" { print "  mode " $1 ": " $NF; bad = 1 }
        /^-/ && $NF !~ program && $1 != "-rw-r--r--" { print "  mode " $1 ": " $NF; bad = 1 }
        END { exit bad }' "$tmp/contents"
}
check "files are root's, programs 0755 and the rest 0644" modes_right

dpkg-deb -x "$deb" "$tmp/x" || give_up "dpkg-deb -x failed"
check "the menu entry's Path is the installed recordings' folder, not CPack's staging folder" \
    grep -qx 'Path=/usr/share/slogofon' "$tmp/x/usr/share/applications/slogofon.desktop"
stripped() {
    local program
    for program in "$tmp"/x/usr/bin/* "$tmp"/x/usr/lib/speech-dispatcher-modules/*; do
        if readelf -S "$program" | grep -qE ' \.(symtab|debug_info) '; then
            echo "  not stripped: $program"
            return 1
        fi
    done
}
check "the programs are stripped" stripped
man_pages_read() {
    local page
    for page in "$tmp"/x/usr/share/man/man1/*.1.gz "$tmp"/x/usr/share/man/*/man1/*.1.gz; do
        gzip -t "$page" && zcat "$page" | grep -q '^\.TH ' || { echo "  not a gzipped manual: $page"; return 1; }
    done
}
check "the manual pages are gzipped man pages" man_pages_read
russian_manual() {
    LC_ALL=C.UTF-8 MANPATH=$tmp/x/usr/share/man man -L ru slogofon-say 2>/dev/null | grep -q '^ОПИСАНИЕ'
}
check "man -L ru slogofon-say shows the Russian page" russian_manual

# --- the control fields ---
field() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -f "$deb" | sed 's/^/  /'
check "Package is slogofon, Version $version, Architecture $arch" \
    test "$(field Package) $(field Version) $(field Architecture)" = "slogofon $version $arch"
check "Section and Maintainer are set" test -n "$(field Section)" -a -n "$(field Maintainer)"
check "it enhances speech-dispatcher, and does not need it" \
    test "$(field Enhances)" = speech-dispatcher -a -z "$(tr ',' '\n' <<<"$(field Depends)" | grep speech)"
depends=$(field Depends)
# The package names in Depends, one a line, without versions or alternatives' bars.
depends_on() { tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }' | grep -qxF "$1"; }
named_libraries() {
    local package ok=0
    for package in libqt6core6 libqt6gui6 libqt6widgets6 libsdl2-2.0-0 libpulse0 libsndfile1 libsamplerate0; do
        depends_on "$package" || { echo "  Depends lacks $package"; ok=1; }
    done
    return $ok
}
check "Depends lists the Qt 6, SDL2, libpulse, libsndfile and libsamplerate runtime libraries" named_libraries
# Every library the programs load comes from a package that Depends names.
needed_covered() {
    local library file package ok=0
    while read -r library; do
        file=$(ldconfig -p | awk -v lib="$library" '$1 == lib && /x86-64|x32|64bit|AArch64/ { print $NF; exit }')
        [ -n "$file" ] || file=$(ldconfig -p | awk -v lib="$library" '$1 == lib { print $NF; exit }')
        package=$(dpkg -S "$(realpath "$file")" 2>/dev/null | head -n 1 | cut -d: -f1)
        [ -n "$package" ] || package=$(dpkg -S "$file" 2>/dev/null | head -n 1 | cut -d: -f1)
        if [ -z "$package" ] || ! depends_on "$package"; then
            echo "  $library (${package:-no package}) is not in Depends"
            ok=1
        fi
    done < <(readelf -d "$tmp"/x/usr/bin/* "$tmp"/x/usr/lib/speech-dispatcher-modules/* | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u)
    return $ok
}
check "every library the programs need comes from a package in Depends" needed_covered
changelog_version=$(zcat "$tmp/x/usr/share/doc/slogofon/changelog.gz" | sed -n '1s/^slogofon (\([^)]*\)).*/\1/p')
check "the changelog's latest entry is this version ($changelog_version)" test "$changelog_version" = "$version"

# --- speech-dispatcher with the package's module, and after its removal ---
# The package's files as dpkg puts them; Debian's speechd.conf and the
# modules that are installed here, as on a machine that has the package.
speechd_with() {
    local modules=$tmp/sd-$1/modules config=$tmp/sd-$1/config module
    mkdir -p "$modules" "$config/modules"
    cp /etc/speech-dispatcher/speechd.conf "$config/"
    for module in /usr/lib/speech-dispatcher-modules/sd_*; do ln -s "$module" "$modules/"; done
    cp /etc/speech-dispatcher/modules/*.conf "$config/modules/"
    cp "$tmp/x/etc/speech-dispatcher/modules/slogofon.conf" "$config/modules/"
    # dpkg -r takes the module away and keeps its configuration.
    # Run where dpkg put it, it finds its voices beside it.
    [ "$1" = installed ] && ln -s "$tmp/x/usr/lib/speech-dispatcher-modules/sd_slogofon" "$modules/"
    start_speechd "$modules" "$config"
}
modules_listed() { spd-say -O 2>/dev/null | tail -n +2 >"$tmp/modules.txt" && grep -qx "$1" "$tmp/modules.txt"; }
speaks() { timeout 30 spd-say -w -o "$1" "$2" >>"$tmp/spd-say.log" 2>&1; }
if command -v speech-dispatcher >/dev/null && [ -x /usr/lib/speech-dispatcher-modules/sd_espeak-ng ]; then
    stop_on_exit sd_pid pa_pid
    start_pulseaudio || give_up "PulseAudio did not start"
    speechd_with installed || give_up "speech-dispatcher did not start with the package's module"
    check "installed: speech-dispatcher lists slogofon beside espeak-ng" \
        eval 'modules_listed slogofon && modules_listed espeak-ng'
    check "installed: slogofon speaks" speaks slogofon "мама"
    check "installed: espeak-ng still speaks" speaks espeak-ng "test"
    stop "$sd_pid"
    sd_pid=
    speechd_with removed || give_up "speech-dispatcher did not start once the module was removed"
    check "removed (configuration kept): speech-dispatcher lists espeak-ng, and slogofon no more" \
        eval 'modules_listed espeak-ng && ! modules_listed slogofon'
    check "removed: espeak-ng speaks" speaks espeak-ng "test"
else
    echo "SKIP: speech-dispatcher and its espeak-ng module are not installed"
fi

# --- lintian ---
if command -v lintian >/dev/null; then
    lint() {
        lintian --display-info --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1
        local status=$?
        grep -v 'running with root privileges' "$tmp/lintian.log" | sed 's/^/  lintian: /'
        [ "$status" -eq 0 ]
    }
    check "lintian finds no errors or warnings (infos are listed above)" lint
    # Its hardening notes are only infos, but the build is meant to leave none.
    hardened() {
        local notes
        notes=$(grep -E ': hardening-' "$tmp/lintian.log")
        [ -z "$notes" ] || sed 's/^/  not hardened: /' <<<"$notes"
        [ -z "$notes" ]
    }
    check "lintian finds every program hardened (fortified calls, bind-now, relro)" hardened
else
    echo "SKIP: lintian is not installed"
fi

finish
