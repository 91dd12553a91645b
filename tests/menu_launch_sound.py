"""What a run started as a user starts it sounds like, from a recording of
the sound server's output.

Usage: menu_launch_sound.py recordings HEARD.wav FOLDER CODES
           the codes played from FOLDER's recordings, slot by slot
       menu_launch_sound.py tones HEARD.wav CODE:HZ...
           the sine tones of a folder of one's own, in order
"""
import math
import sys

from report import Report
from sound_files import FRAME_MS, amplitude, db, frame_rms, load
from tick import TICK_MS

SLOT_MS = TICK_MS
CUT_MS = 2 * SLOT_MS  # a player is reused two codes after it started
SOUND = 10 ** (-50 / 20)  # well above the null sink's silence (0), far below speech


def recordings(heard_path, folder, codes):
    report = Report()
    check = report.check
    rate, x = load(heard_path)
    heard = frame_rms(x, rate)

    # What the program should play: code k from k ticks on, cut two later, at the
    # level of its file; made here from the same recordings, on a 10 ms grid.
    power = [0.0] * ((len(codes) * SLOT_MS + CUT_MS) // FRAME_MS)
    for k, code in enumerate(codes):
        r, y = load(f'{folder}/{code}.wav')
        y = y[:r * CUT_MS // 1000]
        for j, v in enumerate(frame_rms(y, r)):
            power[k * SLOT_MS // FRAME_MS + j] += v * v  # two players: powers add
    expected = [math.sqrt(p) for p in power]

    first_heard = next((i for i, v in enumerate(heard) if v > SOUND), None)
    first_expected = next(i for i, v in enumerate(expected) if v > SOUND)
    print(f'recording: {len(x) / rate:.2f} s')
    if not check(first_heard is not None, 'from the menu: the run is heard'):
        return 1
    # The first sound of "п" sits at the end of its file: align on it.
    start = first_heard - first_expected
    slots = []
    for k in range(len(codes)):
        a, b = start + k * SLOT_MS // FRAME_MS, start + (k + 1) * SLOT_MS // FRAME_MS
        got = math.sqrt(sum(v * v for v in heard[max(a, 0):b]) / (b - a))
        want = math.sqrt(sum(v * v for v in expected[k * SLOT_MS // FRAME_MS:(k + 1) * SLOT_MS // FRAME_MS]) / (b - a))
        slots.append((got, want))
    print('  slot RMS heard/expected, dBFS: ' +
          '  '.join(f'{codes[k]} {db(g):.1f}/{db(w):.1f}' for k, (g, w) in enumerate(slots)))
    loud = sum(g > SOUND * 3 for g, _ in slots)
    check(loud >= len(codes) - 1,
          f'from the menu: sound in at least {len(codes) - 1} of the {len(codes)} {SLOT_MS} ms slots', f'{loud}')
    off = [db(g) - db(w) for g, w in slots]
    check(max(map(abs, off)) <= 6,
          'from the menu: each slot is as loud as the default recordings of "привет" make it, within 6 dB',
          ' '.join(f'{v:+.1f}' for v in off))
    # Sound where the run has ended would be a run repeated, or other recordings.
    end = start + (len(codes) * SLOT_MS + CUT_MS) // FRAME_MS + 10
    after = max(heard[end:], default=0.0)
    check(after <= SOUND, 'from the menu: nothing is heard after the run', f'peak frame {db(after):.1f} dBFS')
    # The envelope follows the recordings': their 10 ms frames correlate.
    h = heard[max(start, 0):max(start, 0) + len(expected)]
    e = expected[:len(h)]
    mh, me = sum(h) / len(h), sum(e) / len(e)
    cov = sum((p - mh) * (q - me) for p, q in zip(h, e))
    corr = cov / math.sqrt(sum((p - mh) ** 2 for p in h) * sum((q - me) ** 2 for q in e) or 1)
    check(corr >= 0.8, 'from the menu: the loudness heard follows that of the recordings, frame by frame',
          f'correlation {corr:.2f}')
    print(report.counts('(sound)'))
    return 0 if report.failed == 0 else 1


def tones(heard_path, named):
    report = Report()
    check = report.check
    rate, x = load(heard_path)
    tones = [(t.split(':')[0], float(t.split(':')[1])) for t in named]
    window = rate // 50  # 20 ms: a whole number of periods of every tone

    # For every 20 ms window with sound: which tone it is, if it is a tone. The
    # output may drop out for a few ms under load; such a window is less pure,
    # yet far more so than speech, which has no steady sine in it.
    seen = []
    for n in range(0, len(x) - window, window):
        seg = x[n:n + window]
        rms = math.sqrt(sum(v * v for v in seg) / window)
        if rms < 0.01:
            continue
        amps = {code: amplitude(seg, f, rate) for code, f in tones}
        code = max(amps, key=amps.get)
        # A pure sine has an amplitude of sqrt(2) times its RMS.
        pure = amps[code] / (rms * math.sqrt(2))
        seen.append((n * 1000 / rate, code if pure > 0.5 else '?'))
    runs = []
    for at, code in seen:
        if not runs or runs[-1][1] != code:
            runs.append([at, code, 0])
        runs[-1][2] += 1
    print('  heard: ' + ', '.join(f'{c} from {a:.0f} ms x{n}' for a, c, n in runs))
    order = []
    for _, code, _ in runs:
        if code != '?' and (not order or order[-1] != code):
            order.append(code)
    check(order == [c for c, _ in tones],
          'from a terminal: the tones of the folder\'s own sounds/ are heard, a then b', ' '.join(order))
    unknown = sum(c == '?' for _, c in seen)
    check(seen and unknown <= len(seen) // 4,
          'from a terminal: nothing but those tones is heard (no default recording)',
          f'{unknown} of {len(seen)} windows with sound are no tone')
    if order == ['a', 'b']:
        a_at = next(a for a, c in seen if c == 'a')
        b_at = next(a for a, c in seen if c == 'b')
        check(abs(b_at - a_at - SLOT_MS) <= 40, f'from a terminal: b starts one slot ({SLOT_MS} ms) after a',
              f'{b_at - a_at:.0f} ms')
    print(report.counts('(sound)'))
    return 0 if report.failed == 0 else 1


if __name__ == '__main__':
    if sys.argv[1] == 'recordings':
        sys.exit(recordings(sys.argv[2], sys.argv[3], list(sys.argv[4])))
    sys.exit(tones(sys.argv[2], sys.argv[3:]))
