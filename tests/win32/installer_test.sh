#!/bin/sh
# The installer as a user runs it, silently: for the current user (no administrator rights
# needed) and for all users. Each time the program must stand where the uninstall entry says,
# with its Start-menu entry and an entry in the Apps list that names publisher, version, size,
# icon and help link; the per-user copy is started once on a virtual display. The silent
# uninstaller keeps the user's saved runs, and removes them with /REMOVERUNS; in the end the
# drive, its temporary folders included, and the registry are as they were before.
#   installer_test.sh INSTALLER VERSION DIALOG_TEST WINDOW_TEXT_EXE FILE_HOLDER_EXE OUTPUT_DIR
# The Wine prefix and its persistent server come from the caller (tools/wine-tests.sh).
set -u
installer=$1 version=$2 dialog_test=$3 window_text=$4 holder=$5 output=$6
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
# A value of the uninstall entry: "TYPE VALUE".
entry_value() {
    "$wine" reg query "$1\\$key" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *\(REG_[A-Z]*\) *\(.*\)$/\1 \2/p"
}
# Any value of any key, "TYPE VALUE"; '' names the key's default value.
reg_value() {
    if [ -z "$2" ]; then
        "$wine" reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *\(REG_[A-Z]*\) *\(.*\)$/\1 \2/p'
    else
        "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *\(REG_[A-Z]*\) *\(.*\)$/\1 \2/p"
    fi
}
installed_at() { entry_value "$1" InstallLocation | sed 's/^REG_SZ //'; }
# Everything on drive C:, the temporary folders included.
snapshot() { (cd "$drive" && find . -print | sort); }
# The saved runs the prefix had before are not the test's: put aside, and back at the end.
runs="$(known_folder LOCALAPPDATA)/Chronak"
if [ -e "$runs" ]; then
    mv "$runs" "$work/runs-before"
fi
trap '[ -e "$work/runs-before" ] && rm -rf "$runs" && mv "$work/runs-before" "$runs"; rm -rf "$work"' EXIT

snapshot >"$work/before"
sendto="$(known_folder APPDATA)/Microsoft/Windows/SendTo"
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
    [ -f "$sendto/Chronak.lnk" ] || fail "$mode: no \"Senden an\" entry in $sendto"
    # The Explorer's menu of files and of folders starts the program with the path chosen.
    for class in '*' Directory; do
        verb="Software\\Classes\\$class\\shell\\Chronak"
        [ "$(reg_value "$hive\\$verb" '')" = "REG_SZ Zeitstempel setzen mit Chronak" ] ||
            fail "$mode: the menu entry for $class says '$(reg_value "$hive\\$verb" '')'"
        [ "$(reg_value "$hive\\$verb" MultiSelectModel)" = "REG_SZ Player" ] ||
            fail "$mode: the menu entry for $class takes '$(reg_value "$hive\\$verb" MultiSelectModel)'"
        [ "$(reg_value "$hive\\$verb\\command" '')" = "REG_SZ \"$location\\Chronak.exe\" \"%1\"" ] ||
            fail "$mode: the menu entry for $class runs '$(reg_value "$hive\\$verb\\command" '')'"
    done
    echo "$mode: \"Zeitstempel setzen mit Chronak\" in the menu of files and folders, Chronak in \"Senden an\""
    # The Apps list's entry.
    for row in "Publisher|REG_SZ Chronak" "DisplayVersion|REG_SZ $version" "DisplayIcon|REG_SZ $location\\Chronak.exe" \
        "HelpLink|REG_SZ https://chronak.example"; do
        name=${row%%|*} expected=${row#*|}
        [ "$(entry_value $hive "$name")" = "$expected" ] ||
            fail "$mode: $name is '$(entry_value $hive "$name")', not '$expected'"
    done
    size=$(entry_value $hive EstimatedSize)
    kib=$(( $(du -sk "$folder" | cut -f1) ))
    case $size in
        "REG_DWORD 0x"*) [ $((${size#REG_DWORD })) -gt $((kib / 2)) ] && [ $((${size#REG_DWORD })) -le $((kib * 2)) ] ||
            fail "$mode: EstimatedSize $size KiB for $kib KiB installed" ;;
        *) fail "$mode: EstimatedSize is '$size'" ;;
    esac
    printf "%s: Apps entry: Chronak by %s, version %s, %s KiB, icon and help link\n" "$mode" \
        "$(entry_value $hive Publisher | sed 's/^REG_SZ //')" "$(entry_value $hive DisplayVersion | sed 's/^REG_SZ //')" \
        $((${size#REG_DWORD }))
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
    # The saved runs of the user who uninstalls: kept by the silent uninstaller, removed on
    # request.
    mkdir -p "$runs"
    printf 'a saved run\n' >"$runs/20260101-120000.journal"
    case $mode in
        CurrentUser) remove_runs= ;;
        AllUsers) remove_runs=/REMOVERUNS ;;
    esac
    # The uninstaller hands over to a copy of itself and returns at once: wait for the copy's
    # work, its temporary folder included.
    "$wine" "$location\\Uninstall.exe" /S "/$mode" $remove_runs </dev/null >/dev/null 2>&1 ||
        fail "$mode: the uninstaller exited with $?"
    temp=$(known_folder TEMP)
    for _ in $(seq 100); do
        [ -d "$folder" ] || [ -n "$(ls -A "$temp" 2>/dev/null | grep '^~nsu')" ] || break
        sleep 0.2
    done
    [ ! -d "$folder" ] || fail "$mode: $folder is still there: $(ls -A "$folder")"
    if [ -n "$remove_runs" ]; then
        [ ! -e "$runs" ] || fail "$mode: the saved runs are still there after $remove_runs: $(ls -A "$runs")"
        echo "$mode: uninstalled with $remove_runs: the saved runs went too"
    else
        [ -f "$runs/20260101-120000.journal" ] || fail "$mode: the silent uninstaller removed the saved runs"
        echo "$mode: uninstalled silently: the saved runs stayed"
    fi
    [ ! -e "$menu/Chronak.lnk" ] || fail "$mode: the Start-menu entry is still there"
    [ ! -e "$sendto/Chronak.lnk" ] || fail "$mode: the \"Senden an\" entry is still there"
    for class in '*' Directory; do
        "$wine" reg query "$hive\\Software\\Classes\\$class\\shell\\Chronak" </dev/null >/dev/null 2>&1 &&
            fail "$mode: the menu entry for $class is still there"
    done
    [ -z "$(installed_at $hive)" ] || fail "$mode: the uninstall entry is still under $hive"
done
snapshot >"$work/after"
cmp -s "$work/before" "$work/after" || fail "left behind on drive C: $(diff "$work/before" "$work/after")"
echo "installed, started, uninstalled for the current user and for all users: nothing left behind, no temporary folder either"
