"""What a recording of the sound output holds: read from WAV or raw capture,
tones tracked to a fraction of a millisecond, gaps and clicks found.

Used by the tests that record a sound server's null sink and by the
benchmarks that time the same path. Run as a script, it is the capture
reader: `python3 capture.py read SAMPLES TIMES < raw-pcm` copies standard
input to SAMPLES and notes, after every read, the steady clock (ns) and the
bytes read so far in TIMES, so that samples can be related to system time.
"""

import array
import bisect
import itertools
import math
import operator
import os
import statistics
import sys
import time

import report

# The tests that read captures report through it too.
Report = report.Report


def window_of(rate):
    """The tone tracker's window in samples: 2 ms where that holds a whole
    number of periods of every tone on a 500 Hz grid (48 kHz), else 10 ms
    for tones on a 100 Hz grid (44.1 kHz), so that tones do not leak into
    each other's amplitude."""
    return rate * 2 // 1000 if rate % 500 == 0 else rate // 100


def load_wav(path):
    """(rate, channels, samples): the 16-bit PCM of a WAV file, interleaved ints."""
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:4] == b'RIFF' and data[8:12] == b'WAVE', f'{path}: not a WAV file'
    pos, rate, channels, samples = 12, None, None, None
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], 'little')
        body = data[pos + 8:pos + 8 + size]
        if kind == b'fmt ':
            channels = int.from_bytes(body[2:4], 'little')
            rate = int.from_bytes(body[4:8], 'little')
            assert int.from_bytes(body[14:16], 'little') == 16, f'{path}: not 16-bit'
        elif kind == b'data':
            samples = pcm16(body)
            break
        pos += 8 + size + (size & 1)
    assert rate and samples is not None, f'{path}: no sound in the WAV file'
    return rate, channels, samples


