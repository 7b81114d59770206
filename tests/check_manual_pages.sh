#!/bin/sh
# Installs into a scratch prefix and opens each program's manual page by the program's name, as
# `man NAME` does, through man and groff with every warning on: a page must be found under its
# program's name, render in German, and draw no warning at all.
set -eu
cmake=$1 build=$2 prefix=$3
command -v man >/dev/null || { echo "man is missing (package man-db)"; exit 77; }
command -v groff >/dev/null || command -v nroff >/dev/null || { echo "groff is missing (package groff-base)"; exit 77; }

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
trap 'rm -rf "$prefix"' EXIT
manpath=$prefix/share/man

failed=0
fail() {
    echo "FAILED: $*"
    failed=$((failed + 1))
}

# program | a line of the rendered page | another
check_page() {
    program=$1
    shift
    found=$(man -M "$manpath" -w "$program" 2>&1) || { fail "$program: no manual page: $found"; return; }
    [ "$found" = "$manpath/man1/$program.1.gz" ] || fail "$program: man found $found"
    page=$prefix/$program.txt
    warnings=$prefix/$program.warnings
    if ! LC_ALL=C.UTF-8 MANWIDTH=80 man -M "$manpath" --warnings=w -E UTF-8 "$program" >"$page" 2>"$warnings"; then
        fail "$program: man failed"
    fi
    if [ -s "$warnings" ]; then
        fail "$program: warnings while rendering:"
        cat "$warnings"
    fi
    # Where a line breaks is the layout's business, not the text's.
    text=$(tr '\n' ' ' <"$page" | tr -s ' ')
    for expected in "$@"; do
        case $text in
            *"$expected"*) ;;
            *) fail "$program: the page lacks '$expected'" ;;
        esac
    done
    echo "ok: $program ($(wc -l <"$page") lines)"
}

check_page Chronak \
    "Chronak - Datum und Uhrzeit von Dateien setzen" \
    "ÜBERSICHT" \
    "Dateien wählen ... und Datum zuweisen" \
    "Verzeichnis wählen ... und allen Dateien Datum zuweisen" \
    "01.01.1970, 00:00:01 Uhr" \
    "19.01.2038, 03:14:07 Uhr" \
    "Strg+Z" \
    "~/.local/state/chronak/" \
    "chronak-stamp(1)"
check_page chronak-stamp \
    "chronak-stamp - Erstellungs-, Änderungs- und Zugriffszeit von Dateien setzen" \
    "--undo"

[ $failed -eq 0 ]
