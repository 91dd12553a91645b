"""The window as a screen reader sees it, through AT-SPI: its controls, their
names and relations, and buttons pressed by their actions.

Usage: accessibility_check.py PID (the program, already started)
"""
import sys
import time

import pyatspi
from gi.repository import GLib

from report import Report, wait_for

app_pid = int(sys.argv[1])
report = Report()
check = report.check


def finish():
    sys.exit(report.finish())


def our_app():
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == app_pid and app.childCount > 0:
                return app
        except Exception:
            pass
    return None


app = wait_for(our_app)
if not check(app is not None, 'the program shows up on the accessibility bus'):
    finish()
check(app.name == 'slogofon', 'it is named slogofon there', repr(app.name))
window = next((w for w in app if w is not None and w.name == 'Слогофон'), None)
if not check(window is not None, 'its window is named Слогофон', ', '.join(repr(w.name) for w in app)):
    finish()
check(window.getRoleName() == 'frame', 'it is announced as a window', window.getRoleName())

controls = [(c.getRoleName(), c.name, c) for c in window if c is not None]
for role, name, _ in controls:
    print(f'  {role}: {name!r}')

buttons = [name for role, name, _ in controls if role == 'push button']
check(buttons == ['Сказать', 'Стоп', 'Очистить', 'Выход'],
      'four push buttons, named Сказать, Стоп, Очистить, Выход (no "&" of the captions)', repr(buttons))
field = next((c for role, name, c in controls if role == 'text' and name == 'Текст'), None)
check(field is not None, 'a text field named Текст')
label = next((c for role, name, c in controls if role == 'label' and name == 'Введите текст'), None)
check(label is not None, 'a label named Введите текст')
if field is not None:
    check(field.getState().contains(pyatspi.STATE_EDITABLE) and field.getState().contains(pyatspi.STATE_FOCUSABLE),
          'Текст is editable and focusable')


def targets(node, relation):
    return [r.getTarget(i) for r in node.getRelationSet() if r.getRelationType() == relation
            for i in range(r.getNTargets())]


if field is not None and label is not None:
    # What a screen reader says on entering the field: its label's text.
    check([t.name for t in targets(label, pyatspi.RELATION_LABEL_FOR)] == ['Текст'] and
          [t.name for t in targets(field, pyatspi.RELATION_LABELLED_BY)] == ['Введите текст'],
          'the label Введите текст labels the field Текст, both ways')

for role, name, control in controls:
    if role == 'push button':
        action = control.queryAction()
        keys = [f'{action.getName(i)}={action.getKeyBinding(i) or "-"}' for i in range(action.nActions)]
        print(f'  {name}: actions {" ".join(keys)}')


def press(name):
    button = next(c for role, n, c in controls if role == 'push button' and n == name)
    action = button.queryAction()
    index = next(i for i in range(action.nActions) if action.getName(i) == 'Press')
    return action.doAction(index)


if field is not None and 'Очистить' in buttons:
    text = field.queryText()
    field.queryEditableText().setTextContents('привет')
    check(wait_for(lambda: text.getText(0, -1) == 'привет', 5), 'text set through AT-SPI lands in the field Текст',
          repr(text.getText(0, -1)))
    press('Очистить')
    check(wait_for(lambda: text.getText(0, -1) == '', 5), 'Press on Очистить through AT-SPI empties the field',
          repr(text.getText(0, -1)))
if field is not None and {'Сказать', 'Стоп'} <= set(buttons):
    # The reading mark is for the eyes only: while it moves through a run,
    # the field tells a screen reader nothing.
    field.queryEditableText().setTextContents('мама')
    wait_for(lambda: field.queryText().getText(0, -1) == 'мама', 5)
    told = []

    def heard(event):
        if event.source is not None and event.source.name == 'Текст':
            told.append(event.type)
    kinds = ['object:text-caret-moved', 'object:text-selection-changed', 'object:text-changed',
             'object:text-attributes-changed', 'object:property-change', 'object:state-changed',
             'object:visible-data-changed']
    pyatspi.Registry.registerEventListener(heard, *kinds)
    settle = time.monotonic() + 0.5
    while time.monotonic() < settle:
        GLib.MainContext.default().iteration(False)
        time.sleep(0.01)
    told.clear()
    press('Сказать')
    # Four codes and the last one's period: 1.5 s.
    run_end = time.monotonic() + 2.0
    while time.monotonic() < run_end:
        GLib.MainContext.default().iteration(False)
        time.sleep(0.01)
    pyatspi.Registry.deregisterEventListener(heard, *kinds)
    check(not told, 'a run with its reading mark tells the screen reader nothing of the field Текст', f'{told}')
sounds = next((c for role, name, c in controls if role == 'text' and name == 'Звуковая строка'), None)
if field is not None and sounds is not None and {'Сказать', 'Стоп'} <= set(buttons):
    # A sound string too long to be laid out at once is still all there for
    # the screen reader.
    words = 'мама' * 5000
    field.queryEditableText().setTextContents(words)
    wait_for(lambda: field.queryText().characterCount == len(words), 5)
    press('Сказать')
    press('Стоп')
    heard = sounds.queryText()
    check(wait_for(lambda: heard.characterCount == len(words), 5) and heard.getText(0, -1) == words,
          'the field Звуковая строка holds the whole sound string of 20000 codes', f'{heard.characterCount} codes')
if 'Выход' in buttons:
    press('Выход')

    def ended():
        try:
            with open(f'/proc/{app_pid}/stat') as f:
                return f.read().rsplit(') ', 1)[1][0] == 'Z'
        except FileNotFoundError:
            return True
    check(wait_for(ended, 10), 'Press on Выход through AT-SPI ends the program')
finish()
