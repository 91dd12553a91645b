#!/usr/bin/env bash
# The window as a screen reader sees it, through AT-SPI: the controls' roles
# and Russian names, the label tied to the field it names, and the controls
# working when driven from there (as a screen reader's user drives them).
#
# Everything runs on servers of the test's own: Xvfb, a D-Bus session bus,
# and the accessibility bus that at-spi-bus-launcher starts (with its
# registry), all with their sockets in the test's folder.
#
# Usage: tests/accessibility_test.sh PROGRAM
set -u
# Titles, names and typed text are Cyrillic: the X tools and Python need a
# UTF-8 locale to pass them on unchanged, and a bare machine sets none.
export LC_ALL=C.UTF-8

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"

program=$(realpath "${1:?usage: accessibility_test.sh PROGRAM}")
start_test
bus_pid=
launcher_pid=
# The launcher takes the accessibility bus with it; the registry ends with that bus.
stop_on_exit app_pid launcher_pid bus_pid xvfb_pid
on_fail() { tail_logs 15; }

# pyatspi is Debian's python3-pyatspi: Debian's python3.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

mkdir -m 700 "$tmp/xdg"
mkdir "$tmp/home" "$tmp/run"
export XDG_RUNTIME_DIR=$tmp/xdg HOME=$tmp/home
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS XAUTHORITY

start_xvfb || give_up "Xvfb did not start"

# The bus forks away from this shell: its pid comes back on fd 4.
dbus-daemon --session --fork --nopidfile --address="unix:path=$tmp/xdg/bus" \
    --print-address=3 --print-pid=4 3>"$tmp/bus.address" 4>"$tmp/bus.pid" 2>"$tmp/dbus.log" ||
    give_up "dbus-daemon did not start"
bus_pid=$(cat "$tmp/bus.pid")
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$tmp/bus.address")
watch_pid "$bus_pid"

launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || give_up "no at-spi-bus-launcher (at-spi2-core)"
"$launcher" --launch-immediately >"$tmp/launcher.log" 2>&1 &
launcher_pid=$!
watch_pid "$launcher_pid"
a11y_bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}
wait_until 15 a11y_bus_up || give_up "the accessibility bus did not come up"

# Qt offers its accessibility tree only when asked for; always, with this.
(cd "$tmp/run" && exec env -u QT_SCALE_FACTOR -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u WAYLAND_DISPLAY \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy "$program") \
    >"$tmp/program.log" 2>&1 &
app_pid=$!

timeout 60 "$python" - "$app_pid" <<'EOF'
import os
import sys
import time

import pyatspi

app_pid = int(sys.argv[1])
passed = failed = 0


def check(ok, what, detail=''):
    global passed, failed
    print(('PASS: ' if ok else 'FAIL: ') + what + (f' ({detail})' if detail else ''))
    passed, failed = passed + bool(ok), failed + (not ok)
    return ok


def finish():
    print(f'{passed} passed, {failed} failed')
    sys.exit(0 if failed == 0 and passed > 0 else 1)


def wait_for(what, limit=20.0):
    """Polls what() every 100 ms until it gives something, for at most limit s."""
    deadline = time.monotonic() + limit
    while True:
        found = what()
        if found or time.monotonic() >= deadline:
            return found
        time.sleep(0.1)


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
EOF
status=$?
[ "$status" -eq 124 ] && echo "FAIL: the AT-SPI checks did not finish in 60 s"
if [ "$status" -eq 0 ]; then
    wait_until 5 gone "$app_pid"
    wait "$app_pid"
    app_status=$?
    app_pid=
    if [ "$app_status" -eq 0 ]; then
        echo "PASS: the program ended with status 0"
    else
        echo "FAIL: the program ended with status $app_status"
        status=1
    fi
fi
[ "$status" -ne 0 ] && tail_logs 15
exit "$status"
