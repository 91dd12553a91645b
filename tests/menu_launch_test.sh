#!/usr/bin/env bash
# Слогофон as a user starts it, heard through a sound server of the test's own:
#  menu      the installed menu entry's Exec, run in its Path, with the
#            default recordings: "привет" typed and Enter gives six codes of
#            speech, 300 ms apart, and no error box;
#  terminal  the same command started in a folder with a sounds/ of its own
#            (a tone per code of "ab"): those tones are heard, in that order.
#
# Installs from BUILD_DIR with a prefix inside the test's folder, so that the
# menu entry's Path, made at install time, names the folder installed there.
# Xvfb is the screen, PulseAudio with a null sink the sound card; the sink's
# monitor is recorded from before the program starts to after it ends, so
# that the sink has settled before the first sound (see live_sound_test.sh).
#
# Usage: tests/menu_launch_test.sh BUILD_DIR
set -u
# Titles, names and typed text are Cyrillic: the X tools and Python need a
# UTF-8 locale to pass them on unchanged, and a bare machine sets none.
export LC_ALL=C.UTF-8

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"
poll_seconds=0.05

build=$(realpath "${1:?usage: menu_launch_test.sh BUILD_DIR}")
title='^Слогофон$'
start_test
stop_on_exit app_pid rec_pid:INT pa_pid xvfb_pid
on_fail() { tail_logs 15; }

