#!/bin/sh
# The windows of the program at a DPI of the session (HKCU\Control Panel\Desktop\LogPixels, as
# the display settings set it), in the test program that holds the real dialog, its progress
# window and a box; their pictures are converted to PNG.
#   on_virtual_display.sh sh dpi_test.sh DPI WIN32_DIALOG_TESTS_EXE WINDOW_TEXT_EXE OUTPUT_DIR
# The Wine prefix and its persistent server come from the caller (tools/wine-tests.sh); the DPI
# it had is put back afterwards. The windows stand on a Wine desktop of 1600x1200, as large as a
# screen that is set to 144 DPI: on the virtual display Wine finds no monitor and takes a
# 640x480 screen, which the dialog at 144 DPI would stick out of.
set -u
dpi=$1 tests=$2 window_text=$3 output=$4
wine=/usr/lib/wine/wine64
[ -n "${DISPLAY:-}" ] || { echo "no display: run through on_virtual_display.sh"; exit 77; }
[ -x "$wine" ] || { echo "Wine is missing (package wine64)"; exit 77; }
key='HKCU\Control Panel\Desktop'
before=$("$wine" reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' | sed -n 's/^ *LogPixels *REG_DWORD *//p')
pictures=$(mktemp -d /tmp/chronak-dpi-XXXXXX)
restore() {
    if [ -n "$before" ]; then
        "$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$((before))" /f >/dev/null 2>&1
    else
        "$wine" reg delete "$key" /v LogPixels /f >/dev/null 2>&1
    fi
    rm -rf "$pictures"
}
trap restore EXIT
"$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || { echo "LogPixels could not be set"; exit 1; }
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
