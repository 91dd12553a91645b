"""First paint of programs, side by side, run in turn so that the machine's
load falls on both alike. Used by bench/startup.

  startup_times.py paint RUNS NAME=COMMAND...   start to first paint of a window
  startup_times.py summary < LINES              the medians of "NAME MS" lines

With RUNS 0 a single run of each prints "NAME MS" lines for summary.

First paint is when Qt flushes the window's first frame to the screen, as its
own painting log tells (the log costs every program the same)."""

import os
import shlex
import statistics
import subprocess
import sys
import time


def first_paint(command):
    env = dict(os.environ, QT_LOGGING_RULES='qt.widgets.painting=true')
    start = time.monotonic()
    p = subprocess.Popen(command, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env, text=True)
    try:
        for line in p.stderr:
            if 'Flushing QRegion' in line:
                return (time.monotonic() - start) * 1000
        return None
    finally:
        p.kill()
        p.wait()


def summarise(times):
    medians = {}
    for name in times:
        v = sorted(times[name])
        if not v:
            print(f'  {name}: never painted')
            continue
        medians[name] = statistics.median(v)
        print(f'  {name}: median {medians[name]:.1f} ms, min {v[0]:.1f}, max {v[-1]:.1f} (n={len(v)})')
    if len(medians) == 2:
        (a, ta), (b, tb) = medians.items()
        print(f'  ratio {a} / {b}: {ta / tb:.2f}')


def main():
    if sys.argv[1] == 'summary':
        times = {}
        for line in sys.stdin:
            name, ms = line.split()
            times.setdefault(name, []).append(float(ms))
        summarise(times)
        return
    runs, named = int(sys.argv[2]), [a.split('=', 1) for a in sys.argv[3:]]
    times = {name: [] for name, _ in named}
    for _ in range(max(runs, 1)):
        for name, command in named:
            t = first_paint(shlex.split(command))
            if t is not None:
                times[name].append(t)
    if runs == 0:
        for name, v in times.items():
            for t in v:
                print(f'{name} {t:.3f}')
        return
    summarise(times)


main()
