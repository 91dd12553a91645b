"""The first sound of a line, and a whole run's exit after its last sound,
slogofon against espeak-ng in the same run (bench/first_sound_vs_espeak).

The null sink's monitor is read as tests/lib/first_sound.py reads it: a
sample cannot arrive before the server mixed it, which bounds from above the
time it was mixed. A sound is a sample louder than LOUD; the first sound of a
line is the first such sample mixed after the line was given, its end the
last one before the next line.

Modes (each prints one JSON object a measure to standard output):
  lines SAY SOUNDS RUNS WORD...   each WORD as a line into one running
                                  `slogofon-say`, then a new `espeak-ng -v ru
                                  WORD` per line, 1.5 s apart
  whole SAY SOUNDS RUNS WHO WORD  RUNS whole runs of `slogofon-say WORD` (WHO
                                  slogofon) or `espeak-ng -v ru WORD` (espeak):
                                  start to first sound, last sound to exit;
                                  BENCH_SETTLE=0 starts the first at once
  report FILE                     the tables of the objects in FILE
"""
import json
import os
import statistics
import subprocess
import sys
import time

from first_sound import Monitor

RATE = 48000
# About -40 dBFS: the voices' quietest onsets are well above it, the silence between below.
LOUD = 300
PAUSE = 1.5
# Longer than the output stays open after the last sound.
IDLE = 4.0


