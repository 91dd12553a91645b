"""The analysis of tests/live_sound_test.sh: what its recording holds, run by
run, against the driver's ticks and slogofon-say's renders.

Usage: live_sound_check.py TMP TEXT_A TEXT_B "FREQS_A" "FREQS_B"
"""
import sys

import capture
from tick import TICK_MS

tmp, text_a, text_b = sys.argv[1:4]
freqs_a = [float(f) for f in sys.argv[4].split()]
freqs_b = [float(f) for f in sys.argv[5].split()]

GRID_MS = float(TICK_MS)  # one code per tick
TOLERANCE_MS = 10.0
STOP_TOLERANCE_MS = 20.0
# A start waits for what the server holds queued (60-80 ms); Стоп writes
# over it, so it is heard at least this much sooner than a start would be.
STOP_AHEAD_MS = 30.0
CUT_MS = 2 * GRID_MS  # a player is reused two ticks after it started
TONE_MS = 700.0     # the length of every recording

report = capture.Report()
check = report.check


def driver_output(name):
    out = {'ticks': []}
    with open(f'{tmp}/{name}.out', encoding='utf-8') as f:
        for line in f:
            key, _, value = line.rstrip('\n').partition(' ')
            if key == 'tick':
                out['ticks'].append(float(value.split()[1]))
            elif key in ('open', 'stop', 'end', 'clock'):
                out[key] = float(value)
            elif key == 'again':
                out['again'] = [float(v) for v in value.split()]
            elif key == 'codes':
                out['codes'] = value
            elif key == 'error':
                out.setdefault('errors', []).append(value)
    with open(f'{tmp}/{name}.status') as f:
        out['status'] = int(f.read())
    return out


def fmt(values):
    return ' '.join(f'{v:.1f}' for v in values)


