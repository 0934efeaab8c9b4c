#!/usr/bin/env bash
# Builds the script compiler's fuzzer with clang in build/fuzz-script and runs it for a while
# (default 45 seconds) on the seed corpus; a crash, leak or hang fails with the input saved there.
#   bash tests/platform/script/fuzz/run.sh [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
build="$root/build/fuzz-script"
seconds=${1:-45}
CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
jobs=$(nproc); [ "$jobs" -le 4 ] || jobs=4
cmake --build "$build" -j "$jobs"
corpus="$build/corpus"
mkdir -p "$corpus"
cp "$root"/tests/fixtures/script/fuzz/*.pas "$corpus"/
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/script_fuzzer" -max_total_time="$seconds" -max_len=2048 -timeout=10 -rss_limit_mb=2048 \
  -dict="$root/tests/fixtures/script/fuzz/script.dict" -artifact_prefix="$build/" -print_final_stats=1 "$corpus"
