#!/usr/bin/env bash
# sd_slogofon as speech-dispatcher runs it: a speech-dispatcher of the test's
# own (its own runtime folder, socket and logs) finds the module in a folder
# of modules with no AddModule line, and plays through a PulseAudio of the
# test's own into a null sink (44100 Hz, stereo, the renders' rate and layout
# here), whose monitor is recorded with the time each sample was mixed.
#
#  - the voice list as `spd-say -L -o slogofon` prints it;
#  - A: `spd-say -o slogofon -w` speaks, sample for sample what
#    `slogofon-say -w` renders of the same text;
#  - B: two messages in a row, each whole and in turn;
#  - V: another voice, rate and volume (-y espeak -r 100 -i 0), as
#    slogofon-say renders that voice at 150 ms and half the volume;
#  - N: a character (spd-say -c ь), a key (-k shift_a) and Latin words,
#    each heard as slogofon-say renders its Russian words («мягкий знак»,
#    «шифт эй», --latin "Hello world");
#  - I: a sound icon with its file in the folder of icons, which the
#    server plays (its tone is heard), and one without, said by its name;
#  - T: "а" at pitch 0, +100 and -100: as rendered, a fifth higher and as
#    much shorter, a fifth lower;
#  - C: a long message stopped mid-word (`spd-say -S`): silent within 20 ms
#    of the STOP reaching the module;
#  - P: a message paused during its first sentence (SSIP's PAUSE) and
#    resumed: the first sentence whole, silence, then the rest, each as
#    rendered;
#  - R: eight messages paused and resumed in one server, at different
#    points, each told and ended; the server still speaks after them; the
#    module refuses the server's own audio;
#  - bad input straight to the module: an unknown command, text that is not
#    UTF-8, a message of 64 MiB, one of 4 MiB of '&' stopped at once; each
#    gets the protocol's error or its STOP, and the
#    module goes on and ends when told;
#  - the module started with standard output closed keeps descriptor 1
#    held, so that no file it opens takes it;
#  - the sound server killed mid-message: STOP and the reason logged, and
#    the next message spoken once the server is back.
#
# Usage: tests/speechd_test.sh BUILD_DIR SOURCE_DIR
set -u
export LC_ALL=C.UTF-8

# shellcheck source-path=SCRIPTDIR source=lib/test_servers.sh
. "$(dirname "$0")/lib/test_servers.sh"
lib=$(cd "$(dirname "$0")/lib" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

build=$(realpath "${1:?usage: speechd_test.sh BUILD_DIR SOURCE_DIR}")
source=$(realpath "${2:?usage: speechd_test.sh BUILD_DIR SOURCE_DIR}")
for tool in speech-dispatcher spd-say parec /usr/lib/speech-dispatcher-modules/sd_espeak-ng; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/install-deps test)"; exit 0; }
done
start_test
reader_pid=
stop_on_exit sd_pid rec_pid:INT reader_pid pa_pid
on_fail() { tail_logs 15; }

rate=44100
start_pulseaudio "$rate" || give_up "PulseAudio did not start"
pactl set-default-sink cap || give_up "no null sink"

# --- the recorder: the monitor, with the steady time of every read ---
mkfifo "$tmp/pcm.fifo"
python3 "$lib/capture.py" read "$tmp/rec.pcm" "$tmp/rec.times" <"$tmp/pcm.fifo" &
reader_pid=$!
watch_pid "$reader_pid"
parec --latency-msec=10 --device=cap.monitor --rate="$rate" --channels=2 --format=s16le --raw \
    >"$tmp/pcm.fifo" 2>"$tmp/parecord.log" &
rec_pid=$!
watch_pid "$rec_pid"
reading() { [ -s "$tmp/rec.times" ]; }
wait_until 10 reading || give_up "parec did not start recording"
wait_until 5 sink_caught_up || give_up "the null sink did not catch up with the clock"

