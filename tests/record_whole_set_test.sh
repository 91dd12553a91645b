#!/usr/bin/env bash
# A whole voice recorded with no person at the microphone: a PulseAudio of the
# test's own has one null sink, whose monitor is the recorder's input; each
# take the recorder asks for is said by espeak-ng and played into the sink.
# The voice must come out complete and pass tools/check-sounds, and a sentence
# spoken with it must keep the default set's timing: the same onsets, each
# consonant at the end of its slot, running into the vowel after it.
#
# Usage: tests/record_whole_set_test.sh RECORD_WHOLE_SET SLOGOFON_SAY DEFAULT_SOUNDS
set -u

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

driver=$(realpath "${1:?usage: record_whole_set_test.sh RECORD_WHOLE_SET SLOGOFON_SAY DEFAULT_SOUNDS}")
say=$(realpath "${2:?}")
defaults=$(realpath "${3:?}")
here=$(cd "$(dirname "$0")" && pwd)
start_test
stop_on_exit rec_pid:INT pa_pid
on_fail() { tail_logs 30; }

start_pulseaudio || give_up "PulseAudio did not start"
pactl set-default-sink cap && pactl set-default-source cap.monitor || give_up "no null sink"
# A client with a short latency on the monitor all along: a null sink that
# wakes up renders 2 s ahead, and the first takes would be heard that late.
start_recorder /dev/null || give_up "the monitor cannot be recorded"

export SDL_AUDIODRIVER=pulseaudio
QT_QPA_PLATFORM=offscreen timeout 600 "$driver" "$defaults" "$tmp/voice" "$tmp/takes" \
    >"$tmp/figures.txt" 2>"$tmp/driver.log"
status=$?
sed 's/^/  /' "$tmp/figures.txt"
check "a whole voice is recorded from the microphone alone" [ "$status" -eq 0 ] || give_up "no voice to check"

python3 "$here/../tools/check-sounds" "$tmp/voice/sounds" --out "$tmp/phrases" >"$tmp/check-sounds.log" 2>&1
check "the recorded voice passes check-sounds" [ $? -eq 0 ] || grep FAULT "$tmp/check-sounds.log" | head -20

sentence="мама мыла раму, а папа пил чай"
"$say" --sounds "$tmp/voice/sounds" -w "$tmp/recorded.wav" "$sentence" >"$tmp/say.log" 2>&1 &&
    "$say" --sounds "$defaults" -w "$tmp/default.wav" "$sentence" >>"$tmp/say.log" 2>&1
check "slogofon-say renders the sentence with both voices" [ $? -eq 0 ]

codes=$("$say" --codes "$sentence")
python3 - "$tmp/recorded.wav" "$tmp/default.wav" "$tmp/voice/sounds" "$defaults" "$codes" <<'PY' >"$tmp/compare.log" 2>&1
import array, math, os, sys, wave

recorded, default, voice, defaults, codes = sys.argv[1:]

def samples(path):
    with wave.open(path, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        data = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        data.byteswap()
    return [sum(data[i:i + channels]) / channels for i in range(0, len(data), channels)], rate

def envelope(x, rate, ms=5):
    n = int(rate * ms / 1000)
    return [math.sqrt(sum(v * v for v in x[i:i + n]) / n) for i in range(0, len(x) - n, n)]

QUIET = 32768 * 10 ** (-40 / 20)

def word_onsets(path, codes):
    """Where each word's sound starts, in ms: within its first code's slot
    (code k starts at k * 300 ms), or None."""
    x, rate = samples(path)
    env = envelope(x, rate)
    onsets, k = [], 0
    for word in codes.split("-"):
        if word:
            frames = range(k * 60, min(len(env), k * 60 + 60))
            onsets.append(next((5 * i for i in frames if env[i] > QUIET), None))
        k += len(word) + 1
    return onsets

def longest_gap_in_words(path, codes):
    """Longest quiet stretch (ms) inside a word, from its onset to its last slot's end."""
    x, rate = samples(path)
    env = envelope(x, rate)
    longest, k = 0, 0
    for word in codes.split("-"):
        run = 0
        started = False
        for i in range(k * 60, min(len(env), (k + len(word)) * 60)):
            if env[i] > QUIET:
                started, run = True, 0
            elif started:
                run += 1
                longest = max(longest, 5 * run)
        k += len(word) + 1
    return longest

faults = []
mine, theirs = word_onsets(recorded, codes), word_onsets(default, codes)
print("word onsets, recorded voice:", mine)
print("word onsets, default voice: ", theirs)
if None in mine or None in theirs:
    faults.append("a word is not heard in its first slot")
elif any(abs(a - b) > 150 for a, b in zip(mine, theirs)):
    faults.append("the words start at other times than with the default set")
# A stop's closure is a silence in both voices; the recorded one may not add holes of its own.
gaps = {name: longest_gap_in_words(path, codes) for name, path in (("recorded", recorded), ("default", default))}
print("longest silence inside a word: recorded voice %(recorded)d ms, default voice %(default)d ms" % gaps)
if gaps["recorded"] > max(gaps["default"], 60) + 50:
    faults.append("a recorded word has a hole of %d ms between its sounds" % gaps["recorded"])

# Each consonant of the sentence that a vowel follows: its sound placed at the
# end of its slot (silence before it), running up to the slot's end, where the
# vowel's own recording starts; past it only the cross-fade into the vowel.
vowels = set("аоуиыэеяёю")
checked = set()
for code, after in zip(codes, codes[1:]):
    if code in vowels or after not in vowels or code in "-йъь" or code in checked:
        continue
    checked.add(code)
    for folder in (voice, defaults):
        x, rate = samples(os.path.join(folder, code + ".wav"))
        env = envelope(x, rate)
        ms = 1000 * len(x) / rate
        at_joint = max(env[57:60]) if len(env) >= 60 else 0
        lead = next((5 * i for i, e in enumerate(env) if e > 32768 * 10 ** (-45 / 20)), ms)
        print("%s in %s: %.1f ms, sound from %d ms, %.1f dBFS just before 300 ms"
              % (code, os.path.basename(os.path.dirname(folder)), ms, lead,
                 20 * math.log10(max(at_joint, 1) / 32768)))
        if not 299.5 <= ms <= 330:
            faults.append("%s.wav in %s is %.1f ms: not one slot and a cross-fade" % (code, folder, ms))
        if at_joint < QUIET:
            faults.append("%s.wav in %s falls silent before the end of its slot" % (code, folder))
        if lead < 30:
            faults.append("%s.wav in %s starts at the start of its slot" % (code, folder))
for fault in faults:
    print("FAULT", fault)
sys.exit(1 if faults else 0)
PY
check "a sentence keeps the default set's onsets, consonants at the ends of their slots" [ $? -eq 0 ]
sed 's/^/  /' "$tmp/compare.log" | head -40
finish
