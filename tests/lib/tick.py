"""The program's tick, from the one file the build reads it from too
(playback/tick_ms.txt), so that the tests and benchmarks follow it: one code
starts every TICK_MS."""
import os

_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'playback', 'tick_ms.txt')


def _read_tick_ms():
    with open(_FILE, encoding='utf-8') as f:
        text = f.read().strip()
    if not text.isdigit() or int(text) <= 0:
        raise SystemExit(f'{_FILE}: no tick in milliseconds in it: {text!r}')
    return int(text)


TICK_MS = _read_tick_ms()