# --- speech-dispatcher, with the module in a folder of modules and Debian's speechd.conf ---
mkdir -p "$tmp/modules" "$tmp/config/modules"
ln -s "$build/sd_slogofon" "$tmp/modules/sd_slogofon"
# Another module beside it, as a desktop has.
ln -s /usr/lib/speech-dispatcher-modules/sd_espeak-ng "$tmp/modules/sd_espeak-ng"
cp /etc/speech-dispatcher/speechd.conf "$tmp/config/"
cp "$source/data/speech-dispatcher/slogofon.conf" /etc/speech-dispatcher/modules/espeak-ng.conf "$tmp/config/modules/"
# C times the silence from when the STOP came, which the module logs when asked.
echo 'Debug 1' >>"$tmp/config/modules/slogofon.conf"
# The icons: a tone of 880 Hz, 0.3 s, named as an icon is, without .wav.
mkdir -p "$tmp/icons"
echo "SoundIconFolder \"$tmp/icons\"" >>"$tmp/config/modules/slogofon.conf"
python3 - "$tmp/icons/bell" <<'EOF'
import math
import struct
import sys
import wave

with wave.open(sys.argv[1], 'wb') as tone:
    tone.setnchannels(1)
    tone.setsampwidth(2)
    tone.setframerate(44100)
    tone.writeframes(b''.join(struct.pack('<h', round(8000 * math.sin(2 * math.pi * 880 * i / 44100)))
                              for i in range(13230)))
EOF
no_add_module() { ! grep -q '^[[:space:]]*AddModule' "$tmp/config/speechd.conf"; }
check "Debian's speechd.conf names no module: speech-dispatcher is left to find them" no_add_module
start_speechd "$tmp/modules" "$tmp/config" || give_up "speech-dispatcher did not answer"
listed() { spd-say -O 2>/dev/null | grep -qx slogofon; }
check "speech-dispatcher finds the module by itself (spd-say -O lists slogofon)" listed

