"""The figures of bench/speechd_timing from its recording and its marks.

Usage: speechd_timing_figures.py TMP
"""
import statistics
import sys

import capture

tmp = sys.argv[1]
RATE = 48000
THRESHOLD = 0.01
x = [v / 32768.0 for v in capture.pcm16(open(f'{tmp}/rec.pcm', 'rb').read())]
clock = capture.MixingClock(f'{tmp}/rec.times', RATE)


def first_sound_ms(t_ms):
    """The steady time of the first sound after t_ms; None for none within 3 s."""
    n = clock.sample_at(t_ms, len(x))
    for m in range(n, min(len(x), n + 3 * RATE)):
        if abs(x[m]) > THRESHOLD:
            return clock.system_ms(m)
    return None


def silent_ms(t_ms):
    """The steady time from which it is silent, looked for from 200 ms before t_ms."""
    at = clock.sample_at(t_ms, len(x)) * 1000 / RATE
    quiet = capture.silent_from(x, RATE, at - 200, at + 1000)
    return None if quiet is None else t_ms + quiet - at


rate, channels, rendered = capture.load_wav(f'{tmp}/render.wav')
lead_ms = next(n for n, v in enumerate(rendered) if abs(v) > THRESHOLD * 32768) // channels * 1000 / rate
figures = {}
for line in open(f'{tmp}/marks'):
    module, what, before, after = line.split()
    before, after = float(before), float(after)
    got = figures.setdefault(module, {'start': [], 'stop': [], 'stop_sent': []})
    if what.startswith('word-'):
        heard = first_sound_ms(before)
        got.setdefault(what, [])
        if heard is not None:
            got[what].append(heard - before)
    elif what == 'start':
        heard = first_sound_ms(before)
        if heard is not None:
            got['start'].append(heard - before)
    else:
        quiet = silent_ms(before)
        if quiet is not None:
            got['stop'].append(quiet - before)
            got['stop_sent'].append(quiet - after)


def line(values):
    return capture.describe(values) if values else 'never heard'


for module, got in figures.items():
    print(f'{module}:')
    print(f'  start to first sound (spd-say started -> sound mixed): {line(got["start"])}')
    if module.startswith('slogofon'):
        print(f'  (its voice takes {lead_ms:.0f} ms to the first sound of the text in a render; '
              'a message lets that go unheard)')
    for what in (w for w in got if w.startswith('word-')):
        print(f'  start to first sound of «{what[5:]}»: {line(got[what])}')
    print(f'  stop to silence (spd-say -S started -> silent): {line(got["stop"])}')
    print(f'  stop to silence (spd-say -S ended -> silent): {line(got["stop_sent"])}')
for what in sorted({w for got in figures.values() for w in got if w.startswith('word-')}):
    theirs = figures.get('espeak-ng', {}).get(what)
    for module in (m for m in figures if m.startswith('slogofon')):
        ours = figures[module].get(what)
        if ours and theirs:
            print(f'«{what[5:]}», {module} against espeak-ng: '
                  f'{statistics.median(ours) / statistics.median(theirs):.2f}x (medians)')
print('goals: a stop silent within 20 ms of reaching the module, as the window\'s Стоп; '
      'the first sound of a word within 2x of espeak-ng\'s')
