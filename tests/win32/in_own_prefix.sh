#!/bin/sh
# Runs a command in a Wine prefix of its own, booted on the display at hand. A prefix keeps the
# screen of the display its desktop came up on last, and a shared one hands that on to the next
# display until its desktop comes up there too, maybe while a first window is being placed. The
# home folder is the command's own too, empty at the start, and Wine's menu builder is off: it
# would write a Linux menu entry and icons there for every Start-menu entry a program makes.
#   in_own_prefix.sh COMMAND [ARGUMENT...]
set -u
wine=/usr/lib/wine/wine64
[ -n "${DISPLAY:-}" ] || { echo "no display: run through on_virtual_display.sh"; exit 77; }
[ -x "$wine" ] || { echo "Wine is missing (package wine64)"; exit 77; }
work=$(mktemp -d /tmp/chronak-prefix-XXXXXX)
export WINEPREFIX="$work/prefix" HOME="$work/home"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
cleanup() {
    "$(dirname "$wine")/wineserver" -k </dev/null >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$WINEPREFIX" "$HOME"
# The server and the boot with their output away from CTest's pipes (see tools/wine-tests.sh).
"$(dirname "$wine")/wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot --init </dev/null >/dev/null 2>&1
"$@"
