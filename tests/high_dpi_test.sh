#!/usr/bin/env bash
# The window at 96 dpi and at 192 dpi (QT_SCALE_FACTOR=2), each on an Xvfb of
# its own: at 192 dpi it keeps its layout, doubled. Its size comes from the
# X server; where its controls lie, and how big its writing is, from what
# the server shows (the screen file that Xvfb -fbdir keeps, read here).
#
# With SLOGOFON_SCREENSHOTS=FOLDER, the window at both scales is saved there
# as window-1x.png and window-2x.png, to be looked at.
#
# Usage: tests/high_dpi_test.sh PROGRAM
set -u
# Titles, names and typed text are Cyrillic: the X tools and Python need a
# UTF-8 locale to pass them on unchanged, and a bare machine sets none.
export LC_ALL=C.UTF-8

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

program=$(realpath "${1:?usage: high_dpi_test.sh PROGRAM}")
title='^Слогофон$'
start_test
stop_on_exit app_pid xvfb_pid
on_fail() { tail_logs 10; }

cat >"$tmp/pixels.py" <<'EOF'
"""The window's pixels, from Xvfb's screen file (XWD), and what lies in them."""
import struct
import sys
import time
import zlib


def read_screen(path):
    with open(path, 'rb') as f:
        data = f.read()
    head = struct.unpack('>25I', data[:100])
    size, version, form, width, height = head[0], head[1], head[2], head[4], head[5]
    order, bpp, line, colours = head[7], head[11], head[12], head[19]
    if version != 7 or form != 2 or bpp != 32 or order != 0:
        raise ValueError(f'unexpected screen file layout: {head}')
    return width, height, line, data[size + colours * 12:]


def crop(screen, x, y, w, h):
    """Rows of (r, g, b) of the rectangle."""
    _, _, line, pixels = screen
    rows = []
    for r in range(y, y + h):
        row = pixels[r * line + x * 4:r * line + (x + w) * 4]
        rows.append([(row[i + 2], row[i + 1], row[i]) for i in range(0, len(row), 4)])
    return rows


def save_ppm(rows, path):
    with open(path, 'wb') as f:
        f.write(b'P6 %d %d 255\n' % (len(rows[0]), len(rows)))
        f.write(bytes(c for row in rows for p in row for c in p))


