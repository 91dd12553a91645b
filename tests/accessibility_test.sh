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
# Recordings for the short run the reading mark is watched in.
mkdir "$tmp/run/sounds"
for code in м а; do
    sox -q -n -r 22050 -c 1 -b 16 "$tmp/run/sounds/$code.wav" synth 0.2 sine 440 vol 0.3 || give_up "sox makes a tone"
done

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

timeout 60 "$python" "$(dirname "$0")/accessibility_check.py" "$app_pid"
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
