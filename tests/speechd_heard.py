"""What tests/speechd_test.sh heard from sd_slogofon through speech-dispatcher:
each message's render found in the recording, sample for sample, in turn,
and the stopped one silent within 20 ms of the STOP reaching the module (as
the module's log times it on the steady clock; spd-say -S, which sends it,
is timed too).

Usage: speechd_heard.py TMP MODULE_LOG
"""
import re
import sys

import capture

tmp, module_log = sys.argv[1], sys.argv[2]
RATE, CHANNELS = 44100, 2
STOP_TOLERANCE_MS = 20.0
report = capture.Report()
check = report.check

pcm = capture.pcm16(open(f'{tmp}/rec.pcm', 'rb').read())
raw = pcm.tobytes()
clock = capture.MixingClock(f'{tmp}/rec.times', RATE, CHANNELS)


def render(name):
    """The render's samples from its first sound on."""
    _, _, samples = capture.load_wav(f'{tmp}/{name}.wav')
    lead = next(n for n, v in enumerate(samples) if v != 0) // CHANNELS * CHANNELS
    return samples[lead:]


def find(wanted, after):
    """The first frame at or after `after` where the recording starts as
    `wanted` does; None when it never does."""
    head = wanted[:256].tobytes()
    at = raw.find(head, after * CHANNELS * 2)
    while at >= 0 and at % (CHANNELS * 2) != 0:
        at = raw.find(head, at + 1)
    return None if at < 0 else at // (CHANNELS * 2)


def missing_start(wanted, after):
    """Why the start of `wanted` is not found: how much of its first sound
    went unheard, where the rest of it is heard as rendered."""
    probe = RATE // 10  # into its first sound, where its start's loss ends
    at = find(wanted[probe * CHANNELS:], after)
    if at is None:
        return 'its start is not heard, nor what follows 100 ms into it'
    begin = at - probe
    # The frames after the last one that differs are heard as rendered.
    heard_from = next((f + 1 for f in range(probe - 1, -1, -1)
                       if begin + f < 0 or pcm[(begin + f) * CHANNELS:(begin + f + 1) * CHANNELS]
                       != wanted[f * CHANNELS:(f + 1) * CHANNELS]), 0)
    return (f'its start is not heard: from {begin * 1000 / RATE:.0f} ms, its first {heard_from} frames '
            f'({heard_from * 1000 / RATE:.1f} ms) are not as rendered, the rest up to 100 ms is')


def heard_whole(name, what, after):
    """Checks that the render of `name` is heard whole after frame `after`;
    returns the frame after it, or None."""
    wanted = render(name)
    at = find(wanted, after)
    if at is None:
        check(False, f'{what}: heard, sample for sample what slogofon-say -w renders', missing_start(wanted, after))
        return None
    got = pcm[at * CHANNELS:at * CHANNELS + len(wanted)]
    diff = capture.first_difference(got, wanted)
    detail = 'equal' if diff is None else f'{diff[1]} samples differ, the first at frame {diff[0] // CHANNELS}'
    check(diff is None, f'{what}: heard, sample for sample what slogofon-say -w renders',
          f'{len(wanted) // CHANNELS} frames from {at * 1000 / RATE:.0f} ms; {detail}')
    return at + len(wanted) // CHANNELS


status = open(f'{tmp}/a.status').read().strip()
check(status == '0', 'A: spd-say -o slogofon -w returns once the message is spoken', f'status {status}')
end_a = heard_whole('a', 'A: one message', 0)
status = open(f'{tmp}/b.status').read().strip()
check(status == '0', 'B: the second of two messages in a row returns once spoken', f'status {status}')
end_b1 = heard_whole('b1', 'B: the first of two messages in a row', end_a or 0)
end_b2 = heard_whole('b2', 'B: the second, after the first', end_b1 or 0)
status = open(f'{tmp}/v.status').read().strip()
check(status == '0', 'V: spd-say -y espeak -r 100 -i 0 -w returns once spoken', f'status {status}')
end_v = heard_whole('v', 'V: the espeak voice at rate 100 (150 ms) and volume 0 (half)', end_b2 or 0)
end_b2 = end_v or end_b2


