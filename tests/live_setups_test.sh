#!/usr/bin/env bash
# The sound setups of a Debian 12 machine besides PulseAudio (which the other
# live tests use), with slogofon-say as a user runs it, naming no driver:
#  pipewire  PipeWire alone, with no pulse layer and no ALSA route to it: the
#            text is heard on its null sink;
#  pipewire-pulse  the same with PipeWire's pulse layer (Debian 12's desktop),
#            which the program speaks to in PulseAudio's own protocol;
#  alsa      ALSA, named by SDL_AUDIODRIVER, with ALSA's pulse plugin (and
#            a PulseAudio of our own) standing in for a sound card, which
#            this machine may lack: SDL's ALSA driver speaks as to a card;
#  none      no sound server and no sound card: one line says why, and none
#            of ALSA's own complaints reaches the terminal.
#
# Usage: tests/live_setups_test.sh SLOGOFON_SAY
set -u

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"
lib=$(cd "$(dirname "$0")/lib" && pwd)
say=$(realpath "${1:?usage: live_setups_test.sh SLOGOFON_SAY}")
start_test
stop_on_exit rec_pid:INT ppw_pid wp_pid pw_pid dbus_pid pa_pid
on_fail() { tail_logs 15; }

mkdir -p "$tmp/sounds" "$tmp/home"
sox -n -r 48000 -c 1 -b 16 "$tmp/sounds/б.wav" synth 0.5 sine 1000 vol 0.3 || give_up "sox makes a tone"
unset SDL_AUDIODRIVER PULSE_SERVER PULSE_RUNTIME_PATH DISPLAY WAYLAND_DISPLAY
export HOME=$tmp/home

# speaks NAME LABEL: slogofon-say speaks a tone, recorded from PipeWire's null
# sink into $tmp/NAME.wav, and it is heard whole.
heard() { PYTHONPATH=$lib python3 "$lib/../live_setups_heard.py" "$1"; }
speaks() {
    local status
    pw-record --target cap -P '{ stream.capture.sink=true }' --rate 48000 --channels 1 "$tmp/$1.wav" \
        >"$tmp/pw-record.log" 2>&1 &
    rec_pid=$!
    watch_pid "$rec_pid"
    sleep 0.5
    (cd "$tmp" && timeout 20 "$say" --sounds sounds б) >"$tmp/$1.out" 2>"$tmp/$1-say.log"
    status=$?
    sleep 0.3
    stop_recorder
    check "$2: slogofon-say speaks (status $status)" test "$status" -eq 0
    check "$2: the recording is heard, whole" heard "$tmp/$1.wav"
}

# --- PipeWire alone ---
start_pipewire || give_up "PipeWire starts, with a null sink"
speaks pipewire "PipeWire alone"

# --- PipeWire with its pulse layer ---
pipewire-pulse >"$tmp/pipewire-pulse.log" 2>&1 &
ppw_pid=$!
watch_pid "$ppw_pid"
wait_until 10 pulse_layer_up || give_up "PipeWire's pulse layer starts"
speaks pipewire-pulse "PipeWire's pulse layer"
stop "$ppw_pid"
ppw_pid=
stop "$wp_pid"
wp_pid=
stop "$pw_pid"
pw_pid=
stop "$dbus_pid"
dbus_pid=

# --- ALSA ---
start_pulseaudio || give_up "PulseAudio starts"
start_recorder "$tmp/alsa.wav" || give_up "parecord records the null sink"
printf 'pcm.!default { type pulse server "%s" }\nctl.!default { type pulse server "%s" }\n' \
    "$PULSE_SERVER" "$PULSE_SERVER" >"$tmp/asound-pulse.conf"
(cd "$tmp" && env -u PULSE_SERVER SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$tmp/asound-pulse.conf" \
    timeout 20 "$say" --sounds sounds б) >"$tmp/alsa.out" 2>"$tmp/alsa-say.log"
status=$?
sleep 0.3
stop_recorder
check "ALSA: slogofon-say speaks (status $status)" test "$status" -eq 0
check "ALSA: the recording is heard, whole" heard "$tmp/alsa.wav"
stop "$pa_pid"
pa_pid=

# --- no sound at all ---
mkdir -m 700 "$tmp/empty"
unset PULSE_SERVER PULSE_RUNTIME_PATH
export XDG_RUNTIME_DIR=$tmp/empty DBUS_SESSION_BUS_ADDRESS=disabled:
# ALSA with a configuration that names no device, so that it finds no card
# even on a machine that has one, and complains.
: >"$tmp/asound.conf"
export ALSA_CONFIG_PATH=$tmp/asound.conf
(cd "$tmp" && timeout 20 "$say" --sounds sounds б) >"$tmp/none.out" 2>"$tmp/none.err"
status=$?
sed 's/^/  stderr: /' "$tmp/none.err"
check "no sound at all: slogofon-say fails (status $status)" test "$status" -eq 1
check "no sound at all: one line says why" test "$(wc -l <"$tmp/none.err")" -eq 1
check "no sound at all: it says there is no audio device" grep -q '^slogofon-say: No audio device: ' "$tmp/none.err"
check "no sound at all: none of ALSA's own lines" bash -c "! grep -q 'ALSA lib' '$tmp/none.err'"
check "no sound at all: it names every way tried and why each failed" \
    grep -q 'device: PulseAudio: .*; PipeWire: .*; ALSA: ' "$tmp/none.err"
# Under a Russian locale the reasons are Russian too: no English words but the
# ways' names and the option's.
(cd "$tmp" && LANGUAGE=ru LC_ALL=C.UTF-8 timeout 20 "$say" --sounds sounds б) >"$tmp/none-ru.out" 2>"$tmp/none-ru.err"
sed 's/^/  stderr: /' "$tmp/none-ru.err"
check "no sound at all, in Russian: every way and why, in Russian" \
    grep -q '^slogofon-say: Нет устройства вывода звука: PulseAudio: [^;]*; PipeWire: [^;]*; ALSA: ' "$tmp/none-ru.err"
check "no sound at all, in Russian: no English reason" \
    bash -c "! sed 's/slogofon-say\|PulseAudio\|PipeWire\|ALSA\|-w//g' '$tmp/none-ru.err' | LC_ALL=C grep -q '[A-Za-z]'"
# Without XDG_RUNTIME_DIR too, where neither sound server can be looked for.
(cd "$tmp" && env -u XDG_RUNTIME_DIR timeout 20 "$say" --sounds sounds б) >"$tmp/no-xdg.out" 2>"$tmp/no-xdg.err"
status=$?
sed 's/^/  stderr: /' "$tmp/no-xdg.err"
check "no XDG_RUNTIME_DIR: slogofon-say fails (status $status)" test "$status" -eq 1
check "no XDG_RUNTIME_DIR: one line names every way tried and why each failed" \
    bash -c "test \$(wc -l <'$tmp/no-xdg.err') -eq 1 && grep -q 'device: PulseAudio: .*; PipeWire: .*; ALSA: ' '$tmp/no-xdg.err'"
finish
