#!/bin/sh
# Every header of the core (platform/api, ui, stamp, hyperlink, dialog_model, sources) compiles with the
# Windows compiler beside <windows.h>, included before it and after it: no name of ours collides
# with a Windows macro or type, and no Win32 macro renames one of our methods.
set -u
source=$1
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || { echo "$compiler is missing (package g++-mingw-w64-x86-64-posix)"; exit 77; }
cd "$source" || exit 1
export compiler
# The stand-in for <windows.h> is by design never beside it.
ls platform/api/*.h ui/*.h stamp/*.h hyperlink/*.h dialog_model/*.h sources/*.h | grep -v '^platform/api/windows_names.h$' |
    xargs -P "$(nproc)" -I HEADER sh -c '
        for order in before after; do
            if [ $order = before ]; then
                text="#include <windows.h>
#include \"HEADER\""
            else
                text="#include \"HEADER\"
#include <windows.h>"
            fi
            if printf "%s\n" "$text" | "$compiler" -std=c++20 -fsyntax-only -Wall -I. -x c++ - 2>/tmp/chronak-check.$$; then
                echo "ok: HEADER, <windows.h> $order it"
            else
                echo "FAILED: HEADER, <windows.h> $order it:"
                head -n 20 /tmp/chronak-check.$$
            fi
            rm -f /tmp/chronak-check.$$
        done' > /tmp/chronak-header-checks.$$
cat /tmp/chronak-header-checks.$$
checked=$(grep -c -E '^(ok|FAILED):' /tmp/chronak-header-checks.$$)
failed=$(grep -c '^FAILED:' /tmp/chronak-header-checks.$$)
rm -f /tmp/chronak-header-checks.$$
echo "$checked header checks, $failed failed"
[ "$checked" -gt 0 ] && [ "$failed" -eq 0 ]
