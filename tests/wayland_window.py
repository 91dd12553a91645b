"""The window as a Wayland compositor shows it, from a screenshot: where it
lies, whether it has a title bar, and whether its controls keep their layout.

Usage: wayland_window.py SCREENSHOT.png
    prints the window's box and its frames; fails when the window is not
    wholly on the screen, undecorated, or out of its layout
"""
import sys

from report import Report
from screen import frames, load_png

# The window's face and title bar: lighter than weston's background and panel.
LIGHT = 225


def widest_light_run(row):
    """(length, first, last) of the longest run of light pixels in the row."""
    best, start = (0, 0, -1), None
    for x, p in enumerate(row + [(0, 0, 0)]):
        if min(p) >= LIGHT:
            if start is None:
                start = x
        elif start is not None:
            if x - start > best[0]:
                best = (x - start, start, x - 1)
            start = None
    return best


def window_box(rows):
    """(left, top, right, bottom) of the rows that hold a light run as wide as
    most of the window, or None."""
    wide = [(y,) + widest_light_run(row)[1:] for y, row in enumerate(rows) if widest_light_run(row)[0] >= 400]
    if not wide:
        return None
    return min(w[1] for w in wide), min(w[0] for w in wide), max(w[2] for w in wide), max(w[0] for w in wide)


def main(path):
    report = Report()
    check = report.check
    rows = load_png(path)
    height, width = len(rows), len(rows[0])
    box = window_box(rows)
    if not check(box is not None, 'a window is on the screen'):
        return report.finish()
    left, top, right, bottom = box
    print(f'  window at {left},{top} to {right},{bottom} on a screen of {width}x{height}')
    check(left > 0 and top > 0 and right < width - 1 and bottom < height - 1, 'the window lies wholly on the screen')
    found = frames([row[left:right + 1] for row in rows[top:bottom + 1]])
    print(f'  frames: {found}')
    if not check(len(found) == 5, 'the field and the four buttons are drawn', f'{len(found)} frames'):
        return report.finish()
    field, buttons = found[0], found[1:]
    # In the window's client coordinates: the field at 8,24, 489 x 21; the
    # buttons at 56, 25 high, from x 8, 120, 240, 336, 105, 113, 89, 163 wide.
    x0, y0 = field[0] - 8, field[1] - 24
    layout = [(8, 24, 489, 21)] + [(x, 56, w, 25) for x, w in ((8, 105), (120, 113), (240, 89), (336, 163))]
    drawn = [(f[0] - x0, f[1] - y0, f[2] - f[0] + 1, f[3] - f[1] + 1) for f in [field] + buttons]
    check(all(all(abs(a - b) <= 1 for a, b in zip(d, w)) for d, w in zip(drawn, layout)),
          'the controls keep the layout, in the client area', f'{drawn}')
    check(y0 >= 20, 'a title bar stands above the client area', f'{y0} px')
    return report.finish()


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
