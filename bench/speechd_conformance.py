"""The side-by-side table of bench/speechd_conformance: each scenario said
through a speech-dispatcher to espeak-ng's module and to ours, on one SSIP
connection that waits for each message's end, the sound recorded from a
null sink's monitor; then the figures from the recording.

Usage: speechd_conformance.py drive SOCKET MARKS MODULE...
       speechd_conformance.py stop TIMES NAME BINARY CONFIG...   (straight to each module, by turns)
       speechd_conformance.py figures TMP
       speechd_conformance.py stopfigures TMP NAME...
"""
import os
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

    def mark(module, label, before, end, told):
        """Writes a message's mark with its times, and says how it ended."""
        after = time.monotonic_ns() / 1e6
        marks.write(f'{module}\t{label}\t{before}\t{after}\t{end}\n')
        marks.flush()
        print(f'  {module} {label}: {told(after - before)}', file=sys.stderr, flush=True)
        time.sleep(0.3)

    def said(module, label, *command, data=None):
        """Sends one message and waits for its end; a mark with the times."""
        before = time.monotonic_ns() / 1e6
        ssip.send(*command)
        if data is not None:
            ssip.send(data, '.')
        end = ssip.event({'702', '703'}, 20)
        mark(module, label, before, end, lambda took: f'{end} after {took:.0f} ms')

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
            mark(module, f'pause {cycle}', before, f'{paused}-{ended}', lambda _: f'{paused}, then {ended}')
    ssip.send('QUIT')


STOP_RUNS = int(os.environ.get('SPEECHD_CONFORMANCE_RUNS', '5'))
# Where a STOP's silence is looked for: short of the next message.
SILENCE_WINDOW_MS = 450
LONGEST = 8 << 20  # the longest message the module takes


def filled(part, size=LONGEST, numbered=False):
    """<speak>, `part` over and over (each with its number when `numbered`) to `size` bytes, </speak>."""
    pieces, length, n = [b'<speak>'], 7 + 8, 0
    while True:
        piece = (part % n if numbered else part).encode()
        if length + len(piece) > size:
            break
        pieces.append(piece)
        length += len(piece)
        n += 1
    pieces.append(b'</speak>')
    return b''.join(pieces)


def stop_messages():
    """The messages whose STOP is timed, by their names: the longest of each kind a module takes."""
    return [
        ("2 MiB of '&'", b'<speak>' + b'&' * (2 << 20) + b'</speak>'),
        ("4 MiB of '&'", b'<speak>' + b'&' * (4 << 20) + b'</speak>'),
        ("8 MiB of '&amp;'", filled('&amp;')),
        ('8 MiB of marks', filled('<mark name="m%d"/>да ', numbered=True)),
        ('2 MiB of SSML', filled('<p><s>Привет, &quot;мир&quot; &amp; всё.</s><break time="100ms"/>'
                                 '<mark name="x%d"/>Ещё <emphasis>раз</emphasis>.</p>', 2 << 20, numbered=True)),
        ('8 MiB of plain text', filled('Съешь же ещё этих мягких французских булок, да выпей чаю. ')),
    ]


