#!/usr/bin/env bash
# Presenting unchanged: bb-present-dump's lines (headless frames and figures,
# the real renderer's pictures on every present path) from the commit BASE
# and from the working tree, compared line by line.
#   tests/gpu/present_check.sh [BASE] [BUILD_DIR]
# BASE defaults to main; BUILD_DIR (this tree's build, default build) is
# built as it stands. BASE is built in a temporary worktree with this tree's
# dump (present_dump.cpp, scripted_frames.h) in it, and removed afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
base=${1:-main}
build=${2:-$root/build}
work=$(mktemp -d)
trap 'git -C "$root" worktree remove --force "$work/tree" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
git -C "$root" worktree add --detach "$work/tree" "$base" >/dev/null
# The same dump on both sides: this tree's, over whatever BASE has.
if [[ ! -f $work/tree/tests/gpu/present_dump.cmake ]]; then
  printf '\ninclude(present_dump.cmake)\n' >>"$work/tree/tests/gpu/CMakeLists.txt"
fi
cp "$root/tests/gpu/present_dump.cpp" "$root/tests/gpu/present_dump.cmake" \
  "$root/tests/gpu/scripted_frames.h" "$work/tree/tests/gpu/"
cmake -S "$work/tree" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$work/build" -j8 --target bb-present-dump >/dev/null
cmake --build "$build" -j8 --target bb-present-dump >/dev/null
"$work/build/bin/bb-present-dump" >"$work/before.txt"
"$build/bin/bb-present-dump" >"$work/after.txt"
echo "before ($base): $(wc -l <"$work/before.txt") lines, after: $(wc -l <"$work/after.txt") lines"
if diff -u "$work/before.txt" "$work/after.txt"; then
  echo "present_check: the same"
else
  echo "present_check: DIFFERENT" >&2
  exit 1
fi