# --- N: a character, a key and Latin words, by their Russian words ---
status = open(f'{tmp}/n.status').read().strip()
check(status == '0', 'N: spd-say -c, -k and a Latin text return once spoken', f'status {status}')
end_n = end_b2 or 0
for name, what in (('ch', 'N: CHAR ь as «мягкий знак»'), ('k', 'N: KEY shift_a as «шифт эй»'),
                   ('l', 'N: "Hello world" in Russian letters, as slogofon-say --latin')):
    end_n = heard_whole(name, what, end_n) or end_n

# --- I: an icon with its file, heard once; one without, said ---
status = open(f'{tmp}/icon.status').read().strip()
icon_log = open(f'{tmp}/icon.out').read().split('\n')
check(status == '0' and 'bell ended' in icon_log and 'no-such-icon ended' in icon_log,
      'I: each icon message ends (702)', f'status {status}')
icon_at = clock.sample_at(float(next((line.split()[2] for line in icon_log if line.startswith('bell at')), 0)))
left = [v / 32768.0 for v in pcm[icon_at * CHANNELS:(icon_at + RATE) * CHANNELS:CHANNELS]]
tone = capture.amplitude(left, RATE, 880.0)
loud = [n for n, v in enumerate(tone) if v > 0.1]
heard_ms = 0 if not loud else (loud[-1] - loud[0]) * 1000 / RATE
check(0.15 < max(tone, default=0.0) < 0.35 and 250 < heard_ms < 350,
      'I: the icon with a file is heard, whole and once',
      f'880 Hz at {max(tone, default=0.0):.3f} of full scale for {heard_ms:.0f} ms (the file: 0.244, 300 ms)')
end_n = heard_whole('in', 'I: an icon with no file said by its name, as slogofon-say --latin "no such icon"',
                    max(end_n, icon_at)) or end_n


