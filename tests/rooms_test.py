"""Each room of the code uses only the rooms below it, with no circle among
them, and a room's sub-rooms serve that room alone. Held in the sources (what a file includes from the
project) and in the build files (the files a room's targets compile or name,
and the targets they link).

Usage: rooms_test.py SOURCE_DIR
"""
import os
import re
import sys

from report import Report

# The rooms and what each may use; nothing uses app/, say/, record/ or
# speechd/. A folder of a room is a room too: the programs may use those of
# playback/ (its device and its installed data) and the recorder its SDL,
# while a sub-room that serves its room (SERVES) is used by that room alone.
# A room's build compiles its sub-rooms: the ways to the device implement
# what playback/device/ declares, which never includes them.
MAY_USE = {
    'convert': set(),
    'messages': set(),
    'voice': set(),
    'files': set(),
    'playback': {'convert', 'messages'},
    'playback/installed': {'playback'},
    'playback/device': {'playback', 'convert', 'messages'},
    'playback/device/pulse': {'playback/device', 'playback', 'convert', 'messages'},
    'playback/device/sdl': {'playback/device', 'playback', 'convert', 'messages'},
    'gui': {'playback', 'messages'},
    'app': {'gui', 'playback/installed', 'playback/device', 'playback', 'convert', 'messages'},
    'say': {'files', 'playback/installed', 'playback/device', 'playback', 'convert', 'messages'},
    'record': {'files', 'gui', 'voice', 'playback/installed', 'playback/device/sdl', 'playback/device', 'playback',
               'convert', 'messages'},
    'speechd': {'files', 'speechd/protocol', 'playback/installed', 'playback/device', 'playback', 'convert',
                'messages'},
    'speechd/protocol': {'convert', 'messages'},
}
SERVES = {'playback/device/pulse': 'playback/device', 'speechd/protocol': 'speechd'}
TOP_ROOMS = [room for room in MAY_USE if '/' not in room]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# The commands whose plain arguments are files beside the build file.
NAMING_SOURCES = {'add_library', 'add_executable', 'target_sources', 'qt_add_resources'}
KEYWORDS = {'STATIC', 'SHARED', 'MODULE', 'OBJECT', 'EXCLUDE_FROM_ALL', 'WIN32', 'PUBLIC', 'PRIVATE',
            'INTERFACE'}


def room_of(top, path):
    """The innermost room holding path, or None."""
    parts = os.path.relpath(path, top).split(os.sep)
    for depth in range(len(parts), 0, -1):
        room = '/'.join(parts[:depth])
        if room in MAY_USE:
            return room
    return None


def may_compile(cmake_room, room):
    """A room's build file compiles and names its own files and its sub-rooms'."""
    return room is None or room == cmake_room or room.startswith(cmake_room + '/')


def circle_in(uses):
    """A circle of rooms in {room: rooms it uses}, as [a, b, ..., a]; None when there is none."""
    state = {}

    def visit(room, path):
        state[room] = 'open'
        for used in sorted(uses.get(room, ())):
            if state.get(used) == 'open':
                return path[path.index(used):] + [used]
            if used not in state:
                found = visit(used, path + [used])
                if found:
                    return found
        state[room] = 'done'
        return None

    for room in sorted(uses):
        if room not in state:
            found = visit(room, [room])
            if found:
                return found
    return None


def layers_of(uses):
    """Each room's height above the rooms that use none: what it uses lies lower."""
    height = {}

    def of(room):
        if room not in height:
            height[room] = 0
            height[room] = 1 + max((of(used) for used in uses.get(room, ())), default=-1)
        return height[room]

    for room in uses:
        of(room)
    return height


def without_comments(text):
    lines = []
    for line in text.splitlines():
        quoted = False
        for at, char in enumerate(line):
            if char == '"' and (at == 0 or line[at - 1] != '\\'):
                quoted = not quoted
            elif char == '#' and not quoted:
                line = line[:at]
                break
        lines.append(line)
    return '\n'.join(lines)


def cmake_commands(text):
    """(name, arguments) of each command of a CMake file, in order."""
    text = without_comments(text)
    command = re.compile(r'\b(\w+)\s*\(')
    at = 0
    while start := command.search(text, at):
        depth, quoted, at = 1, False, start.end()
        while at < len(text) and depth:
            if text[at] == '"' and text[at - 1] != '\\':
                quoted = not quoted
            elif not quoted:
                depth += {'(': 1, ')': -1}.get(text[at], 0)
            at += 1
        body = text[start.end():at - 1]
        yield start.group(1), [a.strip('"') for a in re.findall(r'"(?:\\.|[^"\\])*"|[^\s"]+', body)]


