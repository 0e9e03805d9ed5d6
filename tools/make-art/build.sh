#!/usr/bin/env bash
# Builds the art tool and draws the program's two images.
#
#   tools/make-art/build.sh [OUTPUT_DIR]
#
# OUTPUT_DIR defaults to the repository's assets/ directory. The tool is built
# in $MAKE_ART_BUILD_DIR (default: build-make-art at the repository root).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${MAKE_ART_BUILD_DIR:-$repo/build-make-art}
out=${1:-$repo/assets}
jobs=$(nproc)
((jobs > 8)) && jobs=8

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
"$build/make-art" "$out"
