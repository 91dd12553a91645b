#!/usr/bin/env bash
# Стоп is written over the sound the server holds queued, on PulseAudio and on
# PipeWire's pulse layer: checked in the output's own mix, not in time.
#
# Usage: tests/stop_over_queue_test.sh STOP_OVER_QUEUE
set -u
. "$(dirname "$0")/lib/test_servers.sh"
program=$(realpath "$1")
start_test
stop_on_exit pa_pid ppw_pid wp_pid pw_pid dbus_pid
export SDL_AUDIODRIVER=pulseaudio
mkdir -p "$tmp/sounds"
sox -q -n -r 48000 -c 1 -b 16 "$tmp/sounds/tone.wav" synth 3 sine 440 vol 0.5 || give_up "sox makes a tone"

start_pulseaudio || give_up "PulseAudio starts"
"$program" "$tmp/sounds" >"$tmp/pulseaudio.out" 2>&1
status=$?
sed 's/^/  PulseAudio: /' "$tmp/pulseaudio.out"
check "PulseAudio: Стоп is written over the queue (status $status)" test "$status" -eq 0
stop "$pa_pid"
pa_pid=

if command -v pipewire-pulse >/dev/null && start_pipewire pulse; then
    "$program" "$tmp/sounds" >"$tmp/pipewire.out" 2>&1
    status=$?
    sed 's/^/  PipeWire: /' "$tmp/pipewire.out"
    check "PipeWire's pulse layer: Стоп is written over the queue (status $status)" test "$status" -eq 0
fi
finish
