#!/usr/bin/env bash
# The tests' and benchmarks' Python, linted: pyflakes for mistakes (unused
# or undefined names), pycodestyle for the layout.
#
# Usage: tests/python_lint_test.sh SOURCE_DIR
set -uo pipefail
top=${1:?usage: python_lint_test.sh SOURCE_DIR}
mapfile -t files < <(find "$top/tests" "$top/bench" -name '*.py' | sort)
[ ${#files[@]} -gt 0 ] || { echo "no Python found under tests/ and bench/"; exit 1; }
status=0
pyflakes3 "${files[@]}" || status=1
pycodestyle --max-line-length=120 "${files[@]}" || status=1
[ "$status" -eq 0 ] && echo "${#files[@]} Python files linted, nothing to say"
exit "$status"
