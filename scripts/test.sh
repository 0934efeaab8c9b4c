#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# ZELVO_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer (in build/sanitize).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-packages.sh" game tests
if [ "${ZELVO_SANITIZE:-0}" = "1" ]; then
  dir="$here/build/sanitize"; sanitize=ON
else
  dir="$here/build/test"; sanitize=OFF
fi
jobs=$(nproc)
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVO_SANITIZE=$sanitize
cmake --build "$dir" -j "$jobs"
cd "$dir"
# A test that fails is run again, up to three runs in all: the leak checker's tracer thread now and then crashes
# while it stops a process whose driver threads are exiting, which says nothing of the test.
ctest --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:3
