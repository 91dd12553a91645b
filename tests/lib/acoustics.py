"""Measurements that are Russian by construction, set against the speaker's
own words in festvox-ru: the formants of each vowel, the voice-onset time of
the stops, and how much of its vowel a consonant's recording keeps.

Pure Python over 16-bit mono samples (sox converts), slow but small: a few
hundred short stretches.
"""
import codecs
import math
import os
import re
import statistics
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), 'tools'))
from voice_onset import VOICING_RATE, voice_onset_time  # noqa: E402,F401

DATABASE = '/usr/share/festival/voices/russian/msu_ru_nsh_clunits'
RATE = 10000  # enough for F1 and F2, and a short LPC


def samples(path, rate, start=None, length=None):
    """Floats of a sound file's first channel at `rate`, from `start` s for `length` s."""
    command = ['sox', '-V1', '-D', path, '-t', 'raw', '-r', str(rate), '-c', '1', '-b', '16', '-e', 'signed', '-']
    if start is not None:
        command += ['trim', '%.4f' % start] + (['%.4f' % length] if length else [])
    data = subprocess.run(command, capture_output=True, check=True).stdout
    return [v / 32768.0 for v in struct.unpack('<%dh' % (len(data) // 2), data)]


def _lpc(frame, order):
    r = [sum(frame[i] * frame[i + k] for i in range(len(frame) - k)) for k in range(order + 1)]
    if r[0] <= 0:
        return None
    a = [1.0] + [0.0] * order
    error = r[0]
    for i in range(1, order + 1):
        k = -sum(a[j] * r[i - j] for j in range(i)) / error
        a = [a[j] + k * a[i - j] if 0 < j < i else a[j] for j in range(order + 1)]
        a[i] = k
        error *= 1 - k * k
        if error <= 0:
            return None
    return a


def _roots(a):
    """The roots of z^n + a[1] z^(n-1) + ... + a[n] (Durand-Kerner)."""
    n = len(a) - 1
    z = [complex(0.4, 0.9) ** k for k in range(n)]
    for _ in range(200):
        moved = 0.0
        for i in range(n):
            value = 1
            for c in a[1:]:
                value = value * z[i] + c
            denominator = 1
            for j in range(n):
                if j != i:
                    denominator *= z[i] - z[j]
            step = value / denominator if denominator != 0 else 0
            z[i] -= step
            moved = max(moved, abs(step))
        if moved < 1e-10:
            break
    return z


def formants(x, rate=RATE):
    """Median F1 and F2 (Hz) over 25 ms frames: the two lowest resonances of
    an LPC fit above 150 Hz that are narrower than 500 Hz."""
    frame, hop, order = int(0.025 * rate), int(0.010 * rate), 12
    window = [0.54 - 0.46 * math.cos(2 * math.pi * i / (frame - 1)) for i in range(frame)]
    f1s, f2s = [], []
    for start in range(0, len(x) - frame, hop):
        piece = [(x[start + i] - 0.94 * x[start + i - 1] if start + i > 0 else x[start]) * window[i]
                 for i in range(frame)]
        a = _lpc(piece, order)
        if a is None:
            continue
        found = sorted(math.atan2(z.imag, z.real) * rate / (2 * math.pi) for z in _roots(a)
                       if z.imag > 0 and 0 < abs(z) < 1 and -math.log(abs(z)) * rate / math.pi < 500)
        found = [f for f in found if f > 150]
        if len(found) >= 2:
            f1s.append(found[0])
            f2s.append(found[1])
    if not f1s:
        return None
    return statistics.median(f1s), statistics.median(f2s)


def labels():
    """[(wav path, [(phone, start, end)])] of the speaker's sentences."""
    folder = os.path.join(DATABASE, 'lab')
    out = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith('.lab'):
            continue
        phones, previous = [], 0.0
        with open(os.path.join(folder, name), encoding='ascii') as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3 and parts[0][0].isdigit():
                    phones.append((parts[2], previous, float(parts[0])))
                    previous = float(parts[0])
        out.append((os.path.join(DATABASE, 'wav', name[:-4] + '.wav'), phones))
    return out


def speaker_vowels(phone, most=25, db=None):
    """Median F1 and F2 of the speaker's stressed vowel `phone` (aa, oo, ...),
    over the middle of its longest labelled instances."""
    found = []
    for path, phones in db or labels():
        for p, start, end in phones:
            if p == phone and 0.09 <= end - start <= 0.25:
                found.append((-(end - start), path, start, end))
    found.sort()
    f1s, f2s = [], []
    for _, path, start, end in found[:most]:
        length = end - start
        measured = formants(samples(path, RATE, start + 0.3 * length, 0.4 * length))
        if measured:
            f1s.append(measured[0])
            f2s.append(measured[1])
    return statistics.median(f1s), statistics.median(f2s)


def speaker_vots(phone, vowels=('aa', 'a', 'oo', 'o', 'uu', 'u'), most=12, db=None):
    """Median VOT (ms) of the speaker's `phone` after a pause or a vowel and before a vowel."""
    vots = []
    for path, phones in db or labels():
        for i in range(1, len(phones) - 1):
            p, start, end = phones[i]
            if p != phone or phones[i + 1][0] not in vowels:
                continue
            if phones[i - 1][0] not in ('pau', 'a', 'aa', 'o', 'oo', 'u', 'uu', 'i', 'ii', 'e', 'ee', 'y', 'yy'):
                continue
            # From the closure's start to 80 ms into the vowel.
            vot = voice_onset_time(samples(path, VOICING_RATE, start, phones[i + 1][1] - start + 0.08))
            if vot is not None:
                vots.append(vot)
            if len(vots) >= most:
                break
        if len(vots) >= most:
            break
    return statistics.median(vots) if vots else None


def kept_transitions(readme):
    """{code: ms from its vowel's onset to its end} of each consonant in a
    voice's README, as voice-cut found them (its own onset and end, the last
    of each on the line)."""
    out = {}
    if not os.path.isfile(readme):
        return out
    with open(readme, encoding='utf-8') as f:
        for line in f:
            words = line.split()
            if len(words) < 3 or not re.search(r'\[[^]]+\] ', line) or 'onset' not in words:
                continue
            last = {w: float(words[k + 1]) for k, w in enumerate(words[:-1]) if w in ('end', 'onset')}
            code = codecs.decode(words[0], 'unicode_escape')
            out[code] = 1000 * (last['end'] - last['onset'])
    return out
