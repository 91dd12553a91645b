"""Start to first sound of a program speaking live, heard on the monitor of
the sound server's null sink "cap" (bench/say_first_sound).

parec reads the monitor with a 10 ms latency; after every read the steady
clock is noted with the number of samples read so far. A sample cannot
arrive before the server mixed it, so "read time - duration of the samples
after it" bounds from above the time it was mixed; the least bound over the
reads of the next 400 ms is taken. The start is the steady clock just before
the program is spawned.

Usage: first_sound.py PROGRAM SOUNDS_FOLDER RUNS
"""
import math
import os
import statistics
import struct
import subprocess
import sys
import threading
import time
import wave

from capture import pcm16
from tick import TICK_MS

RATE = 48000
LOUD = 1000


def write_tone(path):
    """A tick of 1 kHz at full height from its first sample, so that its onset is its first sample."""
    with wave.open(path, 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b''.join(struct.pack('<h', int(16000 * math.cos(2 * math.pi * 1000 * i / RATE)))
                                 for i in range(RATE * TICK_MS // 1000)))


class Monitor:
    """The sink's monitor, read in a thread of its own: the samples, and
    (steady time after the read, samples read so far) of every read."""

    def __init__(self):
        self.capture = subprocess.Popen(['parec', '--raw', '--format=s16le', '--channels=1', f'--rate={RATE}',
                                         '--latency-msec=10', '--device=cap.monitor'], stdout=subprocess.PIPE)
        self.samples = bytearray()
        self.reads = []
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        fd = self.capture.stdout.fileno()
        while chunk := os.read(fd, 4096):
            now = time.monotonic()
            self.samples.extend(chunk)
            self.reads.append((now, len(self.samples) // 2))

    def stop(self):
        self.capture.terminate()
        self.reader.join(2)
        self.values = pcm16(bytes(self.samples))

    def mixed_at(self, index):
        """When sample `index` was mixed, at the latest."""
        later = [(t, n) for t, n in self.reads if n > index]
        return min(t - (n - index) / RATE for t, n in later if t < later[0][0] + 0.4)

    def sound_after(self, moment):
        """When the first sound after `moment` was mixed, and how long it lasted (s)."""
        values = self.values
        begin = next(n for t, n in self.reads if t >= moment)
        begin = max(0, begin - RATE // 10)
        for i in range(begin, len(values)):
            if abs(values[i]) > LOUD and self.mixed_at(i) >= moment:
                end = i
                # Loud until the tone ends: each 1 ms of a 1 kHz tone has a peak.
                while end + 48 < len(values) and max(abs(v) for v in values[end:end + 48]) > LOUD:
                    end += 48
                while end < len(values) and abs(values[end]) > LOUD:
                    end += 1
                return self.mixed_at(i), (end - i) / RATE
        return None, 0


def main(program, sounds, runs):
    write_tone(os.path.join(sounds, 'а.wav'))
    monitor = Monitor()
    time.sleep(1.0)  # the stream flows

    starts, took = [], []
    for _ in range(runs + 1):
        start = time.monotonic()
        done = subprocess.run([program, '--sounds', sounds, 'а'], env=dict(os.environ, SDL_AUDIODRIVER='pulseaudio'))
        took.append(time.monotonic() - start)
        if done.returncode != 0:
            return f'say_first_sound: slogofon-say exited with {done.returncode}'
        starts.append(start)
        time.sleep(0.4)
    time.sleep(0.3)
    monitor.stop()

    delays, lengths = [], []
    for start in starts:
        heard, length = monitor.sound_after(start)
        if heard is None:
            return 'say_first_sound: a run was not heard'
        delays.append((heard - start) * 1000)
        lengths.append(length * 1000)

    first, delays = delays[0], delays[1:]
    print(f'first run on the fresh null sink: {first:.1f} ms to first sound (the sink\'s wake-up, left out below)')
    print(f'start to first sound, {runs} runs of `slogofon-say а` (ms):')
    print('  ' + ' '.join(f'{d:.1f}' for d in delays))
    print(f'  median {statistics.median(delays):.1f}, least {min(delays):.1f}, most {max(delays):.1f}'
          ' (goal: under 100)')
    whole = sum(1 for x in lengths[1:] if x >= TICK_MS - 1)
    print(f'the recording\'s {TICK_MS} ms were heard without a gap in {whole} of {runs} runs '
          '(a gap: 1 ms or more without the tone, an underrun of the output)')
    print(f'whole run of one {TICK_MS} ms recording, start to exit (ms): '
          + ' '.join(f'{t * 1000:.0f}' for t in took[1:]))
    return 0


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit('usage: first_sound.py PROGRAM SOUNDS_FOLDER RUNS')
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3])))
