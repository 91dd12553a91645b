#!/usr/bin/env bash
# clang-tidy over the product's sources (the programs' rooms, not the tests),
# with the checks of .clang-tidy: any warning fails.
#
# Usage: tests/clang_tidy_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
top=$(realpath "${1:?usage: clang_tidy_test.sh SOURCE_DIR BUILD_DIR}")
build=$(realpath "${2:?usage: clang_tidy_test.sh SOURCE_DIR BUILD_DIR}")
rooms='app|convert|files|gui|messages|playback|say|record|voice|speechd'
# clang reads the build's commands, less the options only GCC knows.
commands=$(mktemp -d)
trap 'rm -rf "$commands"' EXIT
sed -E 's/ -fvect-cost-model=[a-z]+//g' "$build/compile_commands.json" >"$commands/compile_commands.json"
run-clang-tidy -quiet -p "$commands" -j "$(nproc)" "^$top/($rooms)/.*\.cpp$" >"$build/clang-tidy.log" 2>&1
status=$?
said=$(sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E '(warning|error):' | sort -u)
if [ -n "$said" ]; then
    echo "$said"
    status=1
fi
files=$(grep -c '^clang-tidy' "$build/clang-tidy.log")
[ "$status" -eq 0 ] && echo "clang-tidy: $files files, nothing to say"
exit "$status"
