#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-packages.sh"
dir="$here/build/release"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$dir" -j "$(nproc)"
if [ ! -x "$dir/bin/Chess" ]; then
  echo "The game program Chess is not built yet: only the chess rules and the tools exist so far." >&2
  exit 1
fi
exec "$dir/bin/Chess" "$@"