# --- the install ---
prefix=$tmp/usr
install_into "$build" "$prefix" || give_up "cmake --install"
entry=$prefix/share/applications/slogofon.desktop
# Exec without its field codes (%f, %U, ...), which a menu fills with files: none here.
read -ra command <<<"$(entry_value Exec | sed 's/ *%[fFuUdDnNickvm]//g')"
workdir=$(entry_value Path)
[ ${#command[@]} -gt 0 ] || give_up "the menu entry has an Exec"
check "the menu entry's Path ($workdir) is the installed recordings' folder" test -f "$workdir/sounds/а.wav" ||
    give_up "no recordings where Path points"
# A menu finds Exec's program on PATH: the installed one, not another.
export PATH=$prefix/bin:$PATH
check "Exec's program (${command[0]}) is the installed one" test "$(command -v "${command[0]}")" = "$prefix/bin/slogofon" ||
    give_up "Exec does not start the installed program"

# --- the X server, and the sound server ---
# The program ends with its connection to the X server.
start_xvfb || give_up "Xvfb starts"
start_pulseaudio || give_up "PulseAudio starts"
pactl set-default-sink cap || give_up "the null sink is the default"

# speak NAME FOLDER TEXT: starts the menu's command in FOLDER, types TEXT and
# Enter, records what the program plays, and ends it with Esc. Leaves
# $tmp/NAME.wav, and the windows titled Слогофон after the run in
# $tmp/NAME.windows. Whatever happens, neither the program nor the recorder
# is left running.
speak() {
    session "$@"
    local status=$?
    stop "$app_pid"
    app_pid=
    stop_recorder
    return "$status"
}
session() {
    local name=$1 folder=$2 text=$3 window
    start_recorder "$tmp/$name.wav" || return 1
    (cd "$folder" && exec env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_QPA_PLATFORMTHEME \
        -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=pulseaudio \
        "${command[@]}") >"$tmp/$name-program.log" 2>&1 &
    app_pid=$!
    wait_until 20 shown_or_ended && alive "$app_pid" && window_count_is 1 || return 1
    window=$(windows)
    # No window manager: the test gives the window the focus, as one would.
    xdo windowfocus --sync "$window" type --delay 60 "$text" || return 1
    xdo windowfocus --sync "$window" key Return || return 1
    # A run of six codes lasts 1.8 s and the last recording rings on after it;
    # an error box would be up by then.
    sleep 3
    windows >"$tmp/$name.windows"
    xdo windowfocus --sync "$window" key Escape
    wait_until 10 gone "$app_pid" || stop "$app_pid"
    wait "$app_pid" 2>/dev/null
    app_pid=
    sleep 0.3
    stop_recorder
}

# --- from the menu: the default recordings ---
if speak menu "$workdir" привет; then
    check "from the menu: no error box, one window titled Слогофон during the run" \
        test "$(wc -l <"$tmp/menu.windows")" -eq 1
    # The codes the program plays for the text, and so the recordings heard.
    codes=$("$prefix/bin/slogofon-say" --codes привет)
    echo "  codes of привет: $codes"
    python3 - "$tmp/menu.wav" "$workdir/sounds" "$codes" <<'EOF' || failed=$((failed + 1))
import array
import math
import sys
import wave

SLOT_MS = 300
CUT_MS = 600     # a player is reused two codes after it started
FRAME_MS = 10


def load(path):
    with wave.open(path, 'rb') as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        assert width == 2, f'{path}: not 16-bit'
        data = array.array('h', w.readframes(w.getnframes()))
    if sys.byteorder != 'little':
        data.byteswap()
    mono = [sum(data[i:i + channels]) / channels / 32768 for i in range(0, len(data), channels)]
    return rate, mono


def frames(x, rate):
    """RMS of every 10 ms frame."""
    n = rate * FRAME_MS // 1000
    return [math.sqrt(sum(v * v for v in x[i:i + n]) / n) for i in range(0, len(x) - n + 1, n)]


def db(v):
    return 20 * math.log10(max(v, 1e-9))


recording, folder, codes = sys.argv[1], sys.argv[2], list(sys.argv[3])
rate, x = load(recording)
heard = frames(x, rate)

# What the program should play: code k from k*300 ms, cut at 600 ms, at the
# level of its file; made here from the same recordings, on a 10 ms grid.
expected = [0.0] * ((len(codes) * SLOT_MS + CUT_MS) // FRAME_MS)
power = [0.0] * len(expected)
for k, code in enumerate(codes):
    r, y = load(f'{folder}/{code}.wav')
    y = y[:r * CUT_MS // 1000]
    for j, v in enumerate(frames(y, r)):
        power[k * SLOT_MS // FRAME_MS + j] += v * v  # two players: powers add
expected = [math.sqrt(p) for p in power]

passed = failed = 0


def check(ok, what, detail=''):
    global passed, failed
    print(('PASS: ' if ok else 'FAIL: ') + what + (f' ({detail})' if detail else ''))
    passed, failed = passed + ok, failed + (not ok)
    return ok


SOUND = 10 ** (-50 / 20)  # well above the null sink's silence (0), far below speech
first_heard = next((i for i, v in enumerate(heard) if v > SOUND), None)
first_expected = next(i for i, v in enumerate(expected) if v > SOUND)
print(f'recording: {len(x) / rate:.2f} s')
if not check(first_heard is not None, 'from the menu: the run is heard'):
    sys.exit(1)
# The first sound of "п" sits at the end of its file: align on it.
start = first_heard - first_expected
slots = []
for k in range(len(codes)):
    a, b = start + k * SLOT_MS // FRAME_MS, start + (k + 1) * SLOT_MS // FRAME_MS
    got = math.sqrt(sum(v * v for v in heard[max(a, 0):b]) / (b - a))
    want = math.sqrt(sum(v * v for v in expected[k * SLOT_MS // FRAME_MS:(k + 1) * SLOT_MS // FRAME_MS]) / (b - a))
    slots.append((got, want))
print('  slot RMS heard/expected, dBFS: ' + '  '.join(f'{codes[k]} {db(g):.1f}/{db(w):.1f}' for k, (g, w) in enumerate(slots)))
loud = sum(g > SOUND * 3 for g, _ in slots)
check(loud >= len(codes) - 1, f'from the menu: sound in at least {len(codes) - 1} of the {len(codes)} 300 ms slots', f'{loud}')
off = [db(g) - db(w) for g, w in slots]
check(max(map(abs, off)) <= 6, 'from the menu: each slot is as loud as the default recordings of "привет" make it, within 6 dB',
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
check(corr >= 0.8, 'from the menu: the loudness heard follows that of the recordings, frame by frame', f'correlation {corr:.2f}')
print(f'{passed} passed, {failed} failed (sound)')
sys.exit(1 if failed else 0)
EOF
else
    check "from the menu: the program starts, takes the text and ends with Esc" false
fi

# --- from a terminal, in a folder with recordings of its own ---
mkdir -p "$tmp/mine/sounds"
tones=(a:500 b:1300)
for tone in "${tones[@]}"; do
    sox -n -r 48000 -c 1 -b 16 "$tmp/mine/sounds/${tone%%:*}.wav" synth 0.25 sine "${tone##*:}" vol 0.3 ||
        give_up "sox makes the tones"
done
if speak terminal "$tmp/mine" ab; then
    check "from a terminal: no error box" test "$(wc -l <"$tmp/terminal.windows")" -eq 1
    python3 - "$tmp/terminal.wav" "${tones[@]}" <<'EOF' || failed=$((failed + 1))
import array
import math
import sys
import wave

with wave.open(sys.argv[1], 'rb') as w:
    rate = w.getframerate()
    x = array.array('h', w.readframes(w.getnframes()))
if sys.byteorder != 'little':
    x.byteswap()
x = [v / 32768 for v in x]
tones = [(t.split(':')[0], float(t.split(':')[1])) for t in sys.argv[2:]]

WINDOW = rate // 50  # 20 ms: a whole number of periods of every tone


def amplitude(seg, freq):
    w = 2 * math.pi * freq / rate
    re = sum(v * math.cos(w * i) for i, v in enumerate(seg))
    im = sum(v * math.sin(w * i) for i, v in enumerate(seg))
    return 2 * math.hypot(re, im) / len(seg)


passed = failed = 0


def check(ok, what, detail=''):
    global passed, failed
    print(('PASS: ' if ok else 'FAIL: ') + what + (f' ({detail})' if detail else ''))
    passed, failed = passed + ok, failed + (not ok)
    return ok


# For every 20 ms window with sound: which tone it is, if it is a tone. The
# output may drop out for a few ms under load; such a window is less pure,
# yet far more so than speech, which has no steady sine in it.
seen = []
for n in range(0, len(x) - WINDOW, WINDOW):
    seg = x[n:n + WINDOW]
    rms = math.sqrt(sum(v * v for v in seg) / WINDOW)
    if rms < 0.01:
        continue
    amps = {code: amplitude(seg, f) for code, f in tones}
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
check(order == [c for c, _ in tones], 'from a terminal: the tones of the folder\'s own sounds/ are heard, a then b', ' '.join(order))
unknown = sum(c == '?' for _, c in seen)
check(seen and unknown <= len(seen) // 4, 'from a terminal: nothing but those tones is heard (no default recording)',
      f'{unknown} of {len(seen)} windows with sound are no tone')
if order == ['a', 'b']:
    a_at = next(a for a, c in seen if c == 'a')
    b_at = next(a for a, c in seen if c == 'b')
    check(abs(b_at - a_at - 300) <= 40, 'from a terminal: b starts one slot (300 ms) after a', f'{b_at - a_at:.0f} ms')
print(f'{passed} passed, {failed} failed (sound)')
sys.exit(1 if failed else 0)
EOF
else
    check "from a terminal: the program starts, takes the text and ends with Esc" false
fi

finish "(sessions; sound checks above)"
