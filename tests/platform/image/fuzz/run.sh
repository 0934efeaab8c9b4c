#!/usr/bin/env bash
# Builds the image reader's fuzzer with clang in build/fuzz-image and runs it for a while (default
# 30 seconds) on the seed images; a crash, leak or hang fails with the input saved there.
#   bash tests/platform/image/fuzz/run.sh [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
bash "$root/scripts/fuzz.sh" "$here" image_fuzzer image "$root/tests/fixtures/image/fuzz/*" "${1:-30}" -max_len=4096
