#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Only the game is built: the program, the
# engine library and the data files beside them; no tests, no benchmarks.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-packages.sh" game
dir="$here/build/release"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVO_BUILD_TESTS=OFF -DZELVO_BUILD_BENCH=OFF
cmake --build "$dir" -j "$(nproc)" --target Chess Engine game_data
exec "$dir/bin/Chess" "$@"