class BuildFiles:
    """What the rooms' CMakeLists.txt define, compile, name and link."""

    def __init__(self, top):
        self.top = top
        self.files = 0
        self.targets = {}          # name -> [cmake room, folder, [source paths]]
        self.links = []            # (build file, target, linked name)
        self.named = []            # (build file, cmake room, path as written, path)
        self.include_dirs = []
        for room in TOP_ROOMS:
            for folder, _, names in os.walk(os.path.join(top, room)):
                if 'CMakeLists.txt' in names:
                    self.read(os.path.join(folder, 'CMakeLists.txt'))

    def expand(self, folder, argument):
        return (argument.replace('${CMAKE_CURRENT_SOURCE_DIR}', folder)
                .replace('${PROJECT_SOURCE_DIR}', self.top).replace('${CMAKE_SOURCE_DIR}', self.top))

    def read(self, path):
        self.files += 1
        folder = os.path.dirname(path)
        room = room_of(self.top, folder)
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for command, arguments in cmake_commands(text):
            command = command.lower()
            for argument in arguments:
                for written in re.findall(r'[^\s;=]*\$\{(?:CMAKE_CURRENT_SOURCE_DIR|PROJECT_SOURCE_DIR|'
                                          r'CMAKE_SOURCE_DIR)\}[^\s;"]*', argument):
                    named = self.expand(folder, written).split('${')[0]
                    self.named.append((path, room, written, os.path.normpath(named)))
                if command in NAMING_SOURCES and '$' not in argument and argument not in KEYWORDS:
                    beside = os.path.normpath(os.path.join(folder, argument))
                    if os.path.exists(beside):
                        self.named.append((path, room, argument, beside))
            if not arguments:
                continue
            target = arguments[0]
            if command in ('add_library', 'add_executable') and not {'ALIAS', 'IMPORTED'} & set(arguments):
                self.targets[target] = [room, folder, []]
            if command in ('add_library', 'add_executable', 'target_sources') and target in self.targets:
                self.targets[target][2] += [os.path.normpath(os.path.join(folder, self.expand(folder, a)))
                                            for a in arguments[1:] if a not in KEYWORDS and '$<' not in a]
            if command in ('target_link_libraries', 'add_dependencies'):
                self.links += [(path, target, name) for name in arguments[1:]]
            if command == 'target_include_directories':
                self.include_dirs += [self.expand(folder, a) for a in arguments[1:]
                                      if os.path.isdir(self.expand(folder, a))]

    def room_of_target(self, name):
        """The room of the build file, or the one sub-room all its sources lie in."""
        room, _, sources = self.targets[name]
        rooms = {room_of(self.top, source) for source in sources if os.path.exists(source)}
        return rooms.pop() if len(rooms) == 1 and None not in rooms and rooms <= set(MAY_USE) else room


def resolve(top, including, name, include_dirs):
    """Where an include lands: beside the file, from the top, or in a folder
    the build puts on the include path; None for a file of no room."""
    for base in [os.path.dirname(including), top] + include_dirs:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def main(top):
    report = Report()

    lent = [f'{room}/ lets {used}/ be used, a sub-room that serves {SERVES[used]}/' for room, uses in MAY_USE.items()
            for used in uses if used in SERVES and SERVES[used] != room]
    unknown = []
    for room in TOP_ROOMS:
        for folder, subfolders, _ in os.walk(os.path.join(top, room)):
            subfolders[:] = [s for s in subfolders if not s.startswith(('.', '__'))]
            if room_of(top, folder) != os.path.relpath(folder, top).replace(os.sep, '/'):
                unknown.append(f'{os.path.relpath(folder, top)}/ is no room of this test: name it and what it may use')
    for line in lent + unknown:
        print('  ' + line)
    report.check(not lent and not unknown, 'every folder of the rooms is a room, and a sub-room serves its room alone',
                 f'{len(lent) + len(unknown)} do not' if lent or unknown else '')

    circle = circle_in(MAY_USE)
    height = layers_of(MAY_USE) if not circle else {}
    layers = f' ({1 + max(height.values(), default=0)} layers)' if height else ''
    report.check(not circle, f'what the rooms may use has no circle{layers}',
                 ' -> '.join(f'{room}/' for room in circle) if circle else '')
    # What the sources and the build files are found to use, room by room.
    found = {room: set() for room in MAY_USE}

    build = BuildFiles(top)
    broken = []
    for path, room, written, named in build.named:
        used = room_of(top, named)
        if not may_compile(room, used):
            broken.append(f'{os.path.relpath(path, top)} names {written} of {used}/')
    for path, target, name in build.links:
        if target in build.targets and name in build.targets:
            room, used = build.room_of_target(target), build.room_of_target(name)
            if used != room:
                found[room].add(used)
            if used != room and used not in MAY_USE[room]:
                broken.append(f'{os.path.relpath(path, top)}: {target} ({room}/) links {name} of {used}/')
    for line in broken:
        print('  ' + line)
    report.check(build.files > 0 and build.targets and not broken,
                 f'the {build.files} build files of the rooms compile their own files and link only the rooms they'
                 f' may ({len(build.targets)} targets, {len(build.links)} links)',
                 f'{len(broken)} do not' if broken else '')

    broken = []
    files = 0
    for room in TOP_ROOMS:
        for folder, _, names in os.walk(os.path.join(top, room)):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(folder, name)
                own = room_of(top, path)
                files += 1
                with open(path, encoding='utf-8') as f:
                    source = f.read()
                for included in INCLUDE.findall(source):
                    target = resolve(top, path, included, build.include_dirs)
                    used = room_of(top, target) if target else None
                    if used and used != own:
                        found[own].add(used)
                    if used and used != own and used not in MAY_USE[own]:
                        broken.append(f'{os.path.relpath(path, top)} includes "{included}" of {used}/')
    for line in broken:
        print('  ' + line)
    report.check(files > 0 and not broken, f'the {files} files of the rooms include only the rooms they may',
                 f'{len(broken)} do not' if broken else '')

    circle = circle_in(found)
    arrows = sum(len(used) for used in found.values())
    report.check(arrows > 0 and not circle, f'what the rooms use has no circle ({arrows} arrows between rooms)',
                 ' -> '.join(f'{room}/' for room in circle) if circle else '')
    return report.finish()


if __name__ == '__main__':
    sys.exit(main(os.path.realpath(sys.argv[1])))
