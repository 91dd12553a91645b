"""The side-by-side table of bench/speechd_conformance: each scenario said
through a speech-dispatcher to espeak-ng's module and to ours, on one SSIP
connection that waits for each message's end, the sound recorded from a
null sink's monitor; then the figures from the recording.

Usage: speechd_conformance.py drive SOCKET MARKS MODULE...
       speechd_conformance.py stop MODULE CONFIG MIB...   (straight to a module)
       speechd_conformance.py figures TMP
"""
import select
import socket
import statistics
import subprocess
import sys
import time

import capture

RATE = 48000
THRESHOLD = 0.01
CHARS = ['ь', 'ъ', 'й', 'б', ' ', '.']
KEYS = ['shift_a', 'control_x', 'enter']
ICONS = ['message', 'no-such-icon']
PITCHES = [-100, 0, 100]
LATIN = ['Hello world', 'README']
PAUSES = 6


class Ssip:
    """An SSIP connection with every event notified."""

    def __init__(self, path):
        self.connection = socket.socket(socket.AF_UNIX)
        self.connection.connect(path)
        self.pending = b''
        self.events = []

    def line(self, deadline):
        while b'\n' not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.connection], [], [], left)[0]:
                return None
            data = self.connection.recv(65536)
            if not data:
                return None
            self.pending += data
        text, self.pending = self.pending.split(b'\n', 1)
        return text.decode(errors='replace').rstrip('\r')

    def send(self, *lines):
        for text in lines:
            self.connection.sendall(text.encode() + b'\r\n')
        deadline = time.monotonic() + 10
        while (reply := self.line(deadline)) is not None:
            if len(reply) >= 4 and reply[3] == '-':
                continue
            if reply.startswith('7'):
                self.events.append(reply[:3])
            else:
                return reply
        return 'no reply'

    def event(self, codes, seconds):
        """The first of `codes` within `seconds`, the events before it dropped."""
        deadline = time.monotonic() + seconds
        while True:
            while self.events:
                code = self.events.pop(0)
                if code in codes:
                    return code
            got = self.line(deadline)
            if got is None:
                return 'none'
            # An event's lines before its last name the message and the client.
            if got.startswith('7') and got[3:4] == ' ':
                self.events.append(got[:3])


def drive(path, marks_path, modules):
    ssip = Ssip(path)
    ssip.send('SET self CLIENT_NAME bench:conformance:main')
    ssip.send('SET self NOTIFICATION all on')
    ssip.send('SET self LANGUAGE ru')
    marks = open(marks_path, 'a')

    def said(module, label, *command, data=None):
        """Sends one message and waits for its end; a mark with the times."""
        before = time.monotonic_ns() / 1e6
        if data is None:
            ssip.send(*command)
        else:
            ssip.send(*command)
            ssip.send(data, '.')
        end = ssip.event({'702', '703'}, 20)
        after = time.monotonic_ns() / 1e6
        marks.write(f'{module}\t{label}\t{before}\t{after}\t{end}\n')
        marks.flush()
        print(f'  {module} {label}: {end} after {after - before:.0f} ms', file=sys.stderr, flush=True)
        time.sleep(0.3)

    for module in modules:
        ssip.send(f'SET self OUTPUT_MODULE {module}')
        ssip.send('SET self PITCH 0')
        said(module, 'warm', 'SPEAK', data='да')
        for c in CHARS:
            said(module, f'char {c!r}', 'CHAR ' + ('space' if c == ' ' else c))
        for k in KEYS:
            said(module, f'key {k}', f'KEY {k}')
        for icon in ICONS:
            said(module, f'icon {icon}', f'SOUND_ICON {icon}')
        for text in LATIN:
            said(module, f'latin {text}', 'SPEAK', data=text)
        for pitch in PITCHES:
            ssip.send(f'SET self PITCH {pitch}')
            said(module, f'pitch {pitch}', 'SPEAK', data='мама мама')
        ssip.send('SET self PITCH 0')
        for cycle in range(PAUSES):
            before = time.monotonic_ns() / 1e6
            ssip.send('SPEAK')
            ssip.send('Раз. Два. Три.', '.')
            ssip.event({'701'}, 10)
            time.sleep([0, 0.05, 0.3, 0.6, 0.02, 0.4][cycle % 6])
            ssip.send('PAUSE self')
            paused = ssip.event({'704', '702', '703'}, 10)
            time.sleep([0, 0.2, 0.5][cycle % 3])
            ssip.send('RESUME self')
            ended = ssip.event({'702', '703'}, 15)
            after = time.monotonic_ns() / 1e6
            marks.write(f'{module}\tpause {cycle}\t{before}\t{after}\t{paused}-{ended}\n')
            marks.flush()
            print(f'  {module} pause {cycle}: {paused}, then {ended}', file=sys.stderr, flush=True)
            time.sleep(0.3)
    ssip.send('QUIT')