rate, channels, pcm = capture.load_wav(f'{tmp}/out.wav')
assert channels == 2
left = [v / 32768.0 for v in pcm[::2]]
print(f'recording: {len(left) / rate:.2f} s at {rate} Hz')
# Runs are parted by at least half a second of silence; run D's two halves too.
parts = capture.segments(pcm, 2, rate // 2)
print('  sound from ' + ', '.join(f'{a * 1000 / rate:.0f}-{b * 1000 / rate:.0f}' for a, b in parts) + ' ms')
if not check(len(parts) == 5, 'the runs are heard apart: A, B, C and D twice', f'{len(parts)} stretches of sound'):
    sys.exit(report.finish())
part_a, part_b, part_c, part_d1, part_d2 = parts


def tones_in(part, freqs):
    """Where each tone sounds in a part, in ms of the recording. The part is
    taken with the silence before it, where the tracker's window fills."""
    first, end = max(part[0] - rate // 10, 0), part[1]
    x = left[first:end]
    return [[(s + first * 1000 / rate, e + first * 1000 / rate) for s, e in capture.sounding_ms(x, rate, f)]
            for f in freqs]


def same_as_render(name, part):
    """The part of the recording against the render, from the first sample
    either has that is not 0: one constant offset, every sample equal."""
    _, _, wanted = capture.load_wav(f'{tmp}/{name}.wav')
    lead = next(n for n, v in enumerate(wanted) if v != 0) // 2 * 2
    wanted = wanted[lead:]
    got = pcm[part[0] * 2:part[0] * 2 + len(wanted)]
    diff = capture.first_difference(got, wanted)
    detail = 'equal' if diff is None else f'{diff[1]} samples differ, the first at frame {diff[0] // 2}'
    return check(diff is None, f'run {name.upper()}: what is heard is sample for sample what slogofon-say -w renders',
                 f'{len(wanted) // 2} frames; {detail}')


# --- run A ---
a = driver_output('a')
print(f'run A: the output woke in {a.get("open", float("nan")):.0f} ms; ticks at {fmt(a["ticks"])} ms')
check(a['status'] == 0 and 'errors' not in a, 'run A: the driver ran and ended by itself',
      f'status {a["status"]}, errors {a.get("errors", [])}')
check(a.get('codes') == text_a and len(a['ticks']) == len(text_a), 'run A: one tick per code',
      f'codes {a.get("codes")!r}, {len(a["ticks"])} ticks')
heard = tones_in(part_a, freqs_a)
check(all(len(h) == 1 for h in heard), 'run A: every code is heard exactly once',
      'times heard: ' + ' '.join(str(len(h)) for h in heard))
if all(len(h) == 1 for h in heard):
    onsets = [h[0][0] for h in heard]
    ends = [h[0][1] for h in heard]
    offsets = [on - onsets[0] - GRID_MS * k for k, on in enumerate(onsets)]
    print(f'  onsets {fmt(onsets)} ms in the recording; off the grid by {fmt(offsets)} ms')
    check(max(map(abs, offsets)) <= 0.5, f'run A: code k starts k*{TICK_MS} ms after the first, within 0.5 ms',
          f'worst {max(offsets, key=abs):+.2f} ms')
    spans = [e - s for s, e in zip(onsets, ends)]
    print(f'  from onset to end {fmt(spans)} ms')
    check(all(abs(v - CUT_MS) <= TOLERANCE_MS for v in spans[:-2]),
          'run A: a recording is cut 600 ms after it started, when its player is reused', fmt(spans[:-2]))
    check(all(abs(v - TONE_MS) <= TOLERANCE_MS for v in spans[-2:]),
          'run A: the last two recordings play to their end (700 ms)', fmt(spans[-2:]))
same_as_render('a', part_a)

# --- run B: "Стоп" during the third code ---
b = driver_output('b')
print(f'run B: ticks at {fmt(b["ticks"])} ms, stop at {b.get("stop", float("nan")):.1f} ms')
check(b['status'] == 0 and 'errors' not in b and 'stop' in b, 'run B: the driver ran and pressed Стоп',
      f'status {b["status"]}, errors {b.get("errors", [])}')
check(len(b['ticks']) == 3, 'run B: no tick after Стоп', f'{len(b["ticks"])} ticks')
heard = tones_in(part_b, freqs_b)
check([len(h) for h in heard] == [1, 1, 1, 0, 0], 'run B: the codes before Стоп are heard, once, and none after',
      'times heard: ' + ' '.join(str(len(h)) for h in heard))
if [len(h) for h in heard[:3]] == [1, 1, 1] and 'stop' in b and b['ticks']:
    # Where Стоп would be heard if the output answered it as late as a tick.
    stop_at = heard[0][0][0] + b['stop'] - b['ticks'][0]
    ends = [h[0][1] for h in heard[:3]]
    print(f'  Стоп is at {stop_at:.1f} ms in the recording; the codes end at {fmt(ends)} ms')
    check(abs(ends[0] - heard[0][0][0] - CUT_MS) <= TOLERANCE_MS,
          'run B: the first code is cut when its player is reused', f'{ends[0] - heard[0][0][0]:.1f} ms long')
    quiet = capture.silent_from(left, rate, stop_at - 200, part_b[1] * 1000 / rate + 400)
    check(quiet is not None and quiet - stop_at <= STOP_TOLERANCE_MS,
          f'run B: Стоп silences both players within {STOP_TOLERANCE_MS:.0f} ms',
          'never silent' if quiet is None else f'silent from {quiet - stop_at:+.1f} ms')
    check(quiet is not None and quiet - stop_at <= -STOP_AHEAD_MS,
          f'run B: Стоп does not wait for the sound queued on the server: it is heard at least '
          f'{STOP_AHEAD_MS:.0f} ms sooner than a start would be',
          'never silent' if quiet is None else f'silent from {quiet - stop_at:+.1f} ms')
    # The cut by Стоп fades out: no step between samples there is larger than
    # where the same two tones sound on; a hard cut of these low tones would
    # step by up to their amplitude.
    if quiet is not None:
        at = int(rate * quiet / 1000)
        inside = capture.largest_step(pcm[::2], int(rate * (heard[2][0][0] + 20) / 1000), at - rate // 50)
        at_cut = capture.largest_step(pcm[::2], at - rate // 50, at + rate // 100)
        # Give or take the rounding of a few samples.
        check(at_cut <= inside + 8, 'run B: the cut by Стоп does not click: no step there larger than inside the sound',
              f'largest step at the cut {at_cut}, inside {inside}')

# --- run C: under full load ---
c = driver_output('c')
check(c['status'] == 0 and 'errors' not in c and len(c['ticks']) == 2 * len(text_a),
      'run C: the driver ran under full load and ended by itself', f'status {c["status"]}, {len(c["ticks"])} ticks')
gaps = capture.dropouts(left, rate, part_c[0], part_c[1])
check(not gaps, 'run C: under full load the output has no gap',
      ', '.join(f'{n * 1000 / rate:.0f} ms ({d} frames)' for n, d in gaps) or 'none')
same_as_render('c', part_c)

# --- run D: idle, then again ---
d = driver_output('d')
with open(f'{tmp}/d.server') as f:
    server = f.read().split('\n')
check(d['status'] == 0 and len(d['ticks']) == 2, 'run D: the driver played the code twice', f'status {d["status"]}')
check(len(server) > 1 and server[1].startswith('closed'), 'run D: while idle, no stream is open on the sound server',
      ' '.join(server))
check(d.get('again', [0, 1])[1] == 0, 'run D: the output was closed before the second run', f'again {d.get("again")}')
heard = [tones_in(p, freqs_b[:1])[0] for p in (part_d1, part_d2)]
check([len(h) for h in heard] == [1, 1], 'run D: the code is heard in both runs', f'{[len(h) for h in heard]}')
if [len(h) for h in heard] == [1, 1]:
    onsets = [h[0][0] for h in heard]
    ticks = [d['ticks'][0], d['ticks'][1]]
    late = (onsets[1] - onsets[0]) - (ticks[1] - ticks[0])
    check(abs(late) <= TOLERANCE_MS, 'run D: the first code after the idle is heard on time',
          f'{late:+.1f} ms against the first run')

sys.exit(report.finish())
