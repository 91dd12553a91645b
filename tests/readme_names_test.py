"""The README names what is there: every path it gives in the sources or the
build, every file it names within a room, every test it names, and every
benchmark of bench/ is named in it, so that a move or a rename that left the
README behind is seen.

Usage: readme_names_test.py SOURCE_DIR BUILD_DIR
"""
import glob
import os
import re
import subprocess
import sys

from report import Report

# A bare name in a room: a file of that room (or of a folder below it).
FILE_NAME = re.compile(r'^[\w.-]+\.(?:h|cpp|py|sh|txt)$')
TEST_HEAD = re.compile(r'((?:`[a-z0-9_]+`(?:, | and )?)+):')
BENCH_TOOL = ('benchmark::benchmark',)


def quoted(text):
    """Each `...` of the text, with its first word alone (the rest are arguments)."""
    return [q.split()[0] for q in re.findall(r'`([^`\n]+)`', text) if q.split()]


def exists_as_source(top, path):
    """A path in the sources, a folder, or a file named without its extension;
    a part in capitals (NAME) stands for any name there."""
    full = os.path.join(top, re.sub(r'(?<![^/])[A-Z]+(?![^/])', '*', path))
    return any(glob.glob(full + ext) for ext in ('', '.h', '.cpp', '.py', '.sh'))


def made_by_a_script(top, path):
    """A path in the build that a script of bench/ or tools/ makes when it runs:
    it names the path in its build folder."""
    named = re.compile(r"(?:BUILD|build)(?:/|}/|, ')" + re.escape(path) + r"(?![\w/])")
    for folder in ('bench', 'tools'):
        for root, _, files in os.walk(os.path.join(top, folder)):
            for f in files:
                try:
                    with open(os.path.join(root, f), encoding='utf-8') as text:
                        if named.search(text.read()):
                            return True
                except UnicodeDecodeError:
                    continue
    return False


def room_bullets(readme):
    """Each bullet of the README's list of rooms: its room and its text."""
    bullets = re.split(r'\n(?=- `)', readme)
    for bullet in bullets:
        head = re.match(r'- `([\w/]+)/`:', bullet)
        if head:
            yield head.group(1), bullet


def files_under(top, room):
    names = set()
    for _, _, files in os.walk(os.path.join(top, room)):
        names.update(files)
    return names


def test_names(build):
    """The tests CTest knows, and the programs whose cases they are."""
    listing = subprocess.run(['ctest', '--test-dir', build, '-N'], capture_output=True, text=True, check=True)
    names = set()
    for line in listing.stdout.splitlines():
        found = re.match(r'\s*Test\s+#\d+: (\S+)', line)
        if found:
            names.add(found.group(1))
            names.add(found.group(1).split('.')[0])
    return names


def benches(top):
    """bench/'s scripts (a file that runs, or a folder's run) and its benchmark programs."""
    found = []
    bench = os.path.join(top, 'bench')
    for entry in sorted(os.listdir(bench)):
        path = os.path.join(bench, entry)
        if os.path.isfile(path) and os.access(path, os.X_OK):
            found.append('bench/' + entry)
        elif os.path.isfile(os.path.join(path, 'run')):
            found.append(f'bench/{entry}/run')
    with open(os.path.join(bench, 'CMakeLists.txt'), encoding='utf-8') as cmake:
        build_text = cmake.read()
    for target in re.findall(r'add_executable\((\w+)', build_text):
        links = re.search(r'target_link_libraries\(' + target + r'\b([^)]*)\)', build_text)
        if links and any(tool in links.group(1) for tool in BENCH_TOOL):
            found.append('build/' + target)
    return found


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    top, build = sys.argv[1], sys.argv[2]
    with open(os.path.join(top, 'README.md'), encoding='utf-8') as f:
        readme = f.read()
    report = Report()
    rooms = {entry for entry in os.listdir(top) if os.path.isdir(os.path.join(top, entry))} - {'build'}

    names = quoted(readme)
    sources = [n for n in names if n.split('/')[0] in rooms and '/' in n]
    missing = sorted({n for n in sources if not exists_as_source(top, n)})
    report.check(sources and not missing, f'the {len(set(sources))} paths the README gives in the sources are there',
                 'missing: ' + ', '.join(missing) if missing else '')

    built = [n for n in names if n.startswith('build/')]
    missing = sorted({n for n in built if not os.path.exists(os.path.join(build, n[len('build/'):]))
                      and not made_by_a_script(top, n[len('build/'):].rstrip('/'))})
    report.check(built and not missing, f'the {len(set(built))} paths the README gives in the build are there',
                 'missing: ' + ', '.join(missing) if missing else '')

    in_rooms = 0
    missing = []
    for room, text in room_bullets(readme):
        there = files_under(top, room)
        for name in quoted(text):
            if FILE_NAME.match(name):
                in_rooms += 1
                if name not in there:
                    missing.append(f'{name} in {room}/')
    report.check(in_rooms and not missing, f'the {in_rooms} files the README names in its rooms are there',
                 'missing: ' + ', '.join(missing) if missing else '')

    known = test_names(build)
    tests_list = readme[readme.index('Besides the unit tests'):readme.index('Benchmarks are')]
    listed = set(re.findall(r'`([a-z0-9_]+)`', ''.join(TEST_HEAD.findall(tests_list))))
    listed |= set(re.findall(r'`([a-z0-9_]+_test)`', readme))
    listed |= set(re.findall(r'`([a-z0-9_]+)` fails until', readme))
    missing = sorted(listed - known)
    report.check(listed and not missing, f'the {len(listed)} tests the README names are tests',
                 'not tests: ' + ', '.join(missing) if missing else '')

    every = benches(top)
    unnamed = [b for b in every if f'`{b}' not in readme]
    report.check(every and not unnamed, f'the README names each of the {len(every)} benchmarks of bench/',
                 'not named: ' + ', '.join(unnamed) if unnamed else '')
    return report.finish()


if __name__ == '__main__':
    sys.exit(main())
