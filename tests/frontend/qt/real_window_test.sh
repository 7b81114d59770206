#!/bin/sh
# The real program in a real window on a virtual display, driven by key strokes as a person
# would: the file command through Qt's own file dialog and the German question, then Esc; then
# started with paths, as a file manager starts it.
#   real_window_test.sh PROGRAM [PICTURE_FOLDER]
set -u
program=$1 pictures=${2:-}
for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "$tool is missing (packages xvfb, xdotool)"; exit 77; }
done
work=$(mktemp -d /tmp/chronak-window-XXXXXX)
trap 'kill $chronak $server 2>/dev/null; rm -rf "$work"' EXIT
chronak=
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 77; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# What xdotool and the program say goes to files, shown when a step fails.
exec 2>>"$work/xdotool"
fail() { echo "FAILED: $*"; cat "$work/xdotool" "$work/output"; exit 1; }
mtime() { stat -c %Y "$1"; }
atime() { stat -c %X "$1"; }
window() { timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
# Esc closes the dialog, and the program ends with exit code 0; $1 says which dialog it was.
close_with_esc() {
    xdotool windowfocus --sync "$dialog"
    xdotool key --window "$dialog" Escape
    for _ in $(seq 150); do kill -0 $chronak 2>/dev/null || break; sleep 0.1; done
    kill -0 $chronak 2>/dev/null && fail "Esc did not close the dialog$1"
    wait $chronak
    status=$?
    chronak=
    [ $status -eq 0 ] || fail "exit code $status$1"
}
# Waits up to $1 seconds until no window titled $2 is shown; false when one still is.
until_gone() {
    end=$(($(date +%s) + $1))
    while xdotool search --onlyvisible --name "$2" >/dev/null; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.1
    done
}

printf 'photo' >"$work/photo.jpg"
printf 'other' >"$work/other.jpg"
touch -d '2001-02-03 04:05:06' "$work/photo.jpg" "$work/other.jpg"
old=$(mtime "$work/other.jpg")

# The pickers start at the present moment, which the command then writes.
before=$(date +%s)
"$program" >"$work/output" 2>&1 &
chronak=$!
dialog=$(window '^Chronak Version 1\.2$') || true
[ -n "$dialog" ] || fail "no window titled 'Chronak Version 1.2'"
xdotool windowfocus --sync "$dialog"
# The file button has the focus at start: Enter presses it.
xdotool key --window "$dialog" Return
chooser=$(window '^Bitte Dateien ausw') || true
[ -n "$chooser" ] || fail "the file dialog did not open"
xdotool windowfocus --sync "$chooser"
xdotool type --delay 5 "$work/photo.jpg"
xdotool key Return
# A completion list that popped up over the name takes the first Return for itself: while the
# chooser stays, Return again.
for _ in $(seq 20); do
    until_gone 2 '^Bitte Dateien ausw' && break
    xdotool windowfocus --sync "$chooser"
    xdotool key Return
done
until_gone 10 '^Bitte Dateien ausw' || fail "the file dialog stays open after the name and Return"
question=$(window '^Chronak$') || true
[ -n "$question" ] || fail "the question did not come"
xdotool windowfocus --sync "$question"
# Ja is the default button.
xdotool key Return
for _ in $(seq 150); do [ "$(mtime "$work/photo.jpg")" != "$old" ] && break; sleep 0.1; done
after=$(date +%s)
stamped=$(mtime "$work/photo.jpg")
[ "$stamped" -ge "$before" ] && [ "$stamped" -le "$after" ] || fail "photo.jpg has $stamped, not the moment the dialog opened at ($before..$after)"
[ "$(atime "$work/photo.jpg")" = "$stamped" ] || fail "last access differs from last write"
[ "$(mtime "$work/other.jpg")" = "$old" ] || fail "other.jpg was touched"

close_with_esc ""
echo "stamped through the real window at $stamped, closed with Esc, exit code 0"

# Started with paths, as a file manager starts it: the one button has the focus, one question,
# and the two files and the file in the folder carry the moment.
mkdir "$work/given"
printf 'a' >"$work/a.jpg"
printf 'b' >"$work/b.jpg"
printf 'c' >"$work/given/c.jpg"
touch -d '2001-02-03 04:05:06' "$work/a.jpg" "$work/b.jpg" "$work/given/c.jpg"
before=$(date +%s)
"$program" "$work/a.jpg" "$work/b.jpg" "$work/given" >"$work/output" 2>&1 &
chronak=$!
dialog=$(window '^Chronak Version 1\.2$') || true
[ -n "$dialog" ] || fail "no window titled 'Chronak Version 1.2' with paths given"
xdotool windowfocus --sync "$dialog"
# Its picture shows the line under the pickers that says what was given.
if command -v import >/dev/null && [ -n "$pictures" ] && mkdir -p "$pictures"; then
    import -window "$dialog" "$pictures/real-window-given-paths.png" 2>/dev/null || true
fi
# A second start with a path hands it to this dialog and ends; the dialog then has four.
printf 'd' >"$work/d.jpg"
touch -d '2001-02-03 04:05:06' "$work/d.jpg"
timeout 30 "$program" "$work/d.jpg" >>"$work/output" 2>&1 || fail "the second start ended with $?"
[ "$(xdotool search --onlyvisible --name '^Chronak Version 1\.2$' | wc -l)" -eq 1 ] || fail "a second dialog came"
xdotool windowfocus --sync "$dialog"
xdotool key --window "$dialog" Return
question=$(window '^Chronak$') || true
[ -n "$question" ] || fail "the question did not come for the given paths"
xdotool windowfocus --sync "$question"
xdotool key Return
for file in a.jpg b.jpg given/c.jpg d.jpg; do
    for _ in $(seq 150); do [ "$(mtime "$work/$file")" != "$old" ] && break; sleep 0.1; done
done
after=$(date +%s)
for file in a.jpg b.jpg given/c.jpg d.jpg; do
    stamped=$(mtime "$work/$file")
    [ "$stamped" -ge "$before" ] && [ "$stamped" -le "$after" ] || fail "$file has $stamped, not the moment ($before..$after)"
done
# No second question: the dialog alone is left.
until_gone 10 '^Chronak$' || fail "a second box came after the one question"
close_with_esc " with paths given"
echo "started with two files and a folder, a fourth path from a second start: one question, all stamped at $stamped"
