"""The reading mark as the screen shows it, while the window speaks a text:
on which letters of the field it stands, frame after frame, from Xvfb's
screen file. The letters are found in the field's own writing before the
run (each letter a run of columns with ink), the mark by the colour of its
line under the letters.

Usage: reading_mark_frames.py SCREEN_FILE WINDOW X Y [FOLDER for PNG copies]
It types TEXT into the window's field, which the window has the focus of.
"""
import subprocess
import sys
import time

from report import Report, wait_for
from screen import crop, read_xwd, save_png

TEXT = 'мама ня 4 '
# What the mark stands on, in the order of the run: the letters by their
# place among the letters (spaces have none), or the gap after so many
# letters. A soft consonant and its vowel come from the pair, every code of
# a digit's word from the digit, a pause from the space.
RUN = [{0}, {1}, {2}, {3}, ('gap', 4), {4, 5}, ('gap', 6), {6}, ('gap', 7)]
LETTERS = sum(1 for c in TEXT if c != ' ')
# The field in the window, inside its frame.
FIELD = (8 + 2, 24 + 2, 489 - 4, 21 - 4)


def is_ink(p):
    return max(p) <= 160


def is_mark_line(p):
    r, g, b = p
    return abs(r - 230) <= 12 and abs(g - 120) <= 12 and b <= 12


def columns(rows, test):
    return [x for x in range(len(rows[0])) if any(test(row[x]) for row in rows)]


def runs(xs):
    """Runs of neighbouring columns, as (first, last)."""
    found = []
    for x in xs:
        if found and x == found[-1][1] + 1:
            found[-1] = (found[-1][0], x)
        else:
            found.append((x, x))
    return found


class Field:
    def __init__(self, screen_file, x, y):
        self.screen_file = screen_file
        self.x, self.y = x, y

    def rows(self):
        fx, fy, fw, fh = FIELD
        return crop(read_xwd(self.screen_file), self.x + fx, self.y + fy, fw, fh)

    def window(self):
        return crop(read_xwd(self.screen_file), self.x, self.y, 506, 88)

    def letters(self):
        """The letters of the writing, left to right; the text cursor (one
        column) is no letter."""
        return [r for r in runs(columns(self.rows(), is_ink)) if r[1] > r[0]]


def mark_of(rows, letters):
    """None without a mark; else the letters it covers, or ('gap', k) over
    the gap after k letters, or ('cut', ...) when it covers part of one."""
    line = runs(columns(rows, is_mark_line))
    if not line:
        return None
    left, right = line[0][0], line[-1][1]
    inside = {i for i, (a, b) in enumerate(letters) if a >= left - 1 and b <= right + 1}
    cut = [i for i, (a, b) in enumerate(letters) if i not in inside and a <= right and b >= left]
    if cut or len(line) > 1:
        return ('cut', left, right, tuple(cut))
    if inside:
        return inside
    return ('gap', sum(1 for a, b in letters if b < left))


def watch(field, letters, seconds, done=lambda seen: False, shots=None):
    """The marks seen, as (time, mark), every 30 ms for `seconds` or until
    done(seen); the first time the mark stands on the soft pair the window
    is saved to `shots`."""
    seen, start = [], time.monotonic()
    while time.monotonic() - start < seconds and not done(seen):
        screen = read_xwd(field.screen_file)
        fx, fy, fw, fh = FIELD
        mark = mark_of(crop(screen, field.x + fx, field.y + fy, fw, fh), letters)
        if shots and mark == {4, 5}:
            save_png(crop(screen, field.x, field.y, 506, 88), shots)
            shots = None
        seen.append((time.monotonic() - start, mark))
        time.sleep(0.03)
    return seen


def changes(seen):
    """The marks in the order they came, each once for as long as it stood."""
    out = []
    for _, mark in seen:
        if not out or out[-1] != mark:
            out.append(mark)
    return out


def gone_for(seconds):
    """True once the mark has been seen and then not for `seconds`."""
    def done(seen):
        shown = [t for t, m in seen if m is not None]
        return bool(shown) and seen[-1][0] - shown[-1] >= seconds
    return done


def shown(seen):
    return any(m is not None for _, m in seen)


