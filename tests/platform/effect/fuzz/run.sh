#!/usr/bin/env bash
# Builds the effect reader's fuzzer (with the compiler process it starts) with clang in
# build/fuzz-effect and runs it for a while (default 20 seconds) on the seed effects; a crash, leak
# or hang of this side fails with the input saved there, while the compiler's own crashes are
# failures of that input's compile.
#   bash tests/platform/effect/fuzz/run.sh [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
bash "$root/scripts/fuzz.sh" "$here" effect_fuzzer effect "$root/tests/fixtures/effect/fuzz/*.fx" "${1:-20}" \
  -max_len=2048
