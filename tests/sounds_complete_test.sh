#!/usr/bin/env bash
# A set of recordings holds every code its table names (tools/sound_codes.py),
# slogofon-say finds a recording for every code the converter makes of the
# letters, digits and symbols of ordinary text in either case, and the
# recordings pass tools/check-sounds. Needs python3 and slogofon-say, not the
# generators: the sets are committed, not made here. With MAX-DIP, no
# consonant-to-vowel join of check-sounds' phrases dips deeper than that (dB).
#
# Usage: tests/sounds_complete_test.sh FOLDER SLOGOFON-SAY [MAX-DIP]
set -u

folder=${1:?usage: sounds_complete_test.sh FOLDER SLOGOFON-SAY}
say=${2:?usage: sounds_complete_test.sh FOLDER SLOGOFON-SAY [MAX-DIP]}
dip=()
[ -n "${3:-}" ] && dip=(--max-dip "$3")
here=$(cd "$(dirname "$0")" && pwd)
passed=0
failed=0
pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }

if [ ! -d "$folder" ]; then
    echo "FAIL: no folder $folder"
    echo "0 passed, 1 failed"
    exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# What the table promises, file by file (the spelled-out names among them).
missing=$(python3 - "$here/../tools" "$folder" <<'EOF'
import os, sys
sys.path.insert(0, sys.argv[1])
import sound_codes
codes = set(sound_codes.shared_codes()) | set(sound_codes.WORDS) | {"-", ""}
print(" ".join(sorted(ascii(c) for c in codes
                      if not os.path.isfile(os.path.join(sys.argv[2], sound_codes.file_name(c))))))
EOF
)
if [ -z "$missing" ]; then pass "every code of the table has its file"; else fail "no file for $missing"; fi

# Every letter of both alphabets in both cases, each consonant softened, the
# digits, printable ASCII and every character of the table, as one line of
# text: what the converter makes of them must all be found.
python3 - "$here/../tools" >"$out/everything.txt" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
import sound_codes
letters = [chr(c) for c in range(ord("а"), ord("я") + 1)] + ["ё"]
latin = [chr(c) for c in range(ord("a"), ord("z") + 1)]
chars = letters + [c + "ь" for c in letters] + [c + "я" for c in letters] + latin
chars += [chr(c) for c in range(0x21, 0x7f)]
# Control characters that are not line ends: text from a terminal or a
# binary file holds them, and each is a pause, not a missing file.
chars += [chr(c) for c in list(range(0x01, 0x09)) + list(range(0x0e, 0x20))]
chars += [c for c in list(sound_codes.shared_codes()) + list(sound_codes.WORDS)
          if c not in "\n\r\x0b\x0c\x00\u2028\u2029"]
# The capitals of each, where they fold back to it (the capital of the micro
# sign is the Greek Μ, another letter).
chars += [c.upper() for c in chars if c.upper().lower() == c]
print(" ".join(chars))
EOF
if "$say" --sounds "$folder" -w "$out/everything.wav" -f "$out/everything.txt" 2>"$out/errors"; then
    pass "slogofon-say finds a recording for every code of ordinary text"
else
    fail "slogofon-say misses recordings:"
    sed 's/^/  /' "$out/errors" | sort -u | head -40
fi

# The player ignores case, so an upper-case file would be a second,
# conflicting recording of the same code.
upper=$(python3 -c '
import os, re, sys
print(" ".join(n for n in sorted(os.listdir(sys.argv[1]))
               if n.endswith(".wav") and n != n.lower()
               and not re.fullmatch(r"U\+[0-9A-F]{4}\.wav", n)))' "$folder")
if [ -z "$upper" ]; then pass "no upper-case file names"; else fail "upper-case file names: $upper"; fi

if python3 "$here/../tools/check-sounds" "$folder" --say "$say" --out "$out" "${dip[@]}"; then
    pass "check-sounds"
else
    fail "check-sounds"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
