#!/usr/bin/env bash
# Every sentence of the English manual pages has its translation in each
# po/man/LANG.po, as po4a reads the pages now, and no translation is kept
# for a sentence that is gone: the translated pages would otherwise show the
# sentence in English, or a page that no longer matches.
#
# Usage: tests/man_translations_test.sh SOURCE_DIR
set -uo pipefail
top=$(realpath "${1:?usage: man_translations_test.sh SOURCE_DIR}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export LC_ALL=C.UTF-8

# The catalogs brought up to date in a copy, as tools/update-man-po would.
mkdir -p "$tmp/po/man"
cp "$top"/po/man/*.po "$tmp/po/man/"
(cd "$top" && po4a --no-translations --srcdir "$top" --destdir "$tmp" po/man/po4a.cfg) >"$tmp/po4a.log" 2>&1 || {
    cat "$tmp/po4a.log"
    exit 1
}
status=0
for po in "$tmp"/po/man/*.po; do
    name=po/man/$(basename "$po")
    for kind in untranslated only-fuzzy only-obsolete; do
        found=$(msgattrib --"$kind" --no-wrap --no-location "$po" | grep -c '^msgid ' )
        # The header is an entry of its own.
        [ "$kind" = only-obsolete ] || found=$((found > 0 ? found - 1 : 0))
        if [ "$found" -gt 0 ]; then
            echo "$name: $found ${kind#only-} sentence(s) of the manual pages:"
            msgattrib --"$kind" --no-wrap --no-location "$po" | grep '^#~ msgid\|^msgid ' | grep -v '^msgid ""$' |
                sed 's/^/  /'
            status=1
        fi
    done
    echo "$name: $(msgfmt --statistics -o /dev/null "$po" 2>&1)"
done
[ "$status" -eq 0 ] || echo "Run tools/update-man-po and translate what it brings into po/man/." >&2
exit $status
