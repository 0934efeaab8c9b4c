#!/usr/bin/env bash
# Builds the image reader's fuzzer with clang in build/fuzz-image and runs it for a while (default
# 30 seconds) on the seed images; a crash, leak or hang fails with the input saved there.
#   bash tests/platform/gpu/fuzz/run.sh [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
build="$root/build/fuzz-image"
seconds=${1:-30}
CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
jobs=$(nproc); [ "$jobs" -le 4 ] || jobs=4
cmake --build "$build" -j "$jobs"
corpus="$build/corpus"
mkdir -p "$corpus"
cp "$root"/tests/fixtures/gpu/fuzz/* "$corpus"/
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/image_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/" -print_final_stats=1 "$corpus"
