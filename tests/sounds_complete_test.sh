#!/usr/bin/env bash
# Every sound code the program can send to the players has its recording in
# FOLDER, and the recordings pass tools/check-sounds. Needs python3 and sox
# only, not espeak-ng: the set is committed, not made here.
#
# Usage: tests/sounds_complete_test.sh FOLDER
set -u

folder=${1:?usage: sounds_complete_test.sh FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
failed=0

if [ ! -d "$folder" ]; then
    echo "FAIL: no folder $folder"
    echo "0 passed, 1 failed"
    exit 1
fi

codes=()
# Cyrillic lower case а..я and ё
for letter in а б в г д е ё ж з и й к л м н о п р с т у ф х ц ч ш щ ъ ы ь э ю я; do
    codes+=("$letter")
done
# Latin: the soft consonants kngzfvprldsmtb and the other twelve letters
for letter in a b c d e f g h i j k l m n o p q r s t u v w x y z; do
    codes+=("$letter")
done
for digit in 0 1 2 3 4 5 6 7 8 9; do
    codes+=("$digit")
done
for symbol in % + '*' '&' '$' @ № '#' = '|' '<' '>'; do
    codes+=("$symbol")
done
codes+=("-" "")

missing=()
for code in "${codes[@]}"; do
    [ -f "$folder/$code.wav" ] || missing+=("'$code'")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "PASS: all ${#codes[@]} codes have a file"
else
    echo "FAIL: no file for ${missing[*]}"
    failed=$((failed + 1))
fi

# The player ignores case, so an upper-case file would be a second,
# conflicting recording of the same code.
upper=$(python3 -c '
import os, sys
print(" ".join(n for n in sorted(os.listdir(sys.argv[1]))
               if n.endswith(".wav") and n != n.lower()))' "$folder")
if [ -z "$upper" ]; then
    echo "PASS: no upper-case file names"
else
    echo "FAIL: upper-case file names: $upper"
    failed=$((failed + 1))
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if python3 "$here/../tools/check-sounds" "$folder" --out "$out"; then
    echo "PASS: check-sounds"
else
    echo "FAIL: check-sounds"
    failed=$((failed + 1))
fi

echo "$((3 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
