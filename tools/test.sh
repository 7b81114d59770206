#!/usr/bin/env bash
# Builds Chronak and runs every test: first the normal build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzzer for a bounded time (preset
# fuzz, built with clang), and last the Windows back-end's tests, built with mingw-w64 and run
# under Wine (preset windows). Name presets to run only those.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan fuzz windows)
jobs=$(nproc)
for preset in "${presets[@]}"; do
    echo "=== preset: $preset"
    if [ "$preset" = fuzz ]; then
        bash tools/fuzz.sh
        continue
    fi
    if [ "$preset" = windows ]; then
        bash tools/wine-tests.sh
        continue
    fi
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
