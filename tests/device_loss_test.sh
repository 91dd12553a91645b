#!/usr/bin/env bash
# The sound server goes away in the middle of a run and comes back: the
# program must neither crash nor stall, must say why it is silent (one box
# per code while there is no server), and must play on the server as soon as
# it is there again.
#
# Usage: tests/device_loss_test.sh LIVE_RUN
set -u
. "$(dirname "$0")/lib/test_servers.sh"
live_run=$(realpath "$1")
start_test
stop_on_exit app_pid pa_pid
export SDL_AUDIODRIVER=pulseaudio QT_QPA_PLATFORM=offscreen

mkdir -p "$tmp/run/sounds"
for code in м а -; do
    sox -q -n -r 48000 -c 1 -b 16 "$tmp/run/sounds/$code.wav" synth 0.2 sine 440 vol 0.5 || give_up "sox makes a tone"
done
on_fail() { tail -n 15 "$tmp/run.out" | sed 's/^/  run: /'; tail_logs 10; }

start_pulseaudio || give_up "the sound server starts"
text="мама мама мама мама мама мама мама мама мама мама мама мама мама мама" # 69 codes, about 21 s
(cd "$tmp/run" && exec "$live_run" "$text" --linger 300) >"$tmp/run.out" 2>"$tmp/run.log" &
app_pid=$!
watch_pid "$app_pid"
playing() { pactl list short sink-inputs 2>/dev/null | grep -q .; }
# The run prints only when it ends: its stream on the server shows it plays.
wait_until 15 playing || give_up "the run plays"
sleep 3

stop "$pa_pid" KILL
pa_pid=
sleep 1.5 # a few ticks without a server

start_pulseaudio || give_up "the sound server starts again"
check "the program plays on the server that came back" wait_until 15 playing

wait_until 40 gone "$app_pid"
wait "$app_pid"
status=$?
app_pid=
check "the program ends by itself, not by a signal (status $status)" test "$status" -lt 128
# The run prints the boxes it saw when it ends.
check "without a server each code says that the sound server went away" \
    grep -q '^error Звуковой сервер пропал: PulseAudio: ' "$tmp/run.out"
check "no box blames the sound device instead" bash -c "! grep -q '^error Нет устройства' '$tmp/run.out'"
check "the server that is not there is said to not answer, in Russian" \
    grep -q '^error Звуковой сервер пропал: PulseAudio: звуковой сервер не отвечает' "$tmp/run.out"
check "every code of the run had its tick" grep -q '^tick 69 ' "$tmp/run.out"
check "the run ended" grep -q '^end ' "$tmp/run.out"
finish
