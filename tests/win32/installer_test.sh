#!/bin/sh
# The installer as a user runs it, silently: for the current user (no administrator rights
# needed) and for all users. Each time the program must stand where the uninstall entry says,
# with its Start-menu entry and an entry in the Apps list that names publisher, version, size,
# icon and help link; the per-user copy is started once. The silent uninstaller keeps the user's
# saved runs, and removes them with /REMOVERUNS. Both installs side by side, in either order:
# uninstalling one leaves the other whole. Installed three times over itself, the per-user copy
# still takes back the Programs folder the first install made, and leaves one that was there
# before. In the end the drive, its temporary folders included, and the registry are as they were
# before, and Wine has written nothing into the home folder.
#   in_own_prefix.sh sh installer_test.sh INSTALLER VERSION DIALOG_TEST WINDOW_TEXT_EXE FILE_HOLDER_EXE OUTPUT_DIR
# On a virtual display, in a Wine prefix and with a home folder of its own (in_own_prefix.sh).
set -u
installer=$1 version=$2 dialog_test=$3 window_text=$4 holder=$5 output=$6
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "Wine is missing (package wine64)"; exit 77; }
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run through in_own_prefix.sh"; exit 77; }
drive="$WINEPREFIX/drive_c"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Chronak'

work=$(mktemp -d /tmp/chronak-installer-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { printf 'FAILED: %s\n' "$*"; exit 1; }
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
known_folder() { unix_path "$("$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"; }
# A value of the uninstall entry: "TYPE VALUE".
entry_value() {
    "$wine" reg query "$1\\$key" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *\(REG_[A-Z]*\) *\(.*\)$/\1 \2/p"
}
# Any value of any key, "TYPE VALUE"; '' names the key's default value (named in the
# language of the display: "(Standard)" in German).
reg_value() {
    if [ -z "$2" ]; then
        "$wine" reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *([^)]*) *\(REG_[A-Z]*\) *\(.*\)$/\1 \2/p'
    else
        "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *\(REG_[A-Z]*\) *\(.*\)$/\1 \2/p"
    fi
}
installed_at() { entry_value "$1" InstallLocation | sed 's/^REG_SZ //'; }
# Everything on drive C:, the temporary folders included.
snapshot() { (cd "$drive" && find . -print | sort); }
hive_of() { case $1 in CurrentUser) echo HKCU ;; AllUsers) echo HKLM ;; esac; }
menu_of() {
    case $1 in
        CurrentUser) echo "$(known_folder APPDATA)/Microsoft/Windows/Start Menu/Programs" ;;
        AllUsers) echo "$(known_folder ALLUSERSPROFILE)/Microsoft/Windows/Start Menu/Programs" ;;
    esac
}
sendto="$(known_folder APPDATA)/Microsoft/Windows/SendTo"
programs="$(known_folder LOCALAPPDATA)/Programs"
temp=$(known_folder TEMP)
runs="$(known_folder LOCALAPPDATA)/Chronak"

install() {
    "$wine" "$installer" /S "/$1" </dev/null >/dev/null 2>&1 || fail "$1: the installer exited with $?"
}
# The uninstaller hands over to a copy of itself and returns at once: waits for the copy's work,
# its temporary folder included.
#   uninstall MODE [ARGUMENT...]
uninstall() {
    mode=$1
    shift
    location=$(installed_at "$(hive_of $mode)")
    [ -n "$location" ] || fail "$mode: nothing to uninstall"
    folder=$(unix_path "$location")
    "$wine" "$location\\Uninstall.exe" /S "$@" </dev/null >/dev/null 2>&1 || fail "$mode: the uninstaller exited with $?"
    for _ in $(seq 100); do
        [ -d "$folder" ] || [ -n "$(ls -A "$temp" 2>/dev/null | grep '^~nsu')" ] || break
        sleep 0.2
    done
    [ ! -d "$folder" ] || fail "$mode: $folder is still there: $(ls -A "$folder")"
}
# The install of a mode is whole: its files, Start-menu entry, "Senden an" for the current user
# only, the Explorer's verbs and the Apps entry.
check_installed() {
    mode=$1 hive=$(hive_of $1) menu=$(menu_of $1)
    location=$(installed_at $hive)
    [ -n "$location" ] || fail "$mode: no uninstall entry under $hive"
    folder=$(unix_path "$location")
    for file in Chronak.exe Chronak.html LIESMICH.txt Uninstall.exe; do
        [ -f "$folder/$file" ] || fail "$mode: $file is missing in $folder"
    done
    [ -f "$menu/Chronak.lnk" ] || fail "$mode: no Start-menu entry in $menu"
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
    [ "$(entry_value $hive InstallMode)" = "REG_SZ $mode" ] || fail "$mode: the entry's mode is '$(entry_value $hive InstallMode)'"
}
# "Senden an" is each user's own folder: a per-user install's link is there and leads to its
# program; an all-users install puts none into it.
check_send_to() {
    case $1 in
    CurrentUser)
        [ -f "$sendto/Chronak.lnk" ] || fail "$2: no \"Senden an\" entry in $sendto"
        grep -qaF "$(installed_at HKCU | sed 's/^C:\\//')" "$sendto/Chronak.lnk" ||
            fail "$2: the \"Senden an\" entry does not lead to the per-user program"
        ;;
    none)
        [ ! -e "$sendto/Chronak.lnk" ] || fail "$2: a \"Senden an\" entry is there"
        ;;
    esac
}
check_removed() {
    mode=$1 hive=$(hive_of $1) menu=$(menu_of $1)
    [ ! -e "$menu/Chronak.lnk" ] || fail "$mode: the Start-menu entry is still there"
    for class in '*' Directory; do
        "$wine" reg query "$hive\\Software\\Classes\\$class\\shell\\Chronak" </dev/null >/dev/null 2>&1 &&
            fail "$mode: the menu entry for $class is still there"
    done
    [ -z "$(installed_at $hive)" ] || fail "$mode: the uninstall entry is still under $hive"
}

