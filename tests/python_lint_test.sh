#!/usr/bin/env bash
# The Python of the tests, the benchmarks and tools/ (the generators and
# checkers of the data), linted: pyflakes for mistakes (unused or undefined
# names), pycodestyle for the layout.
#
# Usage: tests/python_lint_test.sh SOURCE_DIR
set -uo pipefail
top=${1:?usage: python_lint_test.sh SOURCE_DIR}
# tools/ names its scripts without .py: their first line says what they are.
mapfile -t files < <({ find "$top/tests" "$top/bench" "$top/tools" -name '*.py'
                       for f in "$top"/tools/*; do
                           [ -f "$f" ] && [[ $(head -n1 "$f") == '#!'*python* ]] && echo "$f"
                       done; } | sort -u)
[ ${#files[@]} -gt 0 ] || { echo "no Python found under tests/, bench/ and tools/"; exit 1; }
status=0
pyflakes3 "${files[@]}" || status=1
pycodestyle --max-line-length=120 "${files[@]}" || status=1
[ "$status" -eq 0 ] && echo "${#files[@]} Python files linted, nothing to say"
exit "$status"
