"""Counts, in a callgrind profile of bench/tick_calls/one_code, the calls
between classes of the program inside the tick (Scheduler::tick) and inside
the output's writes (PulseStream::write, down to pa_stream_write), and prints
them: the tick's, each write's, and the classes each goes through.

A call through the library between two functions of the program (a
std::function, a shared_ptr's deleter) counts as one between them. A free
function counts as a class of its own (its namespace and name).

Usage: count_calls.py CALLGRIND_OUT...   (one per thread: --separate-threads=yes)
"""
import collections
import re
import sys

PROJECT = ('playback::', 'convert::', 'messages::', 'speechd::', 'record::', 'say::')
SINK = 'pa_stream_write'


def function_of(name):
    """The program's qualified function of a demangled name, without
    arguments, templates and lambdas; None for the library's."""
    name = re.sub(r'\[abi:\w+\]', '', name.replace('(anonymous namespace)::', ''))
    name = re.sub(r'::\{lambda.*$', '', name)
    out, depth = [], 0
    for char in name:
        if char == '<':
            depth += 1
        elif char == '>':
            depth -= 1
        elif depth == 0:
            out.append(char)
    # The name before its arguments, after its return type.
    name = ''.join(out).split('(')[0].split(' ')[-1].strip(':')
    if name == SINK:
        return name
    # The program's namespaces, and the classes it keeps outside them (TForm1, WindowTimer).
    return name if name.startswith(PROJECT) or name[:1].isupper() else None


def class_of(function):
    if function == SINK:
        return 'libpulse'
    parts = function.split('::')
    # A free function stands for itself.
    return '::'.join(parts[:-1]) if len(parts) >= 2 and parts[-2][:1].isupper() else function


def read(path):
    """{(caller, callee): calls} of every function, by the names callgrind gives."""
    names = {}
    edges = collections.Counter()

    def named(value):
        found = re.match(r'\((\d+)\)(?: (.*))?', value)
        if not found:
            return value
        if found.group(2) is not None:
            names[found.group(1)] = found.group(2)
        return names.get(found.group(1), '?')

    caller = callee = None
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            line = line.rstrip('\n')
            if line.startswith('fn='):
                caller = named(line[3:])
            elif line.startswith('cfn='):
                callee = named(line[4:])
            elif line.startswith('calls=') and caller and callee:
                edges[(caller, callee)] += int(line[6:].split()[0])
    return edges


def cross_class(edges, root_pattern):
    """Calls between classes reachable from the functions matching root_pattern:
    [(caller class, callee class, calls)], and how often the root was entered."""
    calls_from = collections.defaultdict(list)
    for (caller, callee), count in edges.items():
        calls_from[caller].append((callee, count))
    roots = {name for pair in edges for name in pair if re.search(root_pattern, name)}
    # From each function of the program, through the library's, to the next of the program's.
    counted = collections.Counter()
    seen = set()
    todo = [(root, function_of(root)) for root in roots]
    while todo:
        name, owner = todo.pop()
        if (name, owner) in seen:
            continue
        seen.add((name, owner))
        for callee, count in calls_from.get(name, []):
            target = function_of(callee)
            if target is None:
                todo.append((callee, owner))
                continue
            if owner and class_of(owner) != class_of(target):
                counted[(class_of(owner), class_of(target))] += count
            todo.append((callee, target))
    entered = sum(count for (caller, callee), count in edges.items() if callee in roots and caller not in roots)
    return counted, entered


def show(title, counted, per=1):
    total = sum(counted.values())
    print(f'{title}: {total / per:.1f} calls between classes'
          f' ({len(counted)} pairs of classes{", per write" if per != 1 else ""})')
    for (caller, callee), count in sorted(counted.items(), key=lambda item: -item[1]):
        print(f'    {count / per:7.1f}  {caller} -> {callee}')


def main(paths):
    tick = writes = None
    ticks = write_calls = 0
    for path in paths:
        edges = read(path)
        if any('playback::Scheduler::tick(' in callee for _, callee in edges):
            tick, ticks = cross_class(edges, r'playback::Scheduler::tick\(')
            continue
        # The output's thread: what writes to the server when it asks.
        writers = {caller for caller, callee in edges if callee == SINK}
        if not writers:
            continue
        pattern = '|'.join(re.escape(writer) for writer in writers)
        writes, _ = cross_class(edges, f'^({pattern})$')
        write_calls = sum(count for (caller, callee), count in edges.items() if callee == SINK)
    if not tick or not write_calls:
        print('count_calls: no tick or no write in ' + ' '.join(paths), file=sys.stderr)
        return 1
    print(f'one code: {ticks or 1} tick, then {write_calls} writes to the server while it sounded')
    show('tick', tick)
    show('write', writes, write_calls)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
