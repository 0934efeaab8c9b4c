#!/usr/bin/env bash
# Builds the libFuzzer target TARGET of the CMake project in FOLDER with clang in build/fuzz-NAME and
# runs it for SECONDS on the seed files SEEDS (a pattern); a crash, leak or hang fails with the input
# saved there. Further arguments go to the fuzzer.
#   bash scripts/fuzz.sh FOLDER TARGET NAME 'SEEDS' SECONDS [fuzzer options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$1 target=$2 name=$3 seeds=$4 seconds=$5
shift 5
build="$root/build/fuzz-$name"
CXX=clang++ cmake -S "$folder" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
jobs=$(nproc); [ "$jobs" -le 4 ] || jobs=4
cmake --build "$build" -j "$jobs" --target "$target"
corpus="$build/corpus"
mkdir -p "$corpus"
# shellcheck disable=SC2086  # the pattern is meant to expand
cp $seeds "$corpus"/
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/" \
  -print_final_stats=1 "$@" "$corpus"
