#!/usr/bin/env bash
# The recorder hears the first take of every launch: started 30 times against
# a PulseAudio of the test's own, whose null sink's monitor is the
# microphone, it takes one sound each time, played the moment it says
# «Говорите»; and once more after 10 s of idle, when the sound output has
# closed and the server has gone quiet.
#
# Usage: tests/record_first_take_test.sh RECORD_FIRST_TAKE DEFAULT_SOUNDS
set -u

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

driver=$(realpath "${1:?usage: record_first_take_test.sh RECORD_FIRST_TAKE DEFAULT_SOUNDS}")
defaults=$(realpath "${2:?}")
launches=${RECORD_LAUNCHES:-30}
start_test
stop_on_exit pa_pid
on_fail() { tail_logs 20; }

start_pulseaudio || give_up "PulseAudio did not start"
pactl set-default-sink cap && pactl set-default-source cap.monitor || give_up "no null sink"
export QT_QPA_PLATFORM=offscreen PULSE_SINK=cap
unset SDL_AUDIODRIVER

# take IDLE NAME: one launch, its line in $tmp/takes.log.
take() {
    local line
    line=$(timeout 60 "$driver" "$defaults" "$tmp/voice-$2" "$defaults/а.wav" "$1" 2>>"$tmp/driver.log")
    local status=$?
    echo "$2: $line (exit $status)" >>"$tmp/takes.log"
    return $status
}
heard=0
for i in $(seq "$launches"); do
    take 0 "$i" && heard=$((heard + 1))
done
sed 's/^/  /' "$tmp/takes.log"
check "$heard of $launches launches hear their first take" [ "$heard" -eq "$launches" ]
: >"$tmp/takes.log"
take 10 idle
sed 's/^/  /' "$tmp/takes.log"
check "the first take after 10 s of idle is heard" grep -q '^idle: heard' "$tmp/takes.log"
finish
