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
python3 "$here/lib/slot_timing.py" "$tmp/recorded.wav" "$tmp/default.wav" "$tmp/voice/sounds" "$defaults" "$codes" \
    >"$tmp/compare.log" 2>&1
check "a sentence keeps the default set's onsets, consonants at the ends of their slots" [ $? -eq 0 ]
sed 's/^/  /' "$tmp/compare.log" | head -40
finish