def stop_times(module, config, sizes):
    """SPEAK of N MiB of '&' and a STOP at once, straight to the module: ms to its STOP event."""
    process = subprocess.Popen([module, config], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)

    def until(prefixes):
        while True:
            got = process.stdout.readline().decode(errors='replace')
            if not got or got.startswith(prefixes):
                return got.strip()

    def send(text):
        process.stdin.write(text)
        process.stdin.flush()

    send(b'INIT\n')
    until(('299 ', '399 '))
    send(b'AUDIO\naudio_output_method=pulse\naudio_pulse_device=default\naudio_pulse_min_length=10\n.\n')
    until(('203', '300 '))
    for mib in sizes:
        times = []
        for _ in range(3):
            send(b'SPEAK\n')
            until(('202', '301'))
            send(b'<speak>' + b'&' * (int(mib) << 20) + b'</speak>\n.\n')
            before = time.monotonic()
            send(b'STOP\n')
            got = until(('703', '702', '301'))
            times.append((time.monotonic() - before) * 1000)
            time.sleep(0.5)
        print(f'{mib}\t{statistics.median(times):.0f}\t{got}', flush=True)
    send(b'QUIT\n')
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()


def figures(tmp):
    x = [v / 32768.0 for v in capture.pcm16(open(f'{tmp}/rec.pcm', 'rb').read())]
    clock = capture.MixingClock(f'{tmp}/rec.times', RATE)

    def heard(before, after):
        """The samples from the request to 300 ms after its end, and where the sound in them starts and ends."""
        first = clock.sample_at(before, len(x))
        last = clock.sample_at(after + 300, len(x))
        loud = [n for n in range(first, last) if abs(x[n]) > THRESHOLD]
        if not loud:
            return None
        return loud[0], loud[-1]

    def pitch(start, end):
        """The median fundamental of the voiced 40 ms frames, by autocorrelation (70-400 Hz)."""
        frame = RATE // 25
        found = []
        for at in range(start, end - frame, frame):
            chunk = x[at:at + frame]
            energy = sum(v * v for v in chunk)
            if energy < frame * 1e-4:
                continue
            best, lag_at = 0.0, 0
            for lag in range(RATE // 400, RATE // 70):
                r = sum(chunk[i] * chunk[i + lag] for i in range(0, frame - lag, 2))
                if r > best:
                    best, lag_at = r, lag
            if lag_at and best > 0.3 * energy / 2:
                found.append(RATE / lag_at)
        return statistics.median(found) if found else None

    rows = {}
    order = []
    sounds = {}
    for line in open(f'{tmp}/marks'):
        module, label, before, after, end = line.rstrip('\n').split('\t')
        before, after = float(before), float(after)
        if label == 'warm':
            continue
        if label not in order:
            order.append(label)
        span = heard(before, after)
        if label.startswith('pause'):
            rows.setdefault(('pause/resume', module), []).append(end == '704-702')
            continue
        if span is None:
            text = f'silent ({end})'
        else:
            start, stop = span
            ms = (stop - start) * 1000 / RATE
            late = clock.system_ms(start) - before
            text = f'{ms:.0f} ms, from {late:.0f} ms'
            if label.startswith('pitch'):
                hz = pitch(start, stop)
                text = f'{"?" if hz is None else f"{hz:.0f}"} Hz, {ms:.0f} ms'
            sounds[(label, module)] = x[start:stop]
        rows[(label, module)] = text

    def same(a, b, module):
        one, two = sounds.get((a, module)), sounds.get((b, module))
        if one is None or two is None:
            return 'not heard'
        n = min(len(one), len(two))
        differ = sum(abs(one[i] - two[i]) for i in range(n)) / max(1, n)
        return 'the same sound' if abs(len(one) - len(two)) < RATE // 100 and differ < 0.002 else 'different'

    modules = ['espeak-ng', 'slogofon']
    width = 34
    print(f'{"scenario":<{width}}' + ''.join(f'{m:<30}' for m in modules))
    for label in order:
        if label.startswith('pause'):
            continue
        print(f'{label:<{width}}' + ''.join(f'{rows.get((label, m), "-"):<30}' for m in modules))
    print(f'{"char ь against ъ":<{width}}' + ''.join(f'{same("char " + repr("ь"), "char " + repr("ъ"), m):<30}'
                                                     for m in modules))
    cycles = {m: rows.get(('pause/resume', m), []) for m in modules}
    print(f'{"pause and resume (704, then 702)":<{width}}' +
          ''.join(f'{f"{sum(c)} of {len(c)}":<30}' for c in cycles.values()))


if __name__ == '__main__':
    if sys.argv[1] == 'drive':
        drive(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif sys.argv[1] == 'stop':
        stop_times(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        figures(sys.argv[2])
