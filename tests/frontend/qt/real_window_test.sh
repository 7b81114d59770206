#!/bin/sh
# The real program in a real window on a virtual display, driven by key strokes as a person
# would: the file command through Qt's own file dialog and the German question, then Esc; then
# started with paths, as a file manager starts it; then a shift through the extended dialog, and
# Ctrl+Z in the main dialog.
#   real_window_test.sh PROGRAM [PICTURE_FOLDER]
set -u
program=$1 pictures=${2:-}
for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "$tool is missing (packages xvfb, xdotool)"; exit 77; }
done
work=$(mktemp -d /tmp/chronak-window-XXXXXX)
trap 'kill $chronak $server 2>/dev/null; rm -rf "$work"' EXIT
chronak=
# How long a step may take on a busy machine before it counts as failed; a bound, not a measure.
patience=60
# Waits until the command succeeds, at most $patience seconds; false when it never did.
until_true() {
    end=$(($(date +%s) + patience))
    until "$@"; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.1
    done
}
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
until_true test -s "$work/display" || { echo "Xvfb did not start"; exit 77; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# The program's starts meet in a runtime folder of the test's own, so that a Chronak the user
# runs meanwhile neither takes the test's paths nor gives it its own.
mkdir -m 700 "$work/run" "$work/tmp"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"

# What xdotool and the program say goes to files, shown when a step fails.
exec 2>>"$work/xdotool"
fail() { echo "FAILED: $*"; cat "$work/xdotool" "$work/output"; exit 1; }
mtime() { stat -c %Y "$1"; }
atime() { stat -c %X "$1"; }
window() { timeout $patience xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
running() { kill -0 $chronak 2>/dev/null; }
not_running() { ! running; }
changed() { [ "$(mtime "$1")" != "$old" ]; }
# Esc closes the dialog, and the program ends with exit code 0; $1 says which dialog it was. With
# $2 = again, Esc is sent once a second until the program ends: right after modal windows over the
# main dialog have closed, a first Esc is now and then lost.
close_with_esc() {
    xdotool windowfocus --sync "$dialog"
    xdotool key --window "$dialog" Escape
    if [ "${2:-}" = again ]; then
        for _ in $(seq 15); do
            for _ in $(seq 10); do kill -0 $chronak 2>/dev/null || break 2; sleep 0.1; done
            xdotool key --window "$dialog" Escape
        done
    fi
    until_true not_running || fail "Esc did not close the dialog$1"
    wait $chronak
    status=$?
    chronak=
    [ $status -eq 0 ] || fail "exit code $status$1"
}
# Waits up to 10 seconds until the box with window id $1 is no longer shown, though the next box
# may have its title; false when it still is.
until_box_gone() {
    end=$(($(date +%s) + patience))
    while xdotool search --onlyvisible --name '^Chronak$' | grep -qx "$1"; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.1
    done
}
# Waits up to $1 seconds until no window titled $2 is shown; false when one still is.
until_gone() {
    end=$(($(date +%s) + $1))
    while xdotool search --onlyvisible --name "$2" >/dev/null; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.1
    done
}

# Types a path into the chooser whose title matches and takes it with Return. A completion list
# over a name, or a folder the chooser opens first, takes a Return for itself: while the chooser
# stays, Return again.
choose_in() {
    local chooser
    chooser=$(window "$1") || true
    [ -n "$chooser" ] || fail "$3 did not open"
    xdotool windowfocus --sync "$chooser"
    xdotool type --delay 5 "$2"
    xdotool key Return
    for _ in $(seq 20); do
        until_gone 2 "$1" && break
        # A chooser slow to close must not take this Return: the dialog behind it would, and its
        # button would open another chooser. Only while the chooser itself has the focus.
        xdotool windowfocus --sync "$chooser" 2>/dev/null || break
        [ "$(xdotool getwindowfocus)" = "$chooser" ] || break
        xdotool key Return
    done
    until_gone $patience "$1" || fail "$3 stays open after the path and Return"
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
choose_in '^Bitte Dateien ausw' "$work/photo.jpg" "the file dialog"
question=$(window '^Chronak$') || true
[ -n "$question" ] || fail "the question did not come"
xdotool windowfocus --sync "$question"
# Ja is the default button.
xdotool key Return
until_true changed "$work/photo.jpg"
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
timeout $patience "$program" "$work/d.jpg" >>"$work/output" 2>&1 || fail "the second start ended with $?"
[ "$(xdotool search --onlyvisible --name '^Chronak Version 1\.2$' | wc -l)" -eq 1 ] || fail "a second dialog came"
xdotool windowfocus --sync "$dialog"
xdotool key --window "$dialog" Return
question=$(window '^Chronak$') || true
[ -n "$question" ] || fail "the question did not come for the given paths"
xdotool windowfocus --sync "$question"
xdotool key Return
for file in a.jpg b.jpg given/c.jpg d.jpg; do
    until_true changed "$work/$file"
done
after=$(date +%s)
for file in a.jpg b.jpg given/c.jpg d.jpg; do
    stamped=$(mtime "$work/$file")
    [ "$stamped" -ge "$before" ] && [ "$stamped" -le "$after" ] || fail "$file has $stamped, not the moment ($before..$after)"
done
# No second question: the dialog alone is left.
until_gone $patience '^Chronak$' || fail "a second box came after the one question"
close_with_esc " with paths given"
echo "started with two files and a folder, a fourth path from a second start: one question, all stamped at $stamped"

# The extended dialog, keys only: Ctrl+E, Down to "Verschieben", Tab to the hours, 1, Tab to the
# folder button; Qt's folder chooser, the question and the subfolder question answered with their
# default Ja. Every file of the tree is an hour later; Esc, then Ctrl+Z in the main dialog and
# Return to its question and report give the times back. Its journal stays in the test's folder.
mkdir -p "$work/tree/sub"
printf 'e' >"$work/tree/e.jpg"
printf 'f' >"$work/tree/sub/f.jpg"
touch -d '2001-02-03 04:05:06' "$work/tree/e.jpg" "$work/tree/sub/f.jpg"
accessed=$(atime "$work/tree/e.jpg")
XDG_STATE_HOME="$work/state" "$program" >"$work/output" 2>&1 &
chronak=$!
dialog=$(window '^Chronak Version 1\.2$') || true
[ -n "$dialog" ] || fail "no window titled 'Chronak Version 1.2' for the extended dialog"
xdotool windowfocus --sync "$dialog"
# A chord sent to a window as events of its own leaves Ctrl held for Qt, and Tab and Esc then do
# nothing: keys with modifiers go through the keyboard, to the window with the focus.
xdotool key ctrl+e
advanced=$(window '^Chronak - Erweitert$') || true
[ -n "$advanced" ] || fail "Ctrl+E did not open the extended dialog"
xdotool windowfocus --sync "$advanced"
xdotool key Down Tab Tab Tab
xdotool type --delay 5 1
if command -v import >/dev/null && [ -n "$pictures" ] && mkdir -p "$pictures"; then
    import -window "$advanced" "$pictures/real-window-advanced.png" 2>/dev/null || true
fi
xdotool key Tab Tab Tab Tab Tab Tab Tab space
choose_in '^Bitte w.*Verzeichnis' "$work/tree" "the folder chooser of the extended dialog"
for answer in question "subfolder question"; do
    box=$(window '^Chronak$') || true
    [ -n "$box" ] || fail "the $answer did not come"
    xdotool windowfocus --sync "$box"
    xdotool key Return
    until_box_gone "$box" || fail "the $answer stays open"
done
for file in e.jpg sub/f.jpg; do
    until_true changed "$work/tree/$file"
    [ "$(mtime "$work/tree/$file")" = $((old + 3600)) ] || fail "tree/$file has $(mtime "$work/tree/$file"), not $((old + 3600))"
    [ "$(atime "$work/tree/$file")" = $((accessed + 3600)) ] || fail "tree/$file was last accessed at $(atime "$work/tree/$file")"
done
xdotool windowfocus --sync "$advanced"
xdotool key --window "$advanced" Escape
until_gone $patience '^Chronak - Erweitert$' || fail "Esc did not close the extended dialog"
xdotool windowfocus --sync "$dialog"
xdotool key ctrl+z
for answer in "undo question" "undo report"; do
    box=$(window '^Chronak$') || true
    [ -n "$box" ] || fail "the $answer did not come"
    xdotool windowfocus --sync "$box"
    xdotool key Return
    until_box_gone "$box" || fail "the $answer stays open"
done
for file in e.jpg sub/f.jpg; do
    [ "$(mtime "$work/tree/$file")" = "$old" ] || fail "Ctrl+Z left tree/$file at $(mtime "$work/tree/$file")"
    [ "$(atime "$work/tree/$file")" = "$accessed" ] || fail "Ctrl+Z left tree/$file last accessed at $(atime "$work/tree/$file")"
done
close_with_esc " after the extended dialog" again
echo "shifted a tree by an hour through the extended dialog by keys alone, and Ctrl+Z gave the times back"
