#!/bin/sh
# Runs Windows test programs under Wine as the unprivileged user "nobody", in a Wine prefix of
# that user: as root, Wine opens a read-only file for writing, where Windows refuses it.
#   run_unprivileged_wine.sh WINE_DIR TEST_PROGRAM FILE_HOLDER GTEST_FILTER
set -eu
wine_dir=$1 program=$2 holder=$3 filter=$4
if [ "$(id -u)" != 0 ]; then
    echo "not root: the tests already run unprivileged in the other runs"
    exit 77
fi
command -v setpriv >/dev/null || { echo "setpriv is missing"; exit 77; }
work=$(mktemp -d /tmp/chronak-wine-unprivileged-XXXXXX)
as_nobody() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
        env HOME="$work" WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8 \
            CHRONAK_WINE_UNPRIVILEGED=1 "$@"
}
cleanup() {
    as_nobody "$wine_dir/wineserver" -k </dev/null >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir "$work/prefix"
cp "$program" "$holder" "$work/"
chown -R nobody:nogroup "$work"
# The server and the boot with their output away from the caller's pipes (see tools/wine-tests.sh).
as_nobody "$wine_dir/wineserver" -p </dev/null >/dev/null 2>&1
as_nobody "$wine_dir/wine64" wineboot --init </dev/null >/dev/null 2>&1
status=0
as_nobody "$wine_dir/wine64" "$work/$(basename "$program")" --gtest_filter="$filter" \
    </dev/null >"$work/output" 2>&1 || status=$?
cat "$work/output"
exit $status