# --- T: pitch 0, +100 and -100 ---
def pitch_of(samples):
    """The fundamental (Hz) of the middle of a vowel, by autocorrelation, of its first channel at half rate."""
    x = samples[::2 * CHANNELS]
    rate = RATE / 2
    middle = x[len(x) // 5:len(x) * 4 // 5][:2048]
    lags = range(int(rate / 400), int(rate / 60))
    r = [sum(a * b for a, b in zip(middle, middle[lag:])) / (len(middle) - lag) for lag in lags]
    best = max(r)
    # The first peak near the best, not a multiple of the period.
    for i in range(1, len(r) - 1):
        if r[i] >= 0.85 * best and r[i] >= r[i - 1] and r[i] >= r[i + 1]:
            return rate / lags[i]
    return rate / lags[r.index(best)]


rendered_t = render('t')
at_t = find(rendered_t, end_n)
heard_t = [] if at_t is None else capture.segments(pcm[at_t * CHANNELS:(at_t + 8 * RATE) * CHANNELS], CHANNELS,
                                                   RATE // 10)[:3]
check(len(heard_t) == 3, 'T: "а" at pitch 0, +100 and -100 heard one after another',
      f'{len(heard_t)} of 3 found')
if len(heard_t) == 3:
    ours = [pcm[(at_t + a) * CHANNELS:(at_t + b) * CHANNELS] for a, b in heard_t]
    check(capture.first_difference(ours[0], rendered_t[:len(ours[0])]) is None and
          abs(len(ours[0]) - len(rendered_t)) <= CHANNELS * RATE // 100,
          'T: at pitch 0, as slogofon-say renders it')
    base = pitch_of(rendered_t)
    for got, factor, what in ((ours[1], 1.5, '+100: a fifth higher'), (ours[2], 1 / 1.5, '-100: a fifth lower')):
        heard = pitch_of(got)
        length = len(got) / len(rendered_t)
        check(abs(heard / base / factor - 1) < 0.03 and abs(length * factor - 1) < 0.05,
              f'T: at pitch {what}, and its sound {"shorter" if factor > 1 else "longer"} by as much',
              f'{heard:.1f} Hz against {base:.1f} Hz ({heard / base:.3f}), {length:.3f} of its length')


# --- C: stopped mid-sentence ---
# The module notes on the steady clock when each STOP reached it.
end_c = end_b2 or 0
stop_ms = None
with open(module_log, encoding='utf-8', errors='replace') as log:
    for line in log:
        m = re.search(r'STOP at (\d+) us of the steady clock', line)
        if m:
            stop_ms = int(m.group(1)) / 1000
            break
client = [float(v) for v in open(f'{tmp}/stop.times').read().split()]
wanted = render('c')
at = find(wanted, end_b2 or 0)
check(at is not None and stop_ms is not None, 'C: the long message is heard, and STOP reached the module',
      f'start {"not heard" if at is None else f"at {at * 1000 / RATE:.0f} ms"}, '
      f'STOP {"not in its log" if stop_ms is None else "in its log"}')
if at is not None and stop_ms is not None:
    stop_frame = clock.sample_at(stop_ms)
    # Heard as rendered up to the STOP, with no sound of its own after.
    # Short of it by the 5 ms the mixing clock may be out.
    until = stop_frame - RATE // 200
    before = capture.first_difference(pcm[at * CHANNELS:until * CHANNELS], wanted[:(until - at) * CHANNELS])
    check(stop_frame > at and before is None, 'C: up to the STOP, what is heard is what slogofon-say -w renders',
          f'STOP {(stop_frame - at) * 1000 / RATE:.0f} ms after the first sound')
    left = [v / 32768.0 for v in pcm[::CHANNELS]]
    stop_at = stop_frame * 1000 / RATE
    quiet = capture.silent_from(left, RATE, stop_at - 200, stop_at + 400)
    sent = [clock.sample_at(t) * 1000 / RATE for t in client]
    print(f'  spd-say -S ran from {sent[0]:.1f} to {sent[1]:.1f} ms of the recording, STOP reached the module '
          f'at {stop_at:.1f} ms; silent from {"never" if quiet is None else f"{quiet:.1f} ms"}')
    check(sent[0] <= stop_at <= sent[1] + 1, 'C: the module timed the STOP while spd-say -S sent it')
    # Where the message would have gone on: the render sounds there.
    rendered = [v / 32768.0 for v in wanted[::CHANNELS]]
    from_ms = (stop_frame - at) * 1000 / RATE
    went_on = capture.silent_from(rendered, RATE, from_ms, from_ms + 100)
    check(went_on is None, 'C: the message would have gone on sounding past the STOP',
          'the render is silent there too' if went_on is not None else 'the render sounds there')
    check(quiet is not None and quiet - stop_at <= STOP_TOLERANCE_MS,
          f'C: silent within {STOP_TOLERANCE_MS:.0f} ms of the STOP',
          'never silent' if quiet is None else f'silent {quiet - stop_at:+.1f} ms from it')
    tail = pcm[(stop_frame + RATE // 10) * CHANNELS:(stop_frame + RATE) * CHANNELS]
    check(not any(tail), 'C: nothing more is heard in the second after it',
          f'{sum(1 for v in tail if v)} samples sound')
    end_c = stop_frame + RATE

# --- P: paused in its first sentence, resumed after 9 s ---
status = open(f'{tmp}/p.status').read().strip()
check(status == '0', 'P: the client paused and resumed the message', f'status {status}')
end_p1 = heard_whole('p1', 'P: up to the pause, the first sentence whole', end_c)
end_p2 = heard_whole('p2', 'P: once resumed, the rest of the message', end_p1 or 0)
if end_p1 is not None and end_p2 is not None:
    start_p2 = end_p2 - len(render('p2')) // CHANNELS
    between = pcm[end_p1 * CHANNELS:start_p2 * CHANNELS]
    gap_s = (start_p2 - end_p1) / RATE
    check(gap_s > 3 and not any(between), 'P: silent while paused', f'{gap_s:.1f} s, nothing heard')

sys.exit(report.finish())