def pcm16(data):
    """Signed 16-bit little-endian samples of raw bytes."""
    samples = array.array('h')
    samples.frombytes(data[:len(data) // 2 * 2])
    if sys.byteorder != 'little':
        samples.byteswap()
    return samples


def load_mono(path):
    """(rate, floats in -1..1) of a mono WAV file."""
    rate, channels, samples = load_wav(path)
    assert channels == 1, f'{path}: not mono'
    return rate, [v / 32768.0 for v in samples]


def amplitude(x, rate, freq):
    """Amplitude of `freq` over the window of samples ending at each sample."""
    window = window_of(rate)
    w = 2 * math.pi * freq / rate
    period = [(math.cos(w * i), math.sin(w * i)) for i in range(window)]
    cos = list(itertools.accumulate(map(operator.mul, x, itertools.cycle(p[0] for p in period)), initial=0.0))
    sin = list(itertools.accumulate(map(operator.mul, x, itertools.cycle(p[1] for p in period)), initial=0.0))
    re = map(operator.sub, cos[window:], cos[:-window])
    im = map(operator.sub, sin[window:], sin[:-window])
    scale = 2.0 / window
    return [0.0] * (window - 1) + [scale * v for v in map(math.hypot, re, im)]


def stretches(a, rate, gap_ms=15.0, least_ms=20.0):
    """The stretches (first sample, end sample) where a tone sounds, given its
    amplitude. Its level is taken from the recording; it crosses half of it
    half a window after its true start or end. It ends only once it falls
    below a quarter, since a tone starting as another is cut makes the level
    waver about half for a few samples. Gaps shorter than gap_ms are bridged;
    stretches shorter than least_ms are leakage of other tones."""
    window = window_of(rate)
    strong = [v for v in a if v > 0.1]
    if len(strong) < rate * least_ms / 1000:
        return []
    level = statistics.median(strong)
    half, quarter = level / 2, level / 4
    edges, on, below_half = [], False, None
    for n, v in enumerate(a):
        if not on:
            if v >= half:
                on, below_half = True, None
                edges.append(n + 1 - window / 2)
        elif v < half:
            if below_half is None:
                below_half = n
            if v < quarter:
                on = False
                edges.append(below_half + 1 - window / 2)
        else:
            below_half = None
    if on:
        edges.append(len(a))
    out = []
    for start, end in zip(edges[::2], edges[1::2]):
        if out and start - out[-1][1] < rate * gap_ms / 1000:
            out[-1][1] = end
        else:
            out.append([start, end])
    return [(s, e) for s, e in out if e - s >= rate * least_ms / 1000]


def sounding_ms(x, rate, freq, **options):
    """The stretches (start ms, end ms) where the tone `freq` sounds."""
    return [(s * 1000 / rate, e * 1000 / rate) for s, e in stretches(amplitude(x, rate, freq), rate, **options)]


def dropouts(x, rate, first=0, last=None, least=8, most_ms=15.0):
    """(first sample, length) of the short gaps in the output between two
    samples: runs of exact zeros amid sound, which no mix of test tones has.
    The output underran there."""
    found, n = [], int(first)
    end = len(x) if last is None else min(len(x), int(last))
    while n < end:
        if x[n] != 0:
            n += 1
            continue
        m = n
        while m < end and x[m] == 0:
            m += 1
        if least <= m - n < rate * most_ms / 1000 and n >= 200 and m + 200 <= len(x) and \
                max(map(abs, x[n - 200:n])) > 0.1 and max(map(abs, x[m:m + 200])) > 0.1:
            found.append((n, m - n))
        n = m
    return found


def silent_from(x, rate, from_ms, to_ms, step_ms=1.0, threshold=0.01):
    """The first time (ms) from which the recording is silent up to to_ms."""
    step = int(rate * step_ms / 1000)
    first = int(rate * from_ms / 1000)
    last = min(len(x), int(rate * to_ms / 1000))
    silent_since = None
    for n in range(first, last, step):
        if max(map(abs, x[n:n + step]), default=0.0) > threshold:
            silent_since = None
        elif silent_since is None:
            silent_since = n
    return None if silent_since is None else silent_since * 1000 / rate


def largest_step(x, first, last, stride=1):
    """The largest difference between neighbouring samples of one channel."""
    first, last = max(first, 0), min(last, len(x))
    return max((abs(x[n + stride] - x[n]) for n in range(first, last - stride, stride)), default=0)


def segments(samples, channels, quiet_frames):
    """(first frame, end frame) of each stretch of sound (any sample not 0)
    that at least quiet_frames of exact silence part from the next."""
    found, start, last_loud = [], None, None
    for frame in range(len(samples) // channels):
        loud = any(samples[frame * channels + c] != 0 for c in range(channels))
        if not loud:
            continue
        if start is None or frame - last_loud > quiet_frames:
            if start is not None:
                found.append((start, last_loud + 1))
            start = frame
        last_loud = frame
    if start is not None:
        found.append((start, last_loud + 1))
    return found


def first_difference(got, wanted):
    """Where two sample sequences first differ, and how many samples differ;
    None when they are equal."""
    differ = sum(1 for a, b in zip(got, wanted) if a != b) + abs(len(got) - len(wanted))
    if differ == 0:
        return None
    first = next((n for n, (a, b) in enumerate(zip(got, wanted)) if a != b), min(len(got), len(wanted)))
    return first, differ


class MixingClock:
    """When the sound server mixed each sample of a capture, from the reader's
    times (read_pipe): for each read, arrival less the duration of what was
    read by then bounds it from above; the least bound over 400 ms is it.
    A sample is a frame of `channels` samples."""

    def __init__(self, times_path, rate, channels=1):
        self.rate = rate
        self.reads = []
        for line in open(times_path):
            t, total = line.split()
            n = int(total) // (2 * channels)
            self.reads.append((n, int(t) / 1e6 - n * 1000.0 / rate))
        self.positions = [n for n, _ in self.reads]
        self.span = int(0.2 * rate)

    def system_ms(self, n):
        """System time (ms) at which the server mixed sample n."""
        lo = bisect.bisect_left(self.positions, n - self.span)
        hi = bisect.bisect_right(self.positions, n + self.span)
        return n * 1000.0 / self.rate + min(o for _, o in self.reads[lo:max(hi, lo + 1)])

    def sample_at(self, t_ms, length=None):
        """The sample mixed at system time t_ms (within the capture's length)."""
        n = int((t_ms - self.reads[0][1]) * self.rate / 1000)
        for _ in range(3):
            n += int((t_ms - self.system_ms(n)) * self.rate / 1000)
        return max(0, n if length is None else min(length, n))


def describe(values, unit='ms'):
    v = sorted(values)
    p95 = v[min(len(v) - 1, int(round(0.95 * (len(v) - 1))))]
    return f'min {v[0]:.2f}, median {statistics.median(v):.2f}, p95 {p95:.2f}, max {v[-1]:.2f} {unit} (n={len(v)})'


def read_pipe(samples_path, times_path):
    fd = sys.stdin.fileno()
    total = 0
    with open(samples_path, 'wb') as samples, open(times_path, 'w') as arrivals:
        while True:
            piece = os.read(fd, 1 << 16)
            t = time.monotonic_ns()
            if not piece:
                break
            samples.write(piece)
            total += len(piece)
            arrivals.write(f'{t} {total}\n')
            arrivals.flush()


if __name__ == '__main__':
    if len(sys.argv) != 4 or sys.argv[1] != 'read':
        sys.exit('usage: capture.py read SAMPLES TIMES < raw-pcm')
    read_pipe(sys.argv[2], sys.argv[3])
