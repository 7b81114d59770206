#!/bin/sh
# The windows of the program at a DPI of the session (HKCU\Control Panel\Desktop\LogPixels, as
# the display settings set it), in the test program that holds the real dialog, its progress
# window and a box; their pictures are converted to PNG.
#   on_virtual_display.sh sh in_own_prefix.sh sh dpi_test.sh DPI WIN32_DIALOG_TESTS_EXE WINDOW_TEXT_EXE OUTPUT_DIR
# The windows stand on a Wine desktop of 1600x1200, as large as a screen that is set to 144 DPI:
# on the virtual display Wine finds no monitor and takes a 640x480 screen, which the dialog at
# 144 DPI would stick out of. That desktop and the DPI are settings of the whole prefix, so the
# run has a prefix of its own (in_own_prefix.sh), which the other tests never see.
set -u
dpi=$1 tests=$2 window_text=$3 output=$4
wine=/usr/lib/wine/wine64
[ -n "${WINEPREFIX:-}" ] || { echo "no prefix of its own: run through in_own_prefix.sh"; exit 77; }
work=$(mktemp -d /tmp/chronak-dpi-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pictures"
pictures=$work/pictures
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1 ||
    { echo "LogPixels could not be set"; exit 1; }
desktop="/desktop=chronak-dpi,1600x1200"
# The first program on a new desktop formats dates in English whatever LANG says (see
# dialog_gui_test.sh): a look for a window is that program here.
"$wine" explorer "$desktop" "$window_text" 'no such window' 1 </dev/null >/dev/null 2>&1
# The desktop does not pass the exit code on: the test's own summary says how it went.
CHRONAK_EXPECTED_DPI=$dpi CHRONAK_PICTURES="Z:$pictures" \
    "$wine" explorer "$desktop" "$tests" --gtest_filter='Win32DialogAtDpi.*' </dev/null >"$pictures/output" 2>&1
sed -i "s/\r$//" "$pictures/output"
cat "$pictures/output"
status=1
if grep -qx '\[  PASSED  \] 1 test\.' "$pictures/output" && ! grep -q '^\[  FAILED  \]' "$pictures/output"; then
    status=0
fi
mkdir -p "$output"
for picture in "$pictures"/*.bmp; do
    [ -f "$picture" ] || continue
    name=$(basename "$picture" .bmp)
    if command -v convert >/dev/null && convert "$picture" "$output/$name.png" 2>/dev/null; then
        echo "picture: $output/$name.png"
    else
        cp "$picture" "$output/" && echo "picture: $output/$name.bmp"
    fi
done
exit $status