class Module:
    """A module started straight, its replies and events read with a deadline."""

    def __init__(self, binary, config):
        self.process = subprocess.Popen([binary, config], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.pending = b''

    def send(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def until(self, prefixes, seconds=15):
        """The first line that starts with one of `prefixes`, and when it came; ('', None) if none in time."""
        deadline = time.monotonic() + seconds
        out = self.process.stdout.fileno()
        while True:
            while b'\n' in self.pending:
                got, self.pending = self.pending.split(b'\n', 1)
                text = got.decode(errors='replace')
                if text.startswith(prefixes):
                    return text, time.monotonic()
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([out], [], [], left)[0]:
                return '', None
            data = os.read(out, 1 << 16)
            if not data:
                return '', None
            self.pending += data

    def quit(self):
        try:
            self.send(b'QUIT\n')
            self.process.wait(10)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            self.process.kill()


def started(name, binary, config):
    """A module straight, initialised and told to play as it can."""
    module = Module(binary, config)
    module.send(b'INIT\n')
    module.until(('299 ', '399 '))
    if 'espeak' in name:
        # It plays only through the server's audio, sent back in its events, and needs a language.
        module.send(b'AUDIO\naudio_output_method=server\n.\n')
        module.until(('203', '300 ', '303'))
        module.send(b'SET\nlanguage=ru\nsynthesis_voice=NULL\n.\n')
        module.until(('203 OK SETTINGS', '303', '300 '))
    else:
        module.send(b'AUDIO\naudio_output_method=pulse\naudio_pulse_device=default\naudio_pulse_min_length=10\n.\n')
        module.until(('203', '300 ', '303'))
    return module


def stop_run(module, message, mode):
    """One message and its STOP: when it was sent, stopped, begun (701) and told stopped, and its event."""
    module.send(b'SPEAK\n')
    if not module.until(('202', '301'))[0].startswith('202'):
        return None
    module.send(message + b'\n.\n')
    sent = time.monotonic()
    begun = None
    if mode == 'once heard':
        _, begun = module.until(('701',))
        if begun is None:
            return None
        time.sleep(0.4)
    stopped = time.monotonic()
    module.send(b'STOP\n')
    event, ended = module.until(('703', '702', '301'))
    return sent, stopped, begun, ended, event


def stop_times(out_path, modules):
    """Each of stop_messages() STOP_RUNS times, straight to each module, with a STOP at once after it and
    with a STOP 0.4 s after it is heard (701); the times of each run to `out_path`. The modules take
    turns, run by run, so that the machine's load weighs on each alike."""
    running = {name: started(name, binary, config) for name, binary, config in modules}
    out = open(out_path, 'a')
    for label, message in stop_messages():
        for mode in ('at once', 'once heard'):
            for _ in range(STOP_RUNS):
                for name, module in running.items():
                    got = stop_run(module, message, mode)
                    if got is None:
                        print(f'  {name} {label}, STOP {mode}: not spoken', file=sys.stderr, flush=True)
                        continue
                    sent, stopped, begun, ended, event = got
                    out.write(f'{name}\t{label}\t{mode}\t{sent * 1000}\t{stopped * 1000}\t'
                              f'{"" if begun is None else begun * 1000}\t{"" if ended is None else ended * 1000}\t'
                              f'{event}\n')
                    out.flush()
                    print(f'  {name} {label}, STOP {mode}: {event or "nothing"}', file=sys.stderr, flush=True)
                    time.sleep(0.5)
    for module in running.values():
        module.quit()


def stop_figures(tmp, modules):
    """The medians of each message's runs: STOP to its event, STOP to silence and the message to its
    first sound, from the times stop_times() wrote and the recording."""
    # As recorded: the whole run, held as floats, would take gigabytes.
    x = capture.pcm16(open(f'{tmp}/rec.pcm', 'rb').read())
    loudest_quiet = THRESHOLD * 32768
    clock = capture.MixingClock(f'{tmp}/rec.times', RATE)

    recorded_until = clock.system_ms(len(x) - 1)

    def last_sound(after_ms):
        """ms from `after_ms` to the last loud sample before the next message (sent 0.5 s after the
        STOP's event at the soonest); 0 when none is loud, none past the recording."""
        if after_ms + SILENCE_WINDOW_MS > recorded_until:
            return None
        first, last = clock.sample_at(after_ms, len(x)), clock.sample_at(after_ms + SILENCE_WINDOW_MS, len(x))
        loud = [n for n in range(first, last) if abs(x[n]) > loudest_quiet]
        return max(0.0, clock.system_ms(loud[-1]) - after_ms) if loud else 0.0

    def first_sound(after_ms):
        if after_ms + 5000 > recorded_until:
            return None
        first, last = clock.sample_at(after_ms, len(x)), clock.sample_at(after_ms + 5000, len(x))
        loud = next((n for n in range(first, last) if abs(x[n]) > loudest_quiet), None)
        return None if loud is None else clock.system_ms(loud) - after_ms

    runs = {}
    for line in open(f'{tmp}/stops'):
        name, label, mode, sent, stopped, begun, ended, event = line.rstrip('\n').split('\t')
        runs.setdefault((label, mode, name), []).append(
            (float(sent), float(stopped), float(begun) if begun else None, float(ended) if ended else None, event))

    def median(values, unit=' ms'):
        """The median, and the worst in brackets: the goal holds for every STOP."""
        values = [v for v in values if v is not None]
        return f'{statistics.median(values):.0f} [{max(values):.0f}]{unit}' if values else '-'

    width = 60
    print(f'{"STOP straight to the module (median [worst] of " + str(STOP_RUNS) + ")":<{width}}' +
          ''.join(f'{m:<28}' for m in modules))
    labels = [label for label, _ in stop_messages()]
    for label in labels:
        for mode in ('at once', 'once heard'):
            figures = {}
            for name in modules:
                got = runs.get((label, mode, name), [])
                answered = [e - s for _, s, _, e, _ in got if e is not None]
                told = sorted({event.split(' ')[1] if ' ' in event else 'none' for *_, event in got})
                figures[name] = {
                    'to its event': f'{median(answered)} ({"/".join(told)})' if got else '-',
                    # Its sound goes back to the server, which is not here to play it.
                    'to silence': '-' if 'espeak' in name or not got else median(
                        [last_sound(s) for _, s, _, _, _ in got]),
                }
                if mode == 'once heard':
                    figures[name]['message to first sound'] = '-' if 'espeak' in name or not got else median(
                        [first_sound(sent) for sent, *_ in got])
                    figures[name]['message to BEGIN'] = median([b - sent for sent, _, b, _, _ in got if b])
            for what in figures[modules[0]]:
                print(f'{f"{label}, STOP {mode}: {what}":<{width}}' +
                      ''.join(f'{figures[m][what]:<28}' for m in modules))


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
        stop_times(sys.argv[2], [tuple(sys.argv[n:n + 3]) for n in range(3, len(sys.argv), 3)])
    elif sys.argv[1] == 'stopfigures':
        stop_figures(sys.argv[2], sys.argv[3:])
    else:
        figures(sys.argv[2])
