#!/usr/bin/env bash
# Builds Chronak and runs every test: first the normal build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer. Name presets to run only those.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan)
jobs=$(nproc)
for preset in "${presets[@]}"; do
    echo "=== preset: $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
