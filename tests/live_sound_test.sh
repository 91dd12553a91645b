#!/usr/bin/env bash
# What a run sounds like through the real players and a real sound server:
# a PulseAudio of the test's own plays into a null sink, whose monitor is
# recorded, and the recording is analysed. Every recording is a sine tone of
# its own frequency, 700 ms long and starting at full strength, so that its
# onset and its end can be found to a fraction of a millisecond, and a tone
# cut short by the reuse of its player (after 600 ms) can be told from one
# that plays to its end.
#
# Two runs, each in a program of its own as the user would start it:
#  A  six codes, started right after the sound server comes up (the first
#     sounds of a first run must not be lost), and played to the end;
#  B  five codes, with "Стоп" pressed 1050 ms after "Сказать".
#
# A null sink mixes ahead of the clock by the latency its clients ask for,
# and by 2 s while none asks for less. Whenever it starts (loaded, or resumed
# from suspend) it mixes those 2 s at once and then takes no sound until the
# clock has caught up, so a program that connects meanwhile hears nothing of
# what it plays for up to 2 s. The recorder asks for 10 ms and stays on the
# monitor for the whole test: this happens once, right before run A, where
# the program must cope with it (it waits at start-up until its output
# flows; without that wait the first three codes are lost).
#
# The players' stream is short (256 frames) and underruns now and then, more
# so on a busy machine: the output has gaps of about 1.3 ms, and what follows
# a gap comes that much later or is dropped. Gaps are listed and bridged.
# The null sink's clock runs some 0.1 % fast: under 1 ms over these runs.
#
# Usage: tests/live_sound_test.sh LIVE_RUN
set -u

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"
poll_seconds=0.05

driver=$(realpath "${1:?usage: live_sound_test.sh LIVE_RUN}")
start_test
stop_on_exit rec_pid:INT pa_pid
on_fail() { tail_logs 20; }

# --- the sound server: private, with one null sink and nothing else ---
mkdir "$tmp/run" "$tmp/run/sounds"
start_pulseaudio || give_up "PulseAudio did not start"
pactl set-default-sink cap || give_up "no null sink"

# --- the recordings: code k of a run is a tone of its own frequency ---
codes_a=(б в г д з к)
codes_b=(л м н п р)
freqs_a=(1000 2000 3000 4000 5000 6000)
freqs_b=(7000 8000 9000 10000 11000)
make_tones() {
    local -n codes=$1 freqs=$2
    local i
    for i in "${!codes[@]}"; do
        sox -n -r 48000 -c 1 -b 16 "$tmp/run/sounds/${codes[i]}.wav" synth 0.7 sine "${freqs[i]}" vol 0.3 ||
            return 1
    done
}
make_tones codes_a freqs_a && make_tones codes_b freqs_b || give_up "sox could not make the tones"

# --- the recorder, on the monitor from before the first run to after the last ---
start_recorder "$tmp/out.wav" || give_up "parecord did not start recording"

run() {
    local name=$1
    shift
    (cd "$tmp/run" && SDL_AUDIODRIVER=pulseaudio QT_QPA_PLATFORM=offscreen "$driver" "$@") \
        >"$tmp/$name.out" 2>"$tmp/$name.log"
    echo "$?" >"$tmp/$name.status"
}
text_a=$(printf %s "${codes_a[@]}")
text_b=$(printf %s "${codes_b[@]}")
run a "$text_a" --linger 900
run b "$text_b" --stop-after 1050 --linger 700
sleep 0.3
stop_recorder

python3 - "$tmp" "$text_a" "$text_b" "${freqs_a[*]}" "${freqs_b[*]}" <<'EOF'
import array
import itertools
import math
import operator
import statistics
import sys

tmp, text_a, text_b = sys.argv[1:4]
freqs_a = [float(f) for f in sys.argv[4].split()]
freqs_b = [float(f) for f in sys.argv[5].split()]

GRID_MS = 300.0     # one code per tick
TOLERANCE_MS = 10.0
STOP_TOLERANCE_MS = 20.0
CUT_MS = 600.0      # a player is reused two ticks after it started
TONE_MS = 700.0     # the length of every recording
WINDOW = 96         # 2 ms at 48 kHz; every tone has a whole number of periods in it

passed = failed = 0


def check(ok, what, detail=''):
    global passed, failed
    print(('PASS: ' if ok else 'FAIL: ') + what + (f' ({detail})' if detail else ''))
    if ok:
        passed += 1
    else:
        failed += 1
    return ok


