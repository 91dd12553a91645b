"""Each room of the code uses only the rooms below it: what a file includes
from the project must lie in its own room or in one the room may use.

Usage: rooms_test.py SOURCE_DIR
"""
import os
import re
import sys

from report import Report

# The rooms and what each may use; nothing uses app/, say/, record/ or speechd/.
MAY_USE = {
    'convert': set(),
    'messages': set(),
    'voice': {'messages'},
    'playback': {'convert', 'messages'},
    'gui': {'playback', 'messages'},
    'app': {'gui', 'playback', 'convert', 'messages'},
    'say': {'playback', 'convert', 'messages'},
    'record': {'gui', 'voice', 'playback', 'convert', 'messages'},
    'speechd': {'playback', 'convert', 'messages'},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def room_of(top, path):
    first = os.path.relpath(path, top).split(os.sep)[0]
    return first if first in MAY_USE else None


def resolve(top, including, name):
    """Where an include lands: beside the file, from the top, or in a room
    whose folder is on the include path; None for a file of no room."""
    for base in [os.path.dirname(including), top] + [os.path.join(top, r) for r in MAY_USE]:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def main(top):
    report = Report()
    broken = []
    files = 0
    for room in MAY_USE:
        for folder, _, names in os.walk(os.path.join(top, room)):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(folder, name)
                files += 1
                with open(path, encoding='utf-8') as f:
                    source = f.read()
                for included in INCLUDE.findall(source):
                    target = resolve(top, path, included)
                    used = room_of(top, target) if target else None
                    if used and used != room and used not in MAY_USE[room]:
                        broken.append(f'{os.path.relpath(path, top)} includes "{included}" of {used}/')
    for line in broken:
        print('  ' + line)
    report.check(files > 0 and not broken, f'the {files} files of the rooms use only the rooms they may',
                 f'{len(broken)} do not')
    return report.finish()


if __name__ == '__main__':
    sys.exit(main(os.path.realpath(sys.argv[1])))
