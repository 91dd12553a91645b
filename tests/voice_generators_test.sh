#!/usr/bin/env bash
# Both generators, run again, give the committed sets byte for byte: the
# speaker's voice (tools/make-voice, with this build's voice-cut) and the
# espeak-ng voice (tools/make-sounds, cut by the same voice-cut). Each takes
# a few seconds.
#
# Usage: tests/voice_generators_test.sh VOICE-CUT
set -u
voice_cut=${1:?usage: voice_generators_test.sh VOICE-CUT}
top=$(cd "$(dirname "$0")/.." && pwd)
passed=0
failed=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

same_as() { # WHAT FOLDER COMMITTED
    if diff -r "$2" "$3" >"$out/diff" 2>&1; then
        echo "PASS: $1 gives the committed set byte for byte"
        passed=$((passed + 1))
    else
        echo "FAIL: $1 differs from the committed set:"
        head -20 "$out/diff" | sed 's/^/  /'
        failed=$((failed + 1))
    fi
}

if python3 "$top/tools/make-voice" --voice-cut "$voice_cut" "$out/voice" >"$out/voice.log" 2>&1; then
    same_as make-voice "$out/voice" "$top/data/sounds"
else
    echo "FAIL: make-voice: $(tail -3 "$out/voice.log")"
    failed=$((failed + 1))
fi
if python3 "$top/tools/make-sounds" --voice-cut "$voice_cut" "$out/espeak" >"$out/espeak.log" 2>&1; then
    same_as make-sounds "$out/espeak" "$top/data/voices/espeak/sounds"
else
    echo "FAIL: make-sounds: $(tail -3 "$out/espeak.log")"
    failed=$((failed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
