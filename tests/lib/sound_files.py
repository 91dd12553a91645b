"""Recordings read as a test hears them: 16-bit WAV files to mono samples in
-1..1, their loudness in 10 ms frames, and the strength of one tone."""
import math

from capture import load_wav

FRAME_MS = 10


def load(path):
    """(rate, mono samples) of a 16-bit WAV file of any number of channels."""
    rate, channels, data = load_wav(path)
    return rate, [sum(data[i:i + channels]) / channels / 32768 for i in range(0, len(data), channels)]


def frame_rms(x, rate, frame_ms=FRAME_MS):
    """RMS of every frame of frame_ms."""
    n = rate * frame_ms // 1000
    return [math.sqrt(sum(v * v for v in x[i:i + n]) / n) for i in range(0, len(x) - n + 1, n)]


def db(v):
    return 20 * math.log10(max(v, 1e-9))


def amplitude(segment, freq, rate):
    """The amplitude of the sine of freq in segment (one bin of a DFT)."""
    w = 2 * math.pi * freq / rate
    re = sum(v * math.cos(w * i) for i, v in enumerate(segment))
    im = sum(v * math.sin(w * i) for i, v in enumerate(segment))
    return 2 * math.hypot(re, im) / len(segment)
