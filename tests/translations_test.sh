#!/usr/bin/env bash
# Every row of the table that is translated has its Russian text, and po/ holds
# no Russian for a row that is gone.
set -euo pipefail
top=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

xgettext --language=C++ --keyword= --keyword=N_ --from-code=UTF-8 --omit-header \
  -o "$tmp/slogofon.pot" "$top"/messages/*.h "$top"/messages/*.cpp
status=0
for po in "$top"/po/*.po; do
  msgcmp "$po" "$tmp/slogofon.pot" || status=1
  stale=$(msgmerge --quiet --no-fuzzy-matching "$po" "$tmp/slogofon.pot" | msgattrib --only-obsolete --no-wrap)
  if [ -n "$stale" ]; then
    echo "$po translates texts the table no longer has:" >&2
    echo "$stale" >&2
    status=1
  fi
done
exit $status