def load_ppm(path):
    with open(path, 'rb') as f:
        magic, w, h, _ = f.readline().split()
        data = f.read()
    w, h = int(w), int(h)
    return [[tuple(data[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


def save_png(rows, path):
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def dark(p):
    """Frame lines and writing: clearly darker than the grey face of the window."""
    return max(p) <= 200


def frames(rows):
    """The rectangles (left, top, right, bottom; inclusive) of the frames drawn
    in rows: long straight dark lines above and below, with dark sides."""
    h, w = len(rows), len(rows[0])
    spans = {}
    for r, row in enumerate(rows):
        c = 0
        while c < w:
            if dark(row[c]):
                start = c
                while c < w and dark(row[c]):
                    c += 1
                if c - start >= 40:
                    spans.setdefault((start, c - 1), []).append(r)
            c += 1
    found = []
    for (x0, x1), at in spans.items():
        top, bottom = min(at), max(at)
        if bottom - top < 10:
            continue
        mid = rows[(top + bottom) // 2]
        # Out from the inside of the frame to the outer side of each border.
        left = x0 + 3
        while left > 0 and not dark(mid[left]):
            left -= 1
        while left > 0 and dark(mid[left - 1]):
            left -= 1
        right = x1 - 3
        while right < w - 1 and not dark(mid[right]):
            right += 1
        while right < w - 1 and dark(mid[right + 1]):
            right += 1
        found.append((left, top, right, bottom))
    # A border two pixels thick is two lines, and found twice: keep the outer.
    found.sort(key=lambda f: (f[2] - f[0]) + (f[3] - f[1]), reverse=True)
    outer = []
    for f in found:
        if not any(o[0] <= f[0] and o[1] <= f[1] and f[2] <= o[2] and f[3] <= o[3] and
                   max(f[0] - o[0], f[1] - o[1], o[2] - f[2], o[3] - f[3]) <= 3 for o in outer):
            outer.append(f)
    return sorted(outer, key=lambda f: (f[1], f[0]))


def ink(rows, box):
    """Bounding box (left, top, right, bottom) of the dark pixels inside box."""
    l, t, r, b = box
    xs, ys = [], []
    for y in range(t, b + 1):
        for x in range(l, r + 1):
            if dark(rows[y][x]):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def settle(screen_file, x, y, w, h, out, limit=20.0):
    """Waits until the window is drawn (its frames are there) and looks the
    same twice running; saves it to out."""
    deadline = time.monotonic() + limit
    last = None
    while time.monotonic() < deadline:
        rows = crop(read_screen(screen_file), x, y, w, h)
        if rows == last and len(frames(rows)) >= 5:
            save_ppm(rows, out)
            return 0
        last = rows
        time.sleep(0.2)
    print(f'  the window did not settle in {limit:.0f} s; frames: {frames(last) if last else None}')
    return 1


def compare(one_path, two_path, shots):
    one, two = load_ppm(one_path), load_ppm(two_path)
    if shots:
        save_png(one, f'{shots}/window-1x.png')
        save_png(two, f'{shots}/window-2x.png')
    passed = failed = 0

    def check(ok, what, detail=''):
        nonlocal passed, failed
        print(('PASS: ' if ok else 'FAIL: ') + what + (f' ({detail})' if detail else ''))
        passed, failed = passed + bool(ok), failed + (not ok)
        return ok

    f1, f2 = frames(one), frames(two)
    print(f'  frames at 96 dpi:  {f1}')
    print(f'  frames at 192 dpi: {f2}')
    # The layout of the window: the field and the four buttons below it.
    field = (8, 24, 8 + 489 - 1, 24 + 21 - 1)
    buttons = [(x, 56, x + w - 1, 56 + 25 - 1) for x, w in ((8, 105), (120, 113), (240, 89), (336, 163))]
    near = lambda a, b, d: all(abs(p - q) <= d for p, q in zip(a, b))
    check(len(f1) == 5 and near(f1[0], field, 1) and all(near(f, b, 1) for f, b in zip(f1[1:], buttons)),
          'at 96 dpi: the field and the row of four buttons lie where the layout puts them')
    if not check(len(f2) == len(f1), 'at 192 dpi: the same five frames are drawn', f'{len(f2)}'):
        return 1
    doubled = [(2 * l, 2 * t, 2 * r + 1, 2 * b + 1) for l, t, r, b in f1]
    worst = max(abs(p - q) for a, b in zip(f2, doubled) for p, q in zip(a, b))
    check(worst <= 2, 'at 192 dpi: every frame lies at twice its place and size, within 2 px', f'worst {worst} px')
    row1 = {f[1] for f in f1[1:]}
    row2 = {f[1] for f in f2[1:]}
    check(len(row2) == 1 and abs(min(row2) - 2 * min(row1)) <= 2,
          'at 192 dpi: the buttons stay in one row, at twice its height in the window', f'top {sorted(row2)}')

    # Writing: the label above the field and each button's caption.
    def writing(rows, frames_, scale):
        label = ink(rows, (0, 0, frames_[0][2], frames_[0][1] - 2))
        captions = [ink(rows, (l + 3 * scale, t + 3 * scale, r - 3 * scale, b - 3 * scale)) for l, t, r, b in frames_[1:]]
        return [label] + captions
    w1, w2 = writing(one, f1, 1), writing(two, f2, 2)
    names = ['the label', 'Сказать', 'Стоп', 'Очистить', 'Выход']
    if not check(all(w1) and all(w2), 'the label and the four captions are written at both scales'):
        return 1
    ratios = []
    for name, a, b in zip(names, w1, w2):
        wa, ha, wb, hb = a[2] - a[0] + 1, a[3] - a[1] + 1, b[2] - b[0] + 1, b[3] - b[1] + 1
        ratios.append((name, wb / wa, hb / ha))
    print('  writing, 192/96 dpi (width, height): ' + ', '.join(f'{n} {w:.2f} {h:.2f}' for n, w, h in ratios))
    check(all(1.8 <= w <= 2.2 and 1.75 <= h <= 2.25 for _, w, h in ratios),
          'at 192 dpi: the label and the captions are written twice as wide and as high')
    # Centred as at 96 dpi: the middle of each caption moves with its button.
    centres = [((a[0] + a[2]) / 2 * 2 - (b[0] + b[2]) / 2, (a[1] + a[3]) / 2 * 2 - (b[1] + b[3]) / 2)
               for a, b in zip(w1[1:], w2[1:])]
    check(all(abs(dx) <= 4 and abs(dy) <= 4 for dx, dy in centres),
          'at 192 dpi: each caption sits where it sat, in its button', ' '.join(f'{dx:+.0f},{dy:+.0f}' for dx, dy in centres))
    print(f'{passed} passed, {failed} failed (pixels)')
    return 0 if failed == 0 else 1


if __name__ == '__main__':
    if sys.argv[1] == 'settle':
        sys.exit(settle(sys.argv[2], *map(int, sys.argv[3:7]), sys.argv[7]))
    sys.exit(compare(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else ''))
EOF

# shoot SCALE DPI: starts an Xvfb at DPI and the program at SCALE on it;
# checks the window's size and saves it to $tmp/window-SCALE.ppm. Whatever
# happens, neither the program nor that Xvfb is left running.
shoot() {
    session "$@"
    local status=$?
    stop "$app_pid"
    app_pid=
    stop "$xvfb_pid"
    xvfb_pid=
    return "$status"
}
session() {
    local scale=$1 dpi=$2 window X='' Y='' WIDTH='' HEIGHT=''
    rm -rf "$tmp/fb" "$tmp/display"
    mkdir "$tmp/fb"
    check "an Xvfb at $dpi dpi starts" start_xvfb -dpi "$dpi" -fbdir "$tmp/fb" || return 1

    (cd "$tmp" && exec env -u QT_SCREEN_SCALE_FACTORS -u QT_ENABLE_HIGHDPI_SCALING -u QT_QPA_PLATFORMTHEME \
        -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY QT_SCALE_FACTOR="$scale" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
        "$program") >"$tmp/program.log" 2>&1 &
    app_pid=$!
    check "at $dpi dpi the window appears" eval 'wait_until 20 shown_or_ended && alive "$app_pid" && window_count_is 1' ||
        return 1
    window=$(windows)
    eval "$(xdo getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
    check "at $dpi dpi its client area is $((506 * scale))x$((88 * scale))" \
        test "${WIDTH}x${HEIGHT}" = "$((506 * scale))x$((88 * scale))"
    echo "  client area: ${WIDTH}x${HEIGHT} at $X,$Y"
    # The pointer, drawn into the screen, must not lie over the window.
    xdo mousemove 0 0
    check "at $dpi dpi the window is drawn" \
        python3 "$tmp/pixels.py" settle "$tmp/fb/Xvfb_screen0" "$X" "$Y" "$WIDTH" "$HEIGHT" "$tmp/window-$scale.ppm"
}

shoot 1 96
shoot 2 192
if [ -f "$tmp/window-1.ppm" ] && [ -f "$tmp/window-2.ppm" ]; then
    shots=${SLOGOFON_SCREENSHOTS:-}
    [ -n "$shots" ] && mkdir -p "$shots"
    python3 "$tmp/pixels.py" compare "$tmp/window-1.ppm" "$tmp/window-2.ppm" "$shots" || failed=$((failed + 1))
else
    failed=$((failed + 1))
fi

finish "(sessions; pixel checks above)"
