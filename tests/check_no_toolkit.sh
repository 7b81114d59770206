#!/bin/sh
# The core libraries reference no symbol of the toolkit: only the Qt front-end may.
set -u
failed=0
for library in "$@"; do
    found=$(nm -u -C "$library" | grep -E '(^|[^A-Za-z_])(Q[A-Z][A-Za-z]+(::|\()|qt_|Qt[A-Z0-9_])' | head -n 5)
    if [ -n "$found" ]; then
        echo "FAILED: $(basename "$library") needs the toolkit:"
        echo "$found"
        failed=$((failed + 1))
    else
        echo "ok: $(basename "$library")"
    fi
done
[ $failed -eq 0 ]
