#!/usr/bin/env bash
# The Win32 calls per file of each way walk_bench.exe stamps, under Wine: each way stamps a folder
# with a subfolder of FILES empty files (50 unless told) and one with an empty subfolder, with
# WINEDEBUG=+relay, and the calls
# the program makes itself (those that return into its own image, the C runtime's left out) are
# counted; their difference over FILES is what one file costs. Prints per way the calls per file
# and each call made at least once per file.
#
#   WINEPREFIX=... bench/win32_call_count.sh build/windows/bench/walk_bench.exe [FILES]
# Wine's background processes of the prefix start first, their output away from the counts' pipes,
# which they would otherwise hold open.
set -euo pipefail
program=$1
files=${2:-50}
wine=${WINE:-/usr/lib/wine/wine64}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A subfolder each, whose question the benchmark's walk answers.
mkdir -p "$work/full/folder" "$work/empty/folder"
for n in $(seq "$files"); do : >"$work/full/folder/file_$n.txt"; done
# The walk without a journal finds no state folder below a file.
: >"$work/full-no-state"
: >"$work/empty-no-state"

WINEDEBUG=-all "$wine" cmd /c exit </dev/null >/dev/null 2>&1

base=$("$objdump" -p "$program" | awk '$1 == "ImageBase" { print $2 }')
size=$("$objdump" -p "$program" | awk '$1 == "SizeOfImage" { print $2 }')
end=$(printf '%016x' $((0x$base + 0x$size)))
base=$(printf '%016x' $((0x$base)))

# The calls of one stamping that return into the program: "DLL.Function count" lines.
calls() {
    WINEDEBUG=+relay "$wine" "$program" --run "$1" "Z:$2" 1055766615 2>&1 >/dev/null </dev/null |
        awk -v lo="$base" -v hi="$end" '
            /:Call [A-Za-z0-9_]+\.[A-Za-z0-9_]+\(/ && match($0, /ret=[0-9a-fA-F]+$/) {
                ret = tolower(substr($0, RSTART + 4)); while (length(ret) < 16) ret = "0" ret
                if (ret < lo || ret >= hi) next
                name = $0; sub(/^[0-9a-f:]*Call /, "", name); sub(/\(.*/, "", name)
                if (toupper(name) ~ /^MSVCRT\./) next
                count[name]++
            }
            END { for (n in count) print n, count[n] }'
}

printf "%d files in one folder, calls the program makes per file (WINEDEBUG=+relay; in brackets without the UTF-8 conversions)\n" "$files"
for way in bare walk journal; do
    calls "$way" "$work/full" >"$work/$way.full"
    calls "$way" "$work/empty" >"$work/$way.empty"
    awk -v files="$files" -v way="$way" '
        FNR == NR { empty[$1] = $2; next }
        { full[$1] = $2 }
        END {
            for (n in empty) if (!(n in full)) full[n] = 0
            total = 0; calls = 0
            for (n in full) {
                per = (full[n] - empty[n]) / files; total += per
                if (n !~ /\.(MultiByteToWideChar|WideCharToMultiByte)$/) calls += per
                if (per >= 0.5) line[n] = per
            }
            printf "  %-8s %6.2f (%5.2f) calls per file:", way, total, calls
            for (n in line) printf " %s %.2f", n, line[n]
            printf "\n"
        }' "$work/$way.empty" "$work/$way.full"
done
