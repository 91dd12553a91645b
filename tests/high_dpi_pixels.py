"""The window's pixels at 96 and at 192 dpi, from Xvfb's screen file: waits
until it is drawn, then compares the two.

Usage: high_dpi_pixels.py settle SCREEN_FILE X Y WIDTH HEIGHT OUT.ppm
       high_dpi_pixels.py compare ONE.ppm TWO.ppm [FOLDER for PNG copies]
"""
import sys
import time

from report import Report
from screen import crop, frames, ink, load_ppm, read_xwd, save_png, save_ppm


def settle(screen_file, x, y, w, h, out, limit=20.0):
    """Waits until the window is drawn (its frames are there) and looks the
    same twice running; saves it to out."""
    deadline = time.monotonic() + limit
    last = None
    while time.monotonic() < deadline:
        rows = crop(read_xwd(screen_file), x, y, w, h)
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
    report = Report()
    check = report.check

    f1, f2 = frames(one), frames(two)
    print(f'  frames at 96 dpi:  {f1}')
    print(f'  frames at 192 dpi: {f2}')
    # The layout of the window: the field and the four buttons below it.
    field = (8, 24, 8 + 489 - 1, 24 + 21 - 1)
    buttons = [(x, 56, x + w - 1, 56 + 25 - 1) for x, w in ((8, 105), (120, 113), (240, 89), (336, 163))]

    def near(a, b, d):
        return all(abs(p - q) <= d for p, q in zip(a, b))
    check(len(f1) == 5 and near(f1[0], field, 1) and all(near(f, b, 1) for f, b in zip(f1[1:], buttons)),
          'at 96 dpi: the field and the row of four buttons lie where the layout puts them')
    if not check(len(f2) == len(f1), 'at 192 dpi: the same five frames are drawn', f'{len(f2)}'):
        return 1
    doubled = [(2 * left, 2 * top, 2 * right + 1, 2 * bottom + 1) for left, top, right, bottom in f1]
    worst = max(abs(p - q) for a, b in zip(f2, doubled) for p, q in zip(a, b))
    check(worst <= 2, 'at 192 dpi: every frame lies at twice its place and size, within 2 px', f'worst {worst} px')
    row1 = {f[1] for f in f1[1:]}
    row2 = {f[1] for f in f2[1:]}
    check(len(row2) == 1 and abs(min(row2) - 2 * min(row1)) <= 2,
          'at 192 dpi: the buttons stay in one row, at twice its height in the window', f'top {sorted(row2)}')

    # Writing: the label above the field and each button's caption.
    def writing(rows, frames_, scale):
        label = ink(rows, (0, 0, frames_[0][2], frames_[0][1] - 2))
        inset = 3 * scale
        captions = [ink(rows, (left + inset, top + inset, right - inset, bottom - inset))
                    for left, top, right, bottom in frames_[1:]]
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
          'at 192 dpi: each caption sits where it sat, in its button',
          ' '.join(f'{dx:+.0f},{dy:+.0f}' for dx, dy in centres))
    print(report.counts('(pixels)'))
    return 0 if report.failed == 0 else 1


if __name__ == '__main__':
    if sys.argv[1] == 'settle':
        sys.exit(settle(sys.argv[2], *map(int, sys.argv[3:7]), sys.argv[7]))
    sys.exit(compare(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else ''))
