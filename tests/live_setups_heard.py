"""Whether tests/live_setups_test.sh's recording holds its one tone, whole.

Usage: live_setups_heard.py WAV
"""
import sys
import capture
rate, x = capture.load_mono(sys.argv[1])
tones = capture.sounding_ms(x, rate, 1000.0)
print(f'  heard at {tones} ms of {len(x) * 1000 / rate:.0f}')
sys.exit(0 if len(tones) == 1 and abs(tones[0][1] - tones[0][0] - 500) < 20 else 1)
