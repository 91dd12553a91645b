"""The program's tick (kTickInterval of playback/tick.h), read from
there, so that the tests and benchmarks follow it: one code starts every
TICK_MS."""
import os
import re

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'playback', 'tick.h')


def _read_tick_ms():
    with open(_HEADER, encoding='utf-8') as f:
        found = re.search(r'kTickInterval\{(\d+)\}', f.read())
    if not found:
        raise SystemExit(f'{_HEADER}: no kTickInterval{{...}} in it')
    return int(found.group(1))


TICK_MS = _read_tick_ms()
