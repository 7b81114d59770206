#!/bin/sh
# The installer as a user runs it, silently: for the current user (no administrator rights
# needed) and for all users. Each time the program must stand where the uninstall entry says,
# with its Start-menu entry; the per-user copy is started once on a virtual display; and the
# uninstaller must leave the drive and the registry as they were before.
#   installer_test.sh INSTALLER DIALOG_TEST WINDOW_TEXT_EXE FILE_HOLDER_EXE OUTPUT_DIR
# The Wine prefix and its persistent server come from the caller (tools/wine-tests.sh).
set -u
installer=$1 dialog_test=$2 window_text=$3 holder=$4 output=$5
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "Wine is missing (package wine64)"; exit 77; }
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run through tools/wine-tests.sh"; exit 77; }
drive="$WINEPREFIX/drive_c"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Chronak'

work=$(mktemp -d /tmp/chronak-installer-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
known_folder() { unix_path "$("$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"; }
installed_at() {
    "$wine" reg query "$1\\$key" /v InstallLocation 2>/dev/null | tr -d '\r' |
        sed -n 's/^ *InstallLocation *REG_SZ *//p'
}
# Everything on drive C: but the temporary folders, where the uninstaller runs a copy of itself
# that Windows too removes only at the next start.
snapshot() { (cd "$drive" && find . -path '*/Temp' -prune -o -print | sort); }

snapshot >"$work/before"
for mode in CurrentUser AllUsers; do
    case $mode in
        CurrentUser) hive=HKCU menu="$(known_folder APPDATA)/Microsoft/Windows/Start Menu/Programs" ;;
        AllUsers) hive=HKLM menu="$(known_folder ALLUSERSPROFILE)/Microsoft/Windows/Start Menu/Programs" ;;
    esac
    "$wine" "$installer" /S "/$mode" </dev/null >/dev/null 2>&1 || fail "$mode: the installer exited with $?"
    location=$(installed_at $hive)
    [ -n "$location" ] || fail "$mode: no uninstall entry under $hive"
    printf "%s: installed at %s\n" "$mode" "$location"
    folder=$(unix_path "$location")
    for file in Chronak.exe Chronak.html LIESMICH.txt Uninstall.exe; do
        [ -f "$folder/$file" ] || fail "$mode: $file is missing in $folder"
    done
    [ -f "$menu/Chronak.lnk" ] || fail "$mode: no Start-menu entry in $menu"
    case $mode in
        CurrentUser)
            case $folder in "$(known_folder LOCALAPPDATA)"/*) ;; *) fail "a per-user install outside the user's folders: $folder" ;; esac
            sh "$(dirname "$dialog_test")/on_virtual_display.sh" \
                sh "$dialog_test" window "$folder/Chronak.exe" "$window_text" "$holder" "$output" ||
                fail "the installed program did not start and close as it should"
            ;;
        AllUsers)
            case $location in 'C:\Program Files\'*) ;; *) fail "a per-machine install outside Program Files: $location" ;; esac
            ;;
    esac
    # The uninstaller hands over to a copy of itself and returns at once: wait for the copy's work.
    "$wine" "$location\\Uninstall.exe" /S "/$mode" </dev/null >/dev/null 2>&1 || fail "$mode: the uninstaller exited with $?"
    for _ in $(seq 100); do [ -d "$folder" ] || break; sleep 0.2; done
    [ ! -d "$folder" ] || fail "$mode: $folder is still there: $(ls -A "$folder")"
    [ ! -e "$menu/Chronak.lnk" ] || fail "$mode: the Start-menu entry is still there"
    [ -z "$(installed_at $hive)" ] || fail "$mode: the uninstall entry is still under $hive"
done
snapshot >"$work/after"
cmp -s "$work/before" "$work/after" || fail "left behind on drive C: $(diff "$work/before" "$work/after")"
echo "installed, started, uninstalled for the current user and for all users: nothing left behind"
