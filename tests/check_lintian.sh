#!/bin/sh
# Builds the Debian package from the build folder and holds it to lintian (no error or warning
# may remain) and to what Debian asks of every package: a machine-readable copyright file, the
# changelog of a package without Debian revision, manual pages and changelog compressed by
# `gzip -9n`, every entry owned by root with mode 755 or 644.
set -eu
cpack=$1 build=$2 out=$3 version=$4
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is missing (package dpkg)"; exit 77; }
command -v lintian >/dev/null || { echo "lintian is missing (package lintian)"; exit 77; }

rm -rf "$out"
mkdir -p "$out"
# A builder whose files are open to the group (a user's private group) makes the same package.
umask 002
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    exit 1
fi
deb=$out/chronak_${version}_amd64.deb
[ -f "$deb" ] || { echo "no $deb; cpack made:"; ls "$out"; exit 1; }

failed=0
fail() {
    echo "FAILED: $*"
    failed=$((failed + 1))
}

# --fail-on none: the verdict is ours, from the tags themselves, so that the whole report shows.
lintian --fail-on none --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1 || fail "lintian could not run"
echo "--- lintian $(lintian --print-version):"
cat "$out/lintian.txt"
echo "---"
grep -q '^E: ' "$out/lintian.txt" && fail "lintian reports errors"
grep -q '^W: ' "$out/lintian.txt" && fail "lintian reports warnings"

doc=usr/share/doc/chronak
dpkg-deb --contents "$deb" >"$out/contents.txt"
for file in $doc/copyright $doc/changelog.gz usr/share/man/man1/Chronak.1.gz usr/share/man/man1/chronak-stamp.1.gz; do
    grep -q " \./$file\$" "$out/contents.txt" || fail "the package lacks /$file"
done
for file in $doc/changelog.Debian.gz usr/share/man/man1/Chronak.1 usr/share/man/man1/chronak-stamp.1; do
    grep -q " \./$file\$" "$out/contents.txt" && fail "the package holds /$file"
done
# A tar listing: permissions, owner/group, size, day, time, path.
awk '$2 != "root/root" { print "not root:root: " $0; bad = 1 } END { exit bad }' "$out/contents.txt" \
    || fail "entries not owned by root"
awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/ { print "mode " $1 ": " $6; bad = 1 } END { exit bad }' \
    "$out/contents.txt" || fail "entries with other modes than 755 and 644"

tree=$out/tree
dpkg-deb -x "$deb" "$tree"
for file in $doc/changelog.gz usr/share/man/man1/Chronak.1.gz usr/share/man/man1/chronak-stamp.1.gz; do
    [ -f "$tree/$file" ] || continue
    gzip -t "$tree/$file" || { fail "/$file is no gzip file"; continue; }
    # The header of `gzip -9n`: no flags (no name), time 0, extra flags 2 (best compression).
    header=$(od -An -tx1 -N10 "$tree/$file" | tr -d ' \n')
    case $header in
        1f8b08000000000002??) ;;
        *) fail "/$file is not compressed as gzip -9n does (header $header)" ;;
    esac
done

copyright=$tree/$doc/copyright
if [ -f "$copyright" ]; then
    head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        || fail "the copyright file is not machine-readable (no Format line)"
    grep -q '^Files: \*$' "$copyright" || fail "the copyright file has no paragraph for all files"
    grep -q '^Copyright: .*Chronak <hi@chronak.example>$' "$copyright" \
        || fail "the copyright file does not name the maker"
fi

if [ -f "$tree/$doc/changelog.gz" ] && command -v dpkg-parsechangelog >/dev/null; then
    gzip -dc "$tree/$doc/changelog.gz" >"$out/changelog"
    newest=$(dpkg-parsechangelog -l "$out/changelog" -S Version)
    [ "$newest" = "$version" ] || fail "the changelog's newest entry is $newest, the package is $version"
fi

if [ $failed -eq 0 ]; then
    rm -rf "$out"
fi
[ $failed -eq 0 ]
