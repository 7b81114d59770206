#!/usr/bin/env bash
# Builds the Windows program's tests with mingw-w64 and runs them under Wine, in a Wine prefix of
# the build tree. A persistent server of that prefix and its boot come first, with their output
# away from CTest: Wine's background processes would otherwise inherit CTest's pipes, and CTest
# would wait for them forever.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine_bin=/usr/lib/wine

cmake --preset windows
cmake --build --preset windows -j2

mkdir -p "$WINEPREFIX"
stop_server() { "$wine_bin/wineserver" -k </dev/null >/dev/null 2>&1 || true; }
trap stop_server EXIT
"$wine_bin/wineserver" -p </dev/null >/dev/null 2>&1
"$wine_bin/wine64" wineboot --init </dev/null >/dev/null 2>&1

ctest --preset windows -j2 "$@"
