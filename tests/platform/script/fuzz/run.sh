#!/usr/bin/env bash
# Builds the script compiler's fuzzer with clang in build/fuzz-script and runs it for a while
# (default 45 seconds) on the seed corpus; a crash, leak or hang fails with the input saved there.
#   bash tests/platform/script/fuzz/run.sh [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
fixtures="$root/tests/fixtures/script/fuzz"
bash "$root/scripts/fuzz.sh" "$here" script_fuzzer script "$fixtures/*.pas" "${1:-45}" \
  -max_len=2048 -dict="$fixtures/script.dict"
