#!/usr/bin/env bash
# What a run sounds like through the real window, players and sound server: a
# PulseAudio of the test's own plays into a null sink at the rate of
# slogofon-say's renders (44100 Hz, stereo), whose monitor is recorded, and
# the recording is analysed. Every recording is a sine tone of its own
# frequency, 700 ms long and starting at full strength, so that its onset and
# its end can be found to a fraction of a millisecond, and a tone cut short by
# the reuse of its player (after 600 ms) can be told from one that plays to
# its end.
#
# Runs, each in a program of its own as the user would start it:
#  A  six codes, played to the end: on the grid, cut where due, and sample
#     for sample what slogofon-say -w renders of the same text;
#  B  five codes, with "Стоп" pressed 1050 ms after "Сказать";
#  C  twelve codes with every core of the machine busy: no gap, and again
#     what the render holds;
#  D  one code, then nothing for 4.5 s, then the same code again in the same
#     window: the output is closed while idle, and the next run is heard.
#
# Usage: tests/live_sound_test.sh LIVE_RUN SLOGOFON_SAY
set -u

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"
poll_seconds=0.05
lib=$(cd "$(dirname "$0")/lib" && pwd)

driver=$(realpath "${1:?usage: live_sound_test.sh LIVE_RUN SLOGOFON_SAY}")
say=$(realpath "${2:?usage: live_sound_test.sh LIVE_RUN SLOGOFON_SAY}")
start_test
load_pids=()
stop_load() {
    local pid
    for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null; done
    load_pids=()
}
trap 'stop_load; cleanup' EXIT
stop_on_exit rec_pid:INT pa_pid
on_fail() { tail_logs 20; }

rate=44100
mkdir "$tmp/run" "$tmp/run/sounds"
start_pulseaudio "$rate" || give_up "PulseAudio did not start"
pactl set-default-sink cap || give_up "no null sink"

# --- the recordings: code k of a run is a tone of its own frequency ---
codes_a=(б в г д з к)
codes_b=(л м н п р)
freqs_a=(1000 2000 3000 4000 5000 6000)
# Low tones, whose own steps are small: a cut that clicks would show.
freqs_b=(300 500 700 900 1100)
make_tones() {
    local -n codes=$1 freqs=$2
    local i
    for i in "${!codes[@]}"; do
        sox -n -r 48000 -c 1 -b 16 "$tmp/run/sounds/${codes[i]}.wav" synth 0.7 sine "${freqs[i]}" vol 0.3 ||
            return 1
    done
}
make_tones codes_a freqs_a && make_tones codes_b freqs_b || give_up "sox could not make the tones"

# --- the recorder, on the monitor from before the first run to after the last ---
start_recorder "$tmp/out.wav" "$rate" 2 || give_up "parecord did not start recording"

run() {
    local name=$1
    shift
    (cd "$tmp/run" && SDL_AUDIODRIVER=pulseaudio QT_QPA_PLATFORM=offscreen "$driver" "$@") \
        >"$tmp/$name.out" 2>"$tmp/$name.log"
    echo "$?" >"$tmp/$name.status"
}
render() {
    "$say" --sounds "$tmp/run/sounds" --rate "$rate" --channels 2 -w "$tmp/$1.wav" "$2" 2>"$tmp/render-$1.log" || give_up "slogofon-say -w $2"
}
text_a=$(printf %s "${codes_a[@]}")
text_b=$(printf %s "${codes_b[@]}")
text_c=$text_a$text_a
render a "$text_a"
render c "$text_c"

run a "$text_a" --linger 900
run b "$text_b" --stop-after 1050 --linger 700

# Run C: as many busy loops as there are cores, at the user's own priority.
for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    load_pids+=($!)
done
run c "$text_c" --linger 900
stop_load

# Run D: the server is watched for the program's stream while it idles.
(cd "$tmp/run" && SDL_AUDIODRIVER=pulseaudio QT_QPA_PLATFORM=offscreen exec "$driver" л --again-after 4500 \
    --linger 900) >"$tmp/d.out" 2>"$tmp/d.log" &
app_pid=$!
watch_pid "$app_pid"
streams() { pactl list short sink-inputs 2>/dev/null | wc -l; }
playing() { [ "$(streams)" -gt 0 ]; }
idle() { [ "$(streams)" -eq 0 ]; }
wait_until 10 playing && echo playing >"$tmp/d.server"
wait_until 5 idle && echo closed >>"$tmp/d.server"
wait_until 20 gone "$app_pid"
wait "$app_pid"
echo "$?" >"$tmp/d.status"
app_pid=
sleep 0.3
stop_recorder

here=$(cd "$(dirname "$0")" && pwd)
PYTHONPATH=$lib python3 "$here/live_sound_check.py" "$tmp" "$text_a" "$text_b" "${freqs_a[*]}" "${freqs_b[*]}"
status=$?
if [ "$status" -ne 0 ]; then
    for log in a.log b.log c.log d.log parecord.log; do
        [ -s "$tmp/$log" ] && sed "s|^|  $log: |" "$tmp/$log"
    done
fi
exit "$status"