# --- the voice list, as spd-say prints it ---
spd-say -L -o slogofon >"$tmp/voices.txt" 2>&1
{
    printf '%25s%25s%25s\n' NAME LANGUAGE VARIANT
    printf '%25s%25s%25s\n' default ru none
    for voice in "$source"/data/voices/*/; do
        [ -d "$voice/sounds" ] && printf '%25s%25s%25s\n' "$(basename "$voice")" ru none
    done
} >"$tmp/voices.expected"
same_voices() { diff "$tmp/voices.expected" "$tmp/voices.txt" | sed 's/^/  /'; [ "${PIPESTATUS[0]}" -eq 0 ]; }
check "spd-say -L -o slogofon lists the installed voices, the default first" same_voices

# --- the runs ---
text_a="Привет, мир"
text_b1="Мама мыла раму."
text_b2="Съешь ещё этих мягких булок."
# One long word: no pause of its own where the STOP falls.
text_c="Превысокомногорассмотрительствующий"
text_p1="Первое предложение."
text_p2="Второе предложение. Третье предложение."
text_v="Мама мыла раму."
text_ch="мягкий знак"
text_k="шифт эй"
text_l="Hello world"
text_in="no such icon"
text_t="а"
render() {
    local name=$1 var=text_$1
    shift
    (cd "$tmp" && "$build/slogofon-say" --rate "$rate" --channels 2 "$@" -w "$tmp/$name.wav" "${!var}") \
        2>"$tmp/render-$name.log" || give_up "slogofon-say $* -w ${!var}"
}
for name in a b1 b2 c p1 p2; do render "$name"; done
render v --voice espeak --speed 150 --amplitude 50
for name in ch k t; do render "$name"; done
render l --latin
render in --latin

timeout 30 spd-say -o slogofon -w "$text_a" >"$tmp/a.out" 2>&1
echo $? >"$tmp/a.status"
sleep 0.5
timeout 30 spd-say -o slogofon -P message "$text_b1" >"$tmp/b1.out" 2>&1
timeout 30 spd-say -o slogofon -P message -w "$text_b2" >"$tmp/b2.out" 2>&1
echo $? >"$tmp/b.status"
sleep 0.5
timeout 30 spd-say -o slogofon -y espeak -r 100 -i 0 -w "$text_v" >"$tmp/v.out" 2>&1
echo $? >"$tmp/v.status"
sleep 0.5
{
    timeout 30 spd-say -o slogofon -w -c ь && sleep 0.5 &&
        timeout 30 spd-say -o slogofon -w -k shift_a && sleep 0.5 &&
        timeout 30 spd-say -o slogofon -w "$text_l" && sleep 0.5
} >"$tmp/n.out" 2>&1
echo $? >"$tmp/n.status"
# I: spd-say does not wait for an icon, and a client that leaves stops
# its message: SSIP, on a connection that waits for the icon's end.
timeout 30 python3 - "${SPEECHD_ADDRESS#unix_socket:}" >"$tmp/icon.out" 2>&1 <<'EOF'
import socket
import sys
import time

connection = socket.socket(socket.AF_UNIX)
connection.connect(sys.argv[1])
server = connection.makefile('rwb', buffering=0)


def send(*lines):
    """Sends lines; returns the last line of the reply (SSIP: code, then a space)."""
    for line in lines:
        server.write(line.encode() + b'\r\n')
    while True:
        reply = server.readline().decode().rstrip('\r\n')
        if len(reply) < 4 or reply[3] == ' ':
            return reply


send('SET self CLIENT_NAME test:speechd:icons')
send('SET self OUTPUT_MODULE slogofon')
send('SET self NOTIFICATION end on')
for icon in ('bell', 'no-such-icon'):
    print(icon, 'at', time.monotonic_ns() / 1e6, flush=True)
    send('SOUND_ICON ' + icon)
    # The message's end: 702 with its lines.
    while not server.readline().decode().startswith('702 '):
        pass
    print(icon, 'ended', flush=True)
    time.sleep(0.5)
send('QUIT')
EOF
echo $? >"$tmp/icon.status"
for pitch in 0 100 -100; do
    timeout 30 spd-say -o slogofon -w -p "$pitch" "$text_t" >>"$tmp/n.out" 2>&1
    sleep 0.5
done
timeout 30 spd-say -o slogofon "$text_c" >"$tmp/c.out" 2>&1
sleep 1.6
# Timed on the steady clock, as the recording is.
python3 -c '
import subprocess, sys, time
before = time.monotonic_ns()
subprocess.run(["timeout", "10", "spd-say", "-S"])
print(before / 1e6, time.monotonic_ns() / 1e6)' >"$tmp/stop.times"
sleep 1
# P: spd-say cannot pause; SSIP can, on a connection of its own. The pause
# ends the first sentence (5 s) and the resume comes 4 s after.
timeout 60 python3 - "${SPEECHD_ADDRESS#unix_socket:}" "$text_p1 $text_p2" >"$tmp/p.out" 2>&1 <<'EOF'
import socket
import sys
import time

connection = socket.socket(socket.AF_UNIX)
connection.connect(sys.argv[1])
server = connection.makefile('rwb', buffering=0)


def send(*lines):
    """Sends lines; returns the last line of the reply (SSIP: code, then a space)."""
    for line in lines:
        server.write(line.encode() + b'\r\n')
    while True:
        reply = server.readline().decode().rstrip('\r\n')
        print(reply, flush=True)
        if len(reply) < 4 or reply[3] == ' ':
            return reply


send('SET self CLIENT_NAME test:speechd:main')
send('SET self OUTPUT_MODULE slogofon')
send('SPEAK')
send(sys.argv[2], '.')
time.sleep(1)
send('PAUSE self')
time.sleep(9)
send('RESUME self')
time.sleep(13)
send('QUIT')
EOF
echo $? >"$tmp/p.status"
sleep 0.5
stop_recorder

# --- R: paused and resumed again and again in one server ---
# A pause at different points of the first sentence, a resume at once or
# later; each pause must be told (704) and each resumed message end (702),
# and the server must still speak, through this module and through another.
timeout 150 python3 - "${SPEECHD_ADDRESS#unix_socket:}" >"$tmp/r.out" 2>&1 <<'EOF'
import select
import socket
import sys
import time

connection = socket.socket(socket.AF_UNIX)
connection.connect(sys.argv[1])
pending = b''
events = []


def line(deadline):
    """The server's next line, or None once the deadline has passed."""
    global pending
    while b'\n' not in pending:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([connection], [], [], left)[0]:
            return None
        data = connection.recv(4096)
        if not data:
            return None
        pending += data
    text, pending = pending.split(b'\n', 1)
    return text.decode().rstrip('\r')


def send(*lines):
    """The last line of the reply; events met meanwhile are kept."""
    for text in lines:
        connection.sendall(text.encode() + b'\r\n')
    deadline = time.monotonic() + 10
    while (reply := line(deadline)) is not None:
        if len(reply) >= 4 and reply[3] == '-':
            continue
        if reply.startswith('7'):
            events.append(reply)
        else:
            return reply
    return 'no reply'


def event(codes, seconds):
    """The first event among `codes` within `seconds`, those before it dropped."""
    deadline = time.monotonic() + seconds
    while True:
        while events:
            code = events.pop(0)[:3]
            if code in codes:
                return code
        got = line(deadline)
        if got is None:
            return 'none'
        # An event's lines before its last name the message and the client.
        if got[3:4] == ' ':
            events.append(got)


send('SET self CLIENT_NAME test:speechd:cycles')
send('SET self OUTPUT_MODULE slogofon')
send('SET self NOTIFICATION all on')
for cycle, (pause_after, resume_after) in enumerate([(0, 0), (0.05, 0.2), (0.3, 0.5), (0.6, 0), (0, 0.5),
                                                      (0.02, 0), (0.4, 0.2), (0, 0)]):
    send('SPEAK')
    send('Раз. Два. Три.', '.')
    began = event({'701'}, 10)
    time.sleep(pause_after)
    send('PAUSE self')
    paused = event({'704', '702', '703'}, 10)
    time.sleep(resume_after)
    send('RESUME self')
    ended = event({'702', '703'}, 15)
    print('cycle', cycle, began, paused, ended, flush=True)
send('SET self OUTPUT_MODULE espeak-ng')
send('SPEAK')
send('after', '.')
print('other module', event({'701'}, 10), event({'702', '703'}, 15), flush=True)
send('QUIT')
EOF
sed 's/^/  /' "$tmp/r.out"
all_cycles() { [ "$(grep -c '^cycle [0-9]* 701 704 702$' "$tmp/r.out")" -eq 8 ]; }
check "R: eight pauses in one server, each told and each resumed message spoken to its end" all_cycles
check "R: after them the server still speaks through another module" grep -qx 'other module 701 702' "$tmp/r.out"
no_server_audio() { ! grep -q 'Initialized for server audio for slogofon' "$tmp/speechd-log/speech-dispatcher.log"; }
check "R: the module refuses the server's audio, so that the server does not pause a queue it never fed" no_server_audio

PYTHONPATH=$lib python3 "$here/speechd_heard.py" "$tmp" "$tmp/speechd-log/slogofon.log"
heard=$?

# --- bad input, straight to the module ---
{
    printf 'INIT\nNO SUCH COMMAND\nSPEAK\n<speak>\xff\xfe</speak>\n.\nSPEAK\n'
    head -c $((64 << 20)) /dev/zero | tr '\0' 'a'
    printf '\n.\nSET\nrate=1000\n.\nSPEAK\nда\n.\n'
    sleep 2
    printf 'QUIT\n'
} | /usr/bin/time -f '%M' -o "$tmp/module.rss" timeout 60 "$build/sd_slogofon" "$source/data/speech-dispatcher/slogofon.conf" \
    >"$tmp/module.out" 2>"$tmp/module.log"
echo $? >"$tmp/module.status"
sed 's/^/  module: /' "$tmp/module.out"
replies_right() {
    local expected
    expected=$(printf '%s\n' "299-Slogofon is ready" "299 OK LOADED SUCCESSFULLY" "300 ERR UNKNOWN COMMAND" \
        "202 OK RECEIVING MESSAGE" "301-the message is not valid UTF-8 (byte 8)" "301 ERROR CANT SPEAK" \
        "202 OK RECEIVING MESSAGE" "301-the message is longer than 8 MiB" "301 ERROR CANT SPEAK" \
        "203 OK RECEIVING SETTINGS" "303 ERROR INVALID PARAMETER OR VALUE" \
        "202 OK RECEIVING MESSAGE" "200 OK SPEAKING" "701 BEGIN" "702 END" "210 OK QUIT")
    [ "$(cat "$tmp/module.out")" = "$expected" ]
}
check "bad input gets the protocol's error, and the module speaks the next message and quits when told" replies_right
check "the module ended with status 0" test "$(cat "$tmp/module.status")" = 0

# 4 MiB of '&', each of which might start an entity, then its STOP at once:
# stopped, and the next message spoken, well within the timeout.
{
    printf 'INIT\nSPEAK\n'
    head -c $((4 << 20)) /dev/zero | tr '\0' '&'
    printf '\n.\nSTOP\n'
    sleep 1
    printf 'SPEAK\nда\n.\n'
    sleep 2
    printf 'QUIT\n'
} | timeout 30 "$build/sd_slogofon" "$source/data/speech-dispatcher/slogofon.conf" >"$tmp/amp.out" 2>"$tmp/amp.log"
sed 's/^/  module: /' "$tmp/amp.out"
amp_replies() {
    local expected
    expected=$(printf '%s\n' "299-Slogofon is ready" "299 OK LOADED SUCCESSFULLY" \
        "202 OK RECEIVING MESSAGE" "200 OK SPEAKING" "701 BEGIN" "703 STOP" \
        "202 OK RECEIVING MESSAGE" "200 OK SPEAKING" "701 BEGIN" "702 END" "210 OK QUIT")
    [ "$(cat "$tmp/amp.out")" = "$expected" ]
}
check "a message of 4 MiB of '&' is stopped at its STOP, and the next one is spoken" amp_replies
no_stop_lines() { ! grep -q 'STOP at' "$tmp/amp.log"; }
check "unless asked (Debug 1), the module's log has no line for a STOP" no_stop_lines
check "the 64 MiB message did not fill the memory ($(cat "$tmp/module.rss") KiB at most)" \
    test "$(cat "$tmp/module.rss")" -lt $((128 << 10))

# --- started with standard output closed, as a careless parent may ---
# Its replies must not go into whatever the module opens next (libpulse's
# pipe, a library): descriptor 1 stays held by /dev/null.
mkfifo "$tmp/closed.in"
"$build/sd_slogofon" "$tmp/config/modules/slogofon.conf" <"$tmp/closed.in" >&- 2>"$tmp/closed.log" &
closed_pid=$!
watch_pid "$closed_pid"
exec 7>"$tmp/closed.in"
printf 'INIT\nSPEAK\nПревысокомногорассмотрительствующий\n.\n' >&7
sleep 1.5
fd1=$(readlink "/proc/$closed_pid/fd/1")
printf 'QUIT\n' >&7
exec 7>&-
wait_until 10 gone "$closed_pid"
wait "$closed_pid"
echo $? >"$tmp/closed.status"
check "started with standard output closed, the module keeps descriptor 1 off its own files ($fd1)" \
    test "$fd1" = /dev/null
check "and ends with status 0 when told" test "$(cat "$tmp/closed.status")" = 0

# --- the sound server killed during a message, and started again ---
# The rest of the message is not heard: STOP, with the reason in the log,
# not END; the next message, once the server is back, is spoken to its end.
mkfifo "$tmp/loss.in"
"$build/sd_slogofon" "$source/data/speech-dispatcher/slogofon.conf" <"$tmp/loss.in" >"$tmp/loss.out" 2>"$tmp/loss.log" &
loss_pid=$!
watch_pid "$loss_pid"
exec 7>"$tmp/loss.in"
printf 'INIT\nSPEAK\nПревысокомногорассмотрительствующий\n.\n' >&7
# Killed once it is heard, a second into its 10 s.
wait_until 15 grep -q '^701 BEGIN' "$tmp/loss.out"
sleep 1
stop "$pa_pid" KILL
pa_pid=
wait_until 5 grep -q '^703 STOP' "$tmp/loss.out"
start_pulseaudio "$rate" || give_up "PulseAudio did not start again"
printf 'SPEAK\nда\n.\n' >&7
wait_until 15 grep -q '^702 END' "$tmp/loss.out"
printf 'QUIT\n' >&7
exec 7>&-
wait_until 10 gone "$loss_pid"
wait "$loss_pid"
echo $? >"$tmp/loss.status"
sed 's/^/  module: /' "$tmp/loss.out"
sed 's/^/  log: /' "$tmp/loss.log"
loss_replies() {
    local expected
    expected=$(printf '%s\n' "299-Slogofon is ready" "299 OK LOADED SUCCESSFULLY" \
        "202 OK RECEIVING MESSAGE" "200 OK SPEAKING" "701 BEGIN" "703 STOP" \
        "202 OK RECEIVING MESSAGE" "200 OK SPEAKING" "701 BEGIN" "702 END" "210 OK QUIT")
    [ "$(cat "$tmp/loss.out")" = "$expected" ]
}
check "the sound server killed mid-message ends it with STOP, and the next is spoken once it is back" loss_replies
check "the module's log says why the message stopped" \
    grep -q 'the sound output went away during the message' "$tmp/loss.log"
check "and the module ends with status 0" test "$(cat "$tmp/loss.status")" = 0

finish "" && [ "$heard" -eq 0 ]
