"""Line-by-line latency of `slogofon-say` reading a pipe (bench/say_line_latency):
from the moment a line is written into its standard input to the moment its
first recording reaches the mix of the sound server's null sink "cap", heard
on the sink's monitor as tests/lib/first_sound.py hears it.

Two kinds of line: one that comes after the run before has rung out (it
starts at once: the latency), and one that comes while the line before is
still spoken (it follows on the grid of ticks, after the pause between: the
gap between the two onsets, which should be two ticks).

Usage: line_latency.py PROGRAM SOUNDS_FOLDER RUNS
"""
import os
import statistics
import subprocess
import sys
import time

from first_sound import Monitor, write_tone
from tick import TICK_MS


def main(program, sounds, runs):
    write_tone(os.path.join(sounds, 'а.wav'))
    monitor = Monitor()
    time.sleep(1.0)  # the stream flows
    say = subprocess.Popen([program, '--sounds', sounds], stdin=subprocess.PIPE,
                           env=dict(os.environ, SDL_AUDIODRIVER='pulseaudio'))

    def line():
        moment = time.monotonic()
        say.stdin.write('а\n'.encode())
        say.stdin.flush()
        return moment

    line()  # the fresh sink wakes up
    time.sleep(3.0)
    late, pairs = [], []
    for _ in range(runs):
        late.append(line())
        time.sleep(1.5)
    for _ in range(runs):
        first = line()
        time.sleep(0.1)
        pairs.append((first, line()))
        time.sleep(2.0)
    say.stdin.close()
    status = say.wait(10)
    time.sleep(0.3)
    monitor.stop()
    if status != 0:
        return f'say_line_latency: slogofon-say exited with {status}'

    delays = []
    for moment in late:
        heard, _ = monitor.sound_after(moment)
        if heard is None:
            return 'say_line_latency: a line was not heard'
        delays.append((heard - moment) * 1000)
    gaps = []
    for first, second in pairs:
        one, _ = monitor.sound_after(first)
        two, _ = monitor.sound_after(one + 0.35)
        if one is None or two is None:
            return 'say_line_latency: a pair of lines was not heard'
        gaps.append((two - one) * 1000)
    print(f'a line written after the last one has rung out, to its first sound, {runs} lines (ms):')
    print('  ' + ' '.join(f'{d:.1f}' for d in delays))
    print(f'  median {statistics.median(delays):.1f}, least {min(delays):.1f}, most {max(delays):.1f}')
    print(f'a line written 100 ms after the one before, onset to onset, {runs} pairs (ms; the grid: {2 * TICK_MS}):')
    print('  ' + ' '.join(f'{g:.1f}' for g in gaps))
    print(f'  median {statistics.median(gaps):.1f}, least {min(gaps):.1f}, most {max(gaps):.1f}')
    return 0


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit('usage: line_latency.py PROGRAM SOUNDS_FOLDER RUNS')
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3])))
