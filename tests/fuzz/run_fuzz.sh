#!/bin/sh
# Builds the page-reader fuzz target with clang and runs it.
# Usage: [max_len=BYTES] tests/fuzz/run_fuzz.sh [runs]   (default: one million inputs of up to 4 KB)
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
build="$top/build-fuzz"
runs=${1:-1000000}
unset KESTRO_GUIDE_URL KESTRO_FLAG_URL
cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_pages -j2
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
cp "$top"/tests/data/guide/*.html "$corpus"/
QT_QPA_PLATFORM=offscreen "$build/tests/fuzz/fuzz_pages" -runs="$runs" -max_len="${max_len:-4096}" -timeout=10 "$corpus"