def looks(field, seconds):
    """The different pictures of the window for `seconds`: the text cursor
    blinks."""
    seen, start = set(), time.monotonic()
    while time.monotonic() - start < seconds:
        seen.add(tuple(tuple(row) for row in field.window()))
        time.sleep(0.05)
    return seen


def press(window, *keys):
    subprocess.run(['xdotool', 'windowfocus', window, 'key', '--delay', '50', *keys], check=True, timeout=10)


def type_text(window, field):
    """Types TEXT into the field; the letters' columns once all are shown.
    Under load xdotool can lose a Cyrillic key as it remaps the keyboard for
    it, so a field that misses a letter is emptied and typed again."""
    letters = None
    for _ in range(3):
        subprocess.run(['xdotool', 'windowfocus', window, 'type', '--delay', '50', TEXT], check=True, timeout=20)
        letters = wait_for(lambda: (lambda found: found if len(found) == LETTERS else None)(field.letters()), 10)
        if letters:
            break
        press(window, 'ctrl+a', 'BackSpace')
    return letters


def main(screen_file, window, x, y, shots):
    report = Report()
    check = report.check
    field = Field(screen_file, int(x), int(y))
    letters = type_text(window, field)
    if not check(letters, f'the field shows the {LETTERS} letters of "{TEXT}" apart', f'{field.letters()}'):
        return report.finish()
    print(f'  letters (columns in the field): {letters}')
    check(mark_of(field.rows(), letters) is None, 'before the run no mark is drawn')
    before = looks(field, 1.5)
    if shots:
        save_png(field.window(), f'{shots}/window-idle.png')

    # A whole run: 15 codes, 4.5 s.
    press(window, 'Return')
    seen = watch(field, letters, 12, gone_for(1.5), f'{shots}/window-mid-run.png' if shots else None)
    marks = [m for m in changes(seen) if m is not None]
    print(f'  marks in the order seen: {marks}')
    check(not any(isinstance(m, tuple) and m[0] == 'cut' for m in marks),
          'the mark never covers part of a letter, nor lies in two places')
    at = 0
    in_order = True
    for mark in marks:
        while at < len(RUN) and RUN[at] != mark:
            at += 1
        in_order = in_order and at < len(RUN)
    check(marks and in_order,
          'the mark moves through the letters in the order of the run, on none it did not come from')
    check({0} in marks, 'at the first code it stands on the first letter, "м"')
    check({4, 5} in marks, 'at the soft н and its vowel it stands on both letters, "ня"')
    check({6} in marks, 'at the codes of the digit\'s word it stands on the digit, "4"')
    check(('gap', 7) in marks, 'the last code, the pause of the last space, is marked too')
    stood = [t for t, m in seen if m == {6}]
    check(stood and stood[-1] - stood[0] >= 1.2,
          'it stays on the digit while its word of six codes is said',
          f'{stood[-1] - stood[0]:.2f} s' if stood else 'never')
    check(gone_for(1.5)(seen), 'after the run the mark goes, and does not come back')
    after = looks(field, 1.5)
    check(after <= before, 'after the run the window looks pixel for pixel as before it',
          f'{len(after - before)} of {len(after)} pictures new')

    # Стоп (Alt+т, or the key of a Latin layout) in the middle of a run.
    press(window, 'Return')
    watch(field, letters, 3, shown)
    press(window, 'alt+n')
    after_stop = watch(field, letters, 2)
    gone = [t for t, m in after_stop if m is None]
    check(gone and gone[0] <= 1.0 and all(m is None for t, m in after_stop if t >= gone[0]),
          'Стоп takes the mark away at once, for good', f'{changes(after_stop)}')

    # An edit of the text in the middle of a run: the letters no longer hold.
    press(window, 'Return')
    watch(field, letters, 3, shown)
    press(window, 'End', 'period')
    after_edit = watch(field, letters, 2)
    gone = [t for t, m in after_edit if m is None]
    check(gone and gone[0] <= 1.0 and all(m is None for t, m in after_edit if t >= gone[0]),
          'an edit of the text in the middle of a run takes the mark away, for good', f'{changes(after_edit)}')
    return report.finish('(the mark)')


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:5], sys.argv[5] if len(sys.argv) > 5 else ''))
