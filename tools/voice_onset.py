"""Voice-onset time: how long after a stop's release its voicing starts.

Russian б д г are voiced before their release (a negative time), п т к a
little after it. The default voice's generator chooses its stops by it, and
the rhyme test's Russian checks measure the voices by it: one measure for
both. Pure Python over floats of 16 kHz mono samples.
"""
import math

VOICING_RATE = 16000


def voice_onset_time(x, rate=VOICING_RATE):
    """ms from a stop's release (a burst of energy above 2 kHz) to
    the start of its voicing (periodic energy at a voice's pitch); negative
    when the voicing starts before the release, as in Russian б д г."""
    frame, hop = int(0.030 * rate), int(0.0025 * rate)
    peak = max((abs(v) for v in x), default=0.0)
    if peak == 0:
        return None
    voiced, high = [], []
    for start in range(0, len(x) - frame, hop):
        piece = x[start:start + frame]
        energy = sum(v * v for v in piece) / frame
        # A first difference leaves what is above about 2 kHz.
        high.append(10 * math.log10(sum((piece[i] - piece[i - 1]) ** 2 for i in range(1, frame)) / frame + 1e-12))
        ok = False
        if energy > (peak * 0.01) ** 2:  # 40 dB below the peak
            best = 0.0
            for lag in range(int(rate / 300), int(rate / 70)):
                head, tail = piece[:frame - lag], piece[lag:]
                norm = math.sqrt(sum(v * v for v in head) * sum(v * v for v in tail)) or 1.0
                best = max(best, sum(p * q for p, q in zip(head, tail)) / norm)
            ok = best > 0.6
        voiced.append(ok)
    # The release: where the energy above 2 kHz first comes within 15 dB of
    # its loudest (a voice bar's murmur stays well below it).
    loudest = max(high)
    release = next(k for k, h in enumerate(high) if h >= loudest - 15)
    # The voicing that runs up to the release (prevoicing: the burst itself
    # breaks the period for a few ms) or else the first that holds for 10 ms
    # after it.
    near = next((k for k in range(release, max(-1, release - 9), -1) if voiced[k]), None)
    if near is not None and near > 0 and voiced[near - 1]:
        onset = near
        while onset > 0 and voiced[onset - 1]:
            onset -= 1
    else:
        run = 4
        onset = next((k for k in range(release, len(voiced) - run) if all(voiced[k:k + run])), None)
        if onset is None:
            return None
    return (onset - release) * hop * 1000.0 / rate
