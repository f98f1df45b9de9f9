#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a reader fuzz target with clang and runs it: the site's page readers
# (fuzz_pages, the default) or TVmaze's JSON readers (target=fuzz_tvmaze).
# Usage: [target=NAME] [max_len=BYTES] tests/fuzz/run_fuzz.sh [runs]   (default: one million inputs of up to 4 KB)
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
build="$top/build-fuzz"
runs=${1:-1000000}
target=${target:-fuzz_pages}
unset KESTRO_GUIDE_URL KESTRO_FLAG_URL KESTRO_TVMAZE_URL KESTRO_IMAGE_URL
cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "$target" -j2
corpus="$build/fuzz-corpus-$target"
mkdir -p "$corpus"
if [ "$target" = fuzz_tvmaze ]; then
    cp "$top"/tests/data/tvmaze/*.json "$corpus"/
else
    cp "$top"/tests/data/guide/*.html "$corpus"/
fi
QT_QPA_PLATFORM=offscreen "$build/tests/fuzz/$target" -runs="$runs" -max_len="${max_len:-4096}" -timeout=10 "$corpus"
