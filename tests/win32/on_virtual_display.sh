#!/bin/sh
# Runs a command with a virtual display of its own (its size in CHRONAK_DISPLAY_SIZE), and the
# German locale Wine's controls use.
#   on_virtual_display.sh COMMAND [ARGUMENT...]
set -u
command -v Xvfb >/dev/null || { echo "Xvfb is missing (package xvfb)"; exit 77; }
work=$(mktemp -d /tmp/chronak-display-XXXXXX)
server= manager=
trap 'kill $manager $server 2>/dev/null; rm -rf "$work"' EXIT
size=1024x768
Xvfb -displayfd 3 -screen 0 ${size}x24 -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 77; }
export DISPLAY=":$(cat "$work/display")" TZ=Europe/Berlin LANG=de_DE.UTF-8 CHRONAK_DISPLAY_SIZE=$size
# Without a window manager Wine waits for each new window to be mapped, two seconds a dialog.
if command -v openbox >/dev/null; then
    openbox </dev/null >/dev/null 2>&1 &
    manager=$!
fi
# Into a file, not CTest's pipe: Wine's desktop process, started by the first window, inherits
# the output and would keep the pipe open after the test.
"$@" </dev/null >"$work/output" 2>&1
status=$?
cat "$work/output"
exit $status
