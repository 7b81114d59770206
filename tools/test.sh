#!/usr/bin/env bash
# Builds Chronak and runs every test: first the normal build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzzer for a bounded time (preset
# fuzz, built with clang), and last the Windows back-end's tests, built with mingw-w64 and run
# under Wine (preset windows). Name presets to run only those. Each is CMakePresets.json's workflow
# of that name (configure, build, test); the Windows one runs through tools/wine-tests.sh, which
# starts the Wine server its tests share between the build and the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/debian-packages.sh
if [ -n "$(chronak_missing_packages "${chronak_packages[@]}")" ] || ! chronak_has_german_locale ||
    ! chronak_has_exiv2_source; then
    bash tools/install-deps.sh
fi

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan fuzz windows)
for preset in "${presets[@]}"; do
    echo "=== preset: $preset"
    if [ "$preset" = windows ]; then
        bash tools/wine-tests.sh
    else
        cmake --workflow --preset "$preset"
    fi
done
