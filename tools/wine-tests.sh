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

# Exiv2 for the photo dates, built once into the build tree from Debian's source package.
bash tools/windows-exiv2.sh "$build/exiv2"
cmake --preset windows
cmake --build --preset windows -j2

mkdir -p "$WINEPREFIX"
stop_server() { "$wine_bin/wineserver" -k </dev/null >/dev/null 2>&1 || true; }
trap stop_server EXIT
"$wine_bin/wineserver" -p </dev/null >/dev/null 2>&1
# The boot starts Wine's desktop process, which serves the windows of every program of the
# prefix. Booted without a display it has no driver, and the tests of the real dialog could show
# no window until it ends; booted on a short-lived virtual display it ends with that display,
# and the first program with a window starts it again on its own display.
boot_display=
if command -v Xvfb >/dev/null; then
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$display_file" </dev/null >/dev/null 2>&1 &
    boot_server=$!
    for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
    [ -s "$display_file" ] && boot_display=":$(cat "$display_file")"
    rm -f "$display_file"
fi
DISPLAY=$boot_display "$wine_bin/wine64" wineboot --init </dev/null >/dev/null 2>&1
if [ -n "${boot_server:-}" ]; then
    kill "$boot_server" 2>/dev/null || true
    wait "$boot_server" 2>/dev/null || true
fi

ctest --preset windows -j2 "$@"
