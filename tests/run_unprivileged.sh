#!/bin/sh
# Runs a test program as the unprivileged user "nobody". Run as root: it prepares a file that
# belongs to root (so not to the test user) and copies the program where that user can reach it.
set -eu
program=$1
if [ "$(id -u)" != 0 ]; then
    echo "not root: the tests already ran unprivileged"
    exit 77
fi
command -v setpriv >/dev/null || { echo "setpriv is missing"; exit 77; }
work=$(mktemp -d /tmp/chronak-unprivileged-XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$program" "$work/tests"
mkdir "$work/foreign" "$work/tmp"
chmod 1777 "$work/tmp"
printf 'owned by root\n' > "$work/foreign/file"
chmod 644 "$work/foreign/file"
touch -d '2001-02-03 04:05:06' "$work/foreign/file"
# A state home whose folder belongs to root: the test user must neither use it nor take runs back from it.
mkdir -p "$work/foreign/state/chronak"
chmod 755 "$work/foreign/state" "$work/foreign/state/chronak"
cd "$work/tmp"
status=0
setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
    env TMPDIR="$work/tmp" XDG_STATE_HOME="$work/tmp/state" CHRONAK_FOREIGN_FILE="$work/foreign/file" \
        CHRONAK_FOREIGN_STATE_HOME="$work/foreign/state" \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
        "$work/tests" --gtest_brief=1 || status=$?
# Whatever the tests did, the file that is not theirs must be as it was.
[ "$(stat -c %Y "$work/foreign/file")" = "$(date -d '2001-02-03 04:05:06' +%s)" ] || {
    echo "the file of another user was changed"; status=1; }
exit $status