def load_wav(path):
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:4] == b'RIFF' and data[8:12] == b'WAVE', 'not a WAV file'
    pos, rate, samples = 12, None, None
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], 'little')
        body = data[pos + 8:pos + 8 + size]
        if kind == b'fmt ':
            channels = int.from_bytes(body[2:4], 'little')
            rate = int.from_bytes(body[4:8], 'little')
            assert channels == 1 and int.from_bytes(body[14:16], 'little') == 16, 'not 16-bit mono'
        elif kind == b'data':
            body = body[:len(body) // 2 * 2]
            samples = array.array('h')
            samples.frombytes(body)
            if sys.byteorder != 'little':
                samples.byteswap()
            break
        pos += 8 + size + (size & 1)
    assert rate and samples is not None, 'no sound in the WAV file'
    return rate, [v / 32768.0 for v in samples]


def amplitude(x, rate, freq):
    """Amplitude of `freq` over the WINDOW samples ending at each sample."""
    w = 2 * math.pi * freq / rate
    period = [(math.cos(w * i), math.sin(w * i)) for i in range(WINDOW)]
    cos = list(itertools.accumulate(map(operator.mul, x, itertools.cycle(p[0] for p in period)), initial=0.0))
    sin = list(itertools.accumulate(map(operator.mul, x, itertools.cycle(p[1] for p in period)), initial=0.0))
    re = map(operator.sub, cos[WINDOW:], cos[:-WINDOW])
    im = map(operator.sub, sin[WINDOW:], sin[:-WINDOW])
    scale = 2.0 / WINDOW
    return [0.0] * (WINDOW - 1) + [scale * v for v in map(math.hypot, re, im)]


def sounding(a, rate, gap_ms=15.0, least_ms=20.0):
    """The stretches (start ms, end ms) where the tone sounds. Its level is
    taken from the recording; it crosses half of it WINDOW/2 samples after
    its true start or end. It ends only once it falls below a quarter, since
    a tone starting as another is cut makes the level waver about half for a
    few samples. Gaps shorter than gap_ms are bridged; stretches shorter than
    least_ms are leakage of other tones."""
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
                edges.append(n + 1 - WINDOW / 2)
        elif v < half:
            if below_half is None:
                below_half = n
            if v < quarter:
                on = False
                edges.append(below_half + 1 - WINDOW / 2)
        else:
            below_half = None
    if on:
        edges.append(len(a))
    stretches = []
    for start, end in zip(edges[::2], edges[1::2]):
        if stretches and start - stretches[-1][1] < rate * gap_ms / 1000:
            stretches[-1][1] = end
        else:
            stretches.append([start, end])
    return [(s * 1000 / rate, e * 1000 / rate) for s, e in stretches if e - s >= rate * least_ms / 1000]


def dropouts(samples, rate, least=8, most_ms=15.0):
    """(start ms, length ms) of the short gaps in the output: runs of exact
    zeros amid sound, which no mix of these tones has. The players' stream
    underran there; what it played after a gap comes that much later."""
    found, n, end = [], 0, len(samples)
    while n < end:
        if samples[n] != 0:
            n += 1
            continue
        m = n
        while m < end and samples[m] == 0:
            m += 1
        if least <= m - n < rate * most_ms / 1000 and n >= 200 and m + 200 <= end and \
                max(map(abs, samples[n - 200:n])) > 0.1 and max(map(abs, samples[m:m + 200])) > 0.1:
            found.append((n * 1000 / rate, (m - n) * 1000 / rate))
        n = m
    return found


def silent_from(x, rate, from_ms, to_ms, step_ms=1.0):
    """The first time from which the recording is silent up to to_ms."""
    step = int(rate * step_ms / 1000)
    first = int(rate * from_ms / 1000)
    last = min(len(x), int(rate * to_ms / 1000))
    silent_since = None
    for n in range(first, last, step):
        loud = max(map(abs, x[n:n + step]), default=0.0) > 0.01
        if loud:
            silent_since = None
        elif silent_since is None:
            silent_since = n
    return None if silent_since is None else silent_since * 1000 / rate


def driver_output(name):
    out = {'ticks': []}
    with open(f'{tmp}/{name}.out', encoding='utf-8') as f:
        for line in f:
            key, _, value = line.rstrip('\n').partition(' ')
            if key == 'tick':
                out['ticks'].append(float(value.split()[1]))
            elif key in ('open', 'stop', 'end', 'clock'):
                out[key] = float(value)
            elif key == 'codes':
                out['codes'] = value
            elif key == 'error':
                out.setdefault('errors', []).append(value)
    with open(f'{tmp}/{name}.status') as f:
        out['status'] = int(f.read())
    return out


def fmt(values):
    return ' '.join(f'{v:.1f}' for v in values)


rate, x = load_wav(f'{tmp}/out.wav')
print(f'recording: {len(x) / rate:.2f} s at {rate} Hz')
tones = {f: sounding(amplitude(x, rate, f), rate) for f in freqs_a + freqs_b}
gaps = dropouts(x, rate)
if gaps:
    print('  note: gaps in the output at ' + ', '.join(f'{t:.0f} ms ({d:.1f} ms long)' for t, d in gaps))


def heard_ms(start, end):
    """How long a stretch really sounded: its span less the gaps in it."""
    return end - start - sum(d for t, d in gaps if start <= t < end)


# --- run A: started right after the server, played to the end ---
a = driver_output('a')
print(f'run A: opening the output took {a.get("open", float("nan")):.0f} ms; ticks at {fmt(a["ticks"])} ms')
check(a['status'] == 0 and 'errors' not in a, 'run A: the driver ran and ended by itself',
      f'status {a["status"]}, errors {a.get("errors", [])}')
check(a.get('codes') == text_a and len(a['ticks']) == len(text_a),
      'run A: one tick per code', f'codes {a.get("codes")!r}, {len(a["ticks"])} ticks')
heard = [tones[f] for f in freqs_a]
check(len(heard[0]) == 1, 'run A: the first code of the first run is heard', f'{len(heard[0])} time(s)')
check(all(len(h) == 1 for h in heard), 'run A: every code is heard exactly once',
      'times heard: ' + ' '.join(str(len(h)) for h in heard))
if all(len(h) == 1 for h in heard):
    onsets = [h[0][0] for h in heard]
    ends = [h[0][1] for h in heard]
    offsets = [on - onsets[0] - GRID_MS * k for k, on in enumerate(onsets)]
    print(f'  onsets {fmt(onsets)} ms in the recording; off the grid by {fmt(offsets)} ms')
    print(f'  onset minus tick, less that of the first: '
          f'{fmt((on - onsets[0]) - (t - a["ticks"][0]) for on, t in zip(onsets, a["ticks"]))} ms')
    check(max(map(abs, offsets)) <= TOLERANCE_MS, f'run A: code k starts k*300 ms after the first, within {TOLERANCE_MS:.0f} ms',
          f'worst {max(offsets, key=abs):+.1f} ms')
    # A cut comes at its tick, whatever the gaps before it. A recording that
    # plays to its end ends late by the gaps in it (or, where the server
    # dropped what came too late, a little early): it is not cut, and it
    # sounds no longer than its length.
    spans = [e - s for s, e in zip(onsets, ends)]
    sounded = [heard_ms(s, e) for s, e in zip(onsets, ends)]
    print(f'  from onset to end {fmt(spans)} ms; less the gaps {fmt(sounded)} ms')
    check(all(abs(v - CUT_MS) <= TOLERANCE_MS for v in spans[:-2]),
          'run A: a recording is cut 600 ms after it started, when its player is reused', fmt(spans[:-2]))
    check(all(v >= TONE_MS - TOLERANCE_MS for v in spans[-2:]) and
          all(v <= TONE_MS + TOLERANCE_MS for v in sounded[-2:]),
          'run A: the last two recordings play to their end (700 ms)',
          f'onset to end {fmt(spans[-2:])}, less the gaps {fmt(sounded[-2:])}')

# --- run B: "Стоп" during the third code ---
b = driver_output('b')
print(f'run B: opening the output took {b.get("open", float("nan")):.0f} ms; ticks at {fmt(b["ticks"])} ms, '
      f'stop at {b.get("stop", float("nan")):.1f} ms')
check(b['status'] == 0 and 'errors' not in b and 'stop' in b, 'run B: the driver ran and pressed Стоп',
      f'status {b["status"]}, errors {b.get("errors", [])}')
check(len(b['ticks']) == 3, 'run B: no tick after Стоп', f'{len(b["ticks"])} ticks')
heard = [tones[f] for f in freqs_b]
check([len(h) for h in heard] == [1, 1, 1, 0, 0], 'run B: the codes before Стоп are heard, once, and none after',
      'times heard: ' + ' '.join(str(len(h)) for h in heard))
if [len(h) for h in heard[:3]] == [1, 1, 1] and 'stop' in b and b['ticks']:
    # The recording's clock, from the first onset: the output answers the
    # press of Стоп as late as it answers a tick.
    stop_at = heard[0][0][0] + b['stop'] - b['ticks'][0]
    ends = [h[0][1] for h in heard[:3]]
    print(f'  Стоп is at {stop_at:.1f} ms in the recording; the codes end at {fmt(ends)} ms')
    check(abs(ends[0] - heard[0][0][0] - CUT_MS) <= TOLERANCE_MS, 'run B: the first code is cut when its player is reused',
          f'{ends[0] - heard[0][0][0]:.1f} ms long')
    check(all(abs(e - stop_at) <= STOP_TOLERANCE_MS for e in ends[1:]),
          f'run B: Стоп silences both players at once, within {STOP_TOLERANCE_MS:.0f} ms',
          'ends ' + ' '.join(f'{e - stop_at:+.1f}' for e in ends[1:]) + ' ms from Стоп')
    quiet = silent_from(x, rate, stop_at - 50, len(x) * 1000 / rate)
    check(quiet is not None and quiet - stop_at <= STOP_TOLERANCE_MS,
          'run B: after Стоп the output is silent to the end of the recording',
          'never silent' if quiet is None else f'silent from {quiet - stop_at:+.1f} ms')

print(f'{passed} passed, {failed} failed')
sys.exit(0 if failed == 0 and passed > 0 else 1)
EOF
status=$?
if [ "$status" -ne 0 ]; then
    for log in a.log b.log parecord.log; do
        [ -s "$tmp/$log" ] && sed "s|^|  $log: |" "$tmp/$log"
    done
fi
exit "$status"
