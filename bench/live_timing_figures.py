"""The figures of bench/live_timing from its recording and the driver's ticks.

Usage: live_timing_figures.py TMP "LONG_FREQS" STOP_RUNS MINUTES COLD_RUNS
"""
import statistics
import sys

import capture
from tick import TICK_MS

tmp, stop_runs, minutes, cold_runs = sys.argv[1], int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
long_freqs = [float(f) for f in sys.argv[2].split()]
RATE = 48000
x = [v / 32768.0 for v in capture.pcm16(open(f'{tmp}/rec.pcm', 'rb').read())]

clock = capture.MixingClock(f'{tmp}/rec.times', RATE)
system_ms = clock.system_ms


def sample_at(t_ms):
    return clock.sample_at(t_ms, len(x))


def driver(name):
    out = {'ticks': []}
    for line in open(f'{tmp}/{name}.out', encoding='utf-8'):
        key, _, value = line.rstrip('\n').partition(' ')
        if key == 'tick':
            out['ticks'].append(float(value.split()[1]))
        elif key in ('clock', 'stop', 'open'):
            out[key] = float(value)
    out['underruns'] = int(open(f'{tmp}/{name}.underruns').read())
    return out


def run_window(run):
    first = sample_at(run['clock'] + run['ticks'][0] - 100)
    last = sample_at(run['clock'] + run['ticks'][-1] + 1500)
    return first, last


def onsets_in(first, last):
    found = []
    for f in long_freqs:
        a = capture.amplitude(x[first:last], RATE, f)
        found += [first + s for s, _ in capture.stretches(a, RATE)]
    return sorted(found)


def long_run(name, label):
    run = driver(name)
    first, last = run_window(run)
    onsets = onsets_in(first, last)
    gaps = capture.dropouts(x, RATE, first, last)
    print(f'{label}: {len(onsets)} onsets heard for {len(run["ticks"])} ticks; {len(gaps)} gap(s) in the output, '
          f'{run["underruns"]} underrun(s) reported by the server (goal 0 and 0)')
    if len(onsets) != len(run['ticks']):
        return None
    own = [(n - onsets[0]) * 1000.0 / RATE - TICK_MS * k for k, n in enumerate(onsets)]
    heard = [system_ms(n) for n in onsets]
    grid = [h - heard[0] - TICK_MS * k for k, h in enumerate(heard)]
    print(f'  onsets off the grid, in the output\'s own clock: median {statistics.median(map(abs, own)):.3f} ms, '
          f'largest {max(map(abs, own)):.3f} ms (goal: median <= 0.5, largest <= 2)')
    print(f'  the same in system time: median {statistics.median(map(abs, grid)):.2f} ms, largest '
          f'{max(map(abs, grid)):.2f} ms (the sink consumed '
          f'{(onsets[-1] - onsets[0]) / ((heard[-1] - heard[0]) / 1000.0):.1f} samples per system second)')
    ticks = [run['clock'] + t for t in run['ticks']]
    tick_grid = [t - ticks[0] - TICK_MS * k for k, t in enumerate(ticks)]
    print(f'  the ticks themselves ran late by: median {statistics.median(map(abs, tick_grid)):.2f} ms, '
          f'largest {max(map(abs, tick_grid)):.2f} ms')
    # The tick was due on its grid; the window's timer keeps it.
    due = [ticks[0] + TICK_MS * k for k in range(len(ticks))]
    return [h - d for h, d in zip(heard, due)]


latency = long_run('idle', '100-code run, idle')
long_run('load', '100-code run, every core busy')
soak = driver('soak')
first, last = run_window(soak)
gaps = capture.dropouts(x, RATE, first, last)
print(f'{minutes}-minute run ({len(soak["ticks"])} codes), every core busy: {len(gaps)} gap(s) in the output, '
      f'{soak["underruns"]} underrun(s) reported by the server (goal 0 and 0)')
if latency:
    print(f'tick to audible (from the time the tick was due): {capture.describe(latency)}')


# --- Стоп ---
def step(a, b):
    return capture.largest_step([round(v * 32768) for v in x[max(a, 0):b]], 0, b - max(a, 0))


silence_after, steps_cut, steps_inside = [], [], []
for i in range(stop_runs):
    r = driver(f'stop{i}')
    pressed = r['clock'] + r['stop']
    first, last = sample_at(pressed - 200), sample_at(pressed + 400)
    quiet = capture.silent_from(x, RATE, first * 1000 / RATE, last * 1000 / RATE)
    if quiet is None:
        print(f'  stop run {i}: never silent after Стоп')
        continue
    n = int(quiet * RATE / 1000)
    while n > first and abs(x[n - 1]) <= 0.01:
        n -= 1
    silence_after.append(system_ms(n) - pressed)
    steps_cut.append(step(n - RATE // 100, n + RATE // 100))
    steps_inside.append(step(n - RATE // 5, n - RATE // 50))
print(f'Стоп to silence (system time, press to the end of the fade): {capture.describe(silence_after)}')
print(f'largest sample step at the cut by Стоп: {max(steps_cut)}, inside the same sound before it: '
      f'{max(steps_inside)} (goal: no larger)')


# --- the first sound, the output asleep at the press ---
enter_to_sound, first_latency, other_latency = [], [], []
for i in range(cold_runs):
    r = driver(f'cold{i}')
    first, last = run_window(r)
    onsets = onsets_in(first, last)
    if len(onsets) != len(r['ticks']):
        print(f'  cold run {i}: {len(onsets)} onsets heard for {len(r["ticks"])} ticks')
        continue
    heard = [system_ms(n) for n in onsets]
    ticks = [r['clock'] + t for t in r['ticks']]
    due = [ticks[0] + TICK_MS * k for k in range(len(ticks))]
    enter_to_sound.append(heard[0] - r['clock'])
    first_latency.append(heard[0] - due[0])
    other_latency += [h - d for h, d in zip(heard[1:], due[1:])]
if enter_to_sound:
    print(f'Enter to the first sound, the output asleep at the press: {capture.describe(enter_to_sound)} '
          f'(goal: the first tick, {TICK_MS} ms, and the latency of every code)')
    print(f'  tick to audible, first code: {capture.describe(first_latency)}; '
          f'the others: {capture.describe(other_latency)}')