def first_loud(monitor, moment, until):
    """When the first sound mixed after `moment` (and before `until`) was mixed; None for none."""
    values = monitor.values
    begin = next((n for t, n in monitor.reads if t >= moment), len(values))
    begin = max(0, begin - RATE // 5)
    end = next((n for t, n in monitor.reads if t >= until), len(values))
    for i in range(begin, end):
        if abs(values[i]) > LOUD and monitor.mixed_at(i) >= moment:
            return monitor.mixed_at(i)
    return None


def last_loud(monitor, after, until):
    """When the last sound mixed between `after` and `until` was mixed; None for none."""
    values = monitor.values
    begin = next((n for t, n in monitor.reads if t >= after), len(values))
    end = next((n for t, n in monitor.reads if t >= until), len(values))
    for i in range(min(end, len(values)) - 1, max(0, begin - RATE // 5) - 1, -1):
        if abs(values[i]) > LOUD:
            at = monitor.mixed_at(i + 1)
            return at if at >= after else None
    return None


def emit(**figure):
    print(json.dumps(figure, ensure_ascii=False), flush=True)


def env():
    return dict(os.environ, SDL_AUDIODRIVER='pulseaudio')


def lines(say, sounds, runs, words):
    monitor = Monitor()
    time.sleep(2.5)  # a fresh null sink renders 2 s ahead until it hears of the monitor's latency
    program = subprocess.Popen([say, '--sounds', sounds], stdin=subprocess.PIPE, env=env())
    moments = []

    def line(word):
        moment = time.monotonic()
        program.stdin.write(f'{word}\n'.encode())
        program.stdin.flush()
        return moment

    line(words[0])  # the stream opens
    time.sleep(3.0)
    for _ in range(runs):
        for word in words:
            moments.append(('slogofon', word, line(word)))
            time.sleep(PAUSE)
    # Lines far apart, as key presses may be: the output has closed between them.
    for _ in range(max(1, runs // 2)):
        for word in words:
            time.sleep(IDLE)
            moments.append(('slogofon idle', word, line(word)))
            time.sleep(PAUSE)
    program.stdin.close()
    program.wait(10)
    time.sleep(PAUSE)
    for _ in range(runs):
        for word in words:
            moment = time.monotonic()
            subprocess.run(['espeak-ng', '-v', 'ru', word], env=env(), check=True)
            moments.append(('espeak', word, moment))
            time.sleep(PAUSE)
    time.sleep(0.3)
    monitor.stop()
    for who, word, moment in moments:
        heard = first_loud(monitor, moment, moment + PAUSE)
        emit(kind='line', who=who, word=word, server=os.environ.get('BENCH_SERVER', '?'),
             first=None if heard is None else (heard - moment) * 1000)


def whole(say, sounds, runs, who, word):
    monitor = Monitor()
    # At once (0): the null sink still renders 2 s ahead, as a fresh one does
    # before it hears of a client's latency.
    settle = float(os.environ.get('BENCH_SETTLE', '2.5'))
    time.sleep(settle)
    command = [say, '--sounds', sounds, word] if who == 'slogofon' else ['espeak-ng', '-v', 'ru', word]
    spans = []
    for _ in range(runs):
        start = time.monotonic()
        subprocess.run(command, env=env(), check=True)
        spans.append((start, time.monotonic()))
        time.sleep(PAUSE)
    time.sleep(0.3)
    monitor.stop()
    for run, (start, end) in enumerate(spans):
        heard = first_loud(monitor, start, end + PAUSE)
        last = last_loud(monitor, start, end + PAUSE)
        emit(kind='whole', who=who, word=word, server=os.environ.get('BENCH_SERVER', '?'),
             run='at once' if run == 0 and settle == 0 else 'first' if run == 0 else 'later',
             first=None if heard is None else (heard - start) * 1000,
             exit_after=None if last is None else (end - last) * 1000, took=(end - start) * 1000)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def shown(values):
    known = [v for v in values if v is not None]
    if not known:
        return 'never heard'
    unheard = len(values) - len(known)
    return (f'{statistics.median(known):.1f} ({min(known):.1f}-{max(known):.1f}, n={len(known)})'
            + (f', {unheard} unheard' if unheard else ''))


def report(path):
    figures = [json.loads(line) for line in open(path, encoding='utf-8') if line.startswith('{')]
    print('A line to its first sound (ms; median (least-most)): a line into a running slogofon-say,')
    print('a new espeak-ng -v ru per line')
    print(f'  {"server":10} {"word":18} {"slogofon":28} {"espeak-ng":28} ratio')
    for server in sorted({f.get('server', '?') for f in figures if f['kind'] == 'line'}):
        for word in dict.fromkeys(f['word'] for f in figures if f['kind'] == 'line'):
            got = {who: [f['first'] for f in figures if f['kind'] == 'line' and f['who'] == who
                         and f['word'] == word and f.get('server', '?') == server]
                   for who in ('slogofon', 'slogofon idle', 'espeak')}
            for ours_who, shown_word in (('slogofon', word), ('slogofon idle', f'{word}, after {IDLE:.0f} s idle')):
                ours, theirs = median(got[ours_who]), median(got['espeak'])
                ratio = f'{ours / theirs:.1f}x' if ours is not None and theirs else '-'
                print(f'  {server:10} {shown_word:18} {shown(got[ours_who]):28} {shown(got["espeak"]):28} {ratio}')
    print('A whole run (`slogofon-say WORD`, `espeak-ng -v ru WORD`) on a fresh server and after (ms):')
    print(f'  {"server":10} {"who":9} {"run":7} {"start to first sound":28} {"last sound to exit":28} '
          'start to exit')
    for server in sorted({f['server'] for f in figures if f['kind'] == 'whole'}):
        for who in ('slogofon', 'espeak'):
            for run in ('at once', 'first', 'later'):
                got = [f for f in figures if f['kind'] == 'whole' and f['server'] == server
                       and f['who'] == who and f['run'] == run]
                if got:
                    print(f'  {server:10} {who:9} {run:7} '
                          f'{shown([f["first"] for f in got]):28} {shown([f["exit_after"] for f in got]):28} '
                          f'{median([f["took"] for f in got]):.0f}')
    print('goals: a line\'s first sound within 2x of espeak-ng\'s; a whole run out within 150 ms of its last sound')


def main(argv):
    mode = argv[1] if len(argv) > 1 else ''
    if mode == 'lines' and len(argv) >= 6:
        return lines(argv[2], argv[3], int(argv[4]), argv[5:])
    if mode == 'whole' and len(argv) == 7:
        return whole(argv[2], argv[3], int(argv[4]), argv[5], argv[6])
    if mode == 'report' and len(argv) == 3:
        return report(argv[2])
    sys.exit(__doc__)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
