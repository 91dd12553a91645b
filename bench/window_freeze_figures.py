"""The figures of bench/window_freeze from its recording and the runs' logs.

Usage: window_freeze_figures.py TMP RUNS
"""
import sys

import capture
from tick import TICK_MS

tmp, runs = sys.argv[1], int(sys.argv[2])
RATE = 48000
LEAD_MS = 30.0  # the silence each recording starts with
x = [v / 32768.0 for v in capture.pcm16(open(f'{tmp}/rec.pcm', 'rb').read())]
clock = capture.MixingClock(f'{tmp}/rec.times', RATE)


def driver(name):
    out = {'ticks': [], 'keys': []}
    for line in open(f'{tmp}/{name}.out', encoding='utf-8'):
        key, _, value = line.rstrip('\n').partition(' ')
        if key == 'tick':
            out['ticks'].append(float(value.split()[1]))
        elif key == 'key':
            out['keys'].append(float(value))
        elif key in ('clock', 'memory'):
            out[key] = float(value)
    return out


worst_key, worst_onset, worst_tick, memory, first_latency, other_latency = 0.0, 0.0, 0.0, 0.0, [], []
for i in range(runs):
    run = driver(f'run{i}')
    ticks = [run['clock'] + t for t in run['ticks']]
    first = clock.sample_at(ticks[0] - 100)
    last = clock.sample_at(ticks[-1] + 1000)
    onsets = sorted(s for f in (1000, 3000)
                    for s, _ in capture.stretches(capture.amplitude(x[first:last], RATE, f), RATE))
    onsets = [first + s for s in onsets]
    heard = [clock.system_ms(n) - LEAD_MS for n in onsets]
    keys = run['keys']
    print(f'run {i + 1}: {len(onsets)} onsets heard for {len(ticks)} ticks, {len(keys)} letters typed, '
          f'{run["memory"] / 1024:.0f} MB at most')
    if keys:
        worst_key = max(worst_key, max(keys))
    memory = max(memory, run['memory'])
    due = [ticks[0] + TICK_MS * k for k in range(len(ticks))]
    worst_tick = max(worst_tick, max(t - d for t, d in zip(ticks, due)))
    # Off the nearest slot of the grid: a code heard late, or not at all, shows.
    own = [(n - onsets[0]) * 1000.0 / RATE for n in onsets]
    worst_onset = max([worst_onset] + [abs(t - TICK_MS * round(t / TICK_MS)) for t in own])
    if len(onsets) != len(ticks):
        continue
    latency = [h - d for h, d in zip(heard, due)]
    first_latency.append(latency[0])
    other_latency += latency[1:]

print(f'worst key response: {worst_key:.1f} ms (goal <= 100)')
print(f'worst onset off the grid of the first, in the output\'s own clock: {worst_onset:.2f} ms (goal <= 2)')
print(f'latest tick against the grid of the first: {worst_tick:.1f} ms')
if first_latency:
    print(f'tick to audible, first code of a run: {capture.describe(first_latency)}')
    print(f'tick to audible, the other codes: {capture.describe(other_latency)}')
print(f'most memory held: {memory / 1024:.0f} MB (goal < 200)')