snapshot >"$work/before"
for mode in CurrentUser AllUsers; do
    hive=$(hive_of $mode)
    install $mode
    check_installed $mode
    case $mode in
        CurrentUser) check_send_to CurrentUser "$mode" ;;
        AllUsers) check_send_to none "$mode" ;;
    esac
    location=$(installed_at $hive)
    printf "%s: installed at %s\n" "$mode" "$location"
    folder=$(unix_path "$location")
    echo "$mode: \"Zeitstempel setzen mit Chronak\" in the menu of files and folders$([ $mode = CurrentUser ] && echo ', Chronak in "Senden an"')"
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
    uninstall $mode "/$mode" $remove_runs
    if [ -n "$remove_runs" ]; then
        [ ! -e "$runs" ] || fail "$mode: the saved runs are still there after $remove_runs: $(ls -A "$runs")"
        echo "$mode: uninstalled with $remove_runs: the saved runs went too"
    else
        [ -f "$runs/20260101-120000.journal" ] || fail "$mode: the silent uninstaller removed the saved runs"
        echo "$mode: uninstalled silently: the saved runs stayed"
    fi
    check_send_to none "$mode, uninstalled"
    check_removed $mode
done
rm -rf "$runs"

# Both side by side, in either order: the one uninstalled last before goes, the other stays
# whole. The first order goes by the Apps entry's command; the second starts the uninstaller in
# the per-user folder as it stands, without naming a mode.
for order in "CurrentUser AllUsers" "AllUsers CurrentUser"; do
    set -- $order
    first=$1 second=$2
    install $first
    install $second
    check_installed $first
    check_installed $second
    check_send_to CurrentUser "$first, then $second"
    case $second in
        AllUsers) uninstall $second "/$second" ;;
        CurrentUser) uninstall $second ;;
    esac
    check_removed $second
    check_installed $first
    case $first in
        CurrentUser) check_send_to CurrentUser "$first, after the uninstall of $second" ;;
        AllUsers) check_send_to none "$first, after the uninstall of $second" ;;
    esac
    echo "$first, then $second installed; $second uninstalled: $first is whole"
    uninstall $first "/$first"
    check_removed $first
    check_send_to none "both uninstalled"
done

# Installed over itself: what the first install made is still its own to take back.
[ ! -e "$programs" ] || fail "$programs is there before the test made it: $(ls -A "$programs")"
for before in missing there; do
    [ $before = there ] && mkdir "$programs"
    install CurrentUser
    install CurrentUser
    install CurrentUser
    check_installed CurrentUser
    uninstall CurrentUser "/CurrentUser"
    check_removed CurrentUser
    case $before in
    missing)
        [ ! -e "$programs" ] || fail "installed three times: $programs, which the first install made, is still there"
        echo "installed three times and uninstalled: the Programs folder the first install made went too"
        ;;
    there)
        [ -d "$programs" ] || fail "installed three times: $programs, which was there before, went"
        echo "installed three times and uninstalled: the Programs folder that was there before stayed"
        rmdir "$programs"
        ;;
    esac
done

snapshot >"$work/after"
cmp -s "$work/before" "$work/after" || fail "left behind on drive C: $(diff "$work/before" "$work/after")"
# Wine's menu builder would write the Start-menu entries as Linux menu entries and icons there.
written=$(find "$HOME" -mindepth 1 2>/dev/null)
[ -z "$written" ] || fail "written into the home folder $HOME: $written"
echo "installed, started, uninstalled for the current user and for all users, side by side and over itself: nothing left behind, no temporary folder either, nothing in the home folder"
