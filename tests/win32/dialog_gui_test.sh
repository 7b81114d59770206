#!/bin/sh
# The real Chronak.exe under Wine on a virtual display, driven by key strokes as a person would.
#   on_virtual_display.sh sh dialog_gui_test.sh SCENARIO CHRONAK_EXE WINDOW_TEXT_EXE FILE_HOLDER_EXE OUTPUT_DIR [CLIPBOARD_EXE]
# SCENARIO: window (texts, screenshot, Esc), files (pickers, open-file dialog, question),
# busy (a file another Wine process holds), folder (folder browser, both questions, the tree),
# read-only (a file without write permission), typing (what typed into the system's pickers
# shows and stamps, separators, Ctrl+Z and the menu inside a picker), many (4,000 files with long
# names, their list pasted into the open-file dialog), extended (the extended dialog from the
# menu key and from Ctrl+E, a shift of a tree through the folder browser, then Ctrl+Z), reference
# (the extended dialog's reference file, named as Windows writes a path), help (F1 where no
# program opens the page).
# The Wine prefix and its persistent server come from the caller (tools/wine-tests.sh). The
# folder, extended and read-only runs go as the unprivileged user "nobody" in a prefix of its own: a
# folder browser steered by key strokes that ends up in a wrong folder must find nothing there
# it may change, and as root Wine writes to a read-only file where Windows refuses.
set -u
scenario=$1 program=$2 window_text=$3 holder=$4 output=$5 clipboard=${6:-}
wine=/usr/lib/wine/wine64
[ -n "${DISPLAY:-}" ] || { echo "no display: run through on_virtual_display.sh"; exit 77; }
for tool in xdotool openbox; do
    command -v $tool >/dev/null || { echo "$tool is missing (packages xdotool, openbox)"; exit 77; }
done
[ -x "$wine" ] || { echo "Wine is missing (package wine64)"; exit 77; }
locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' ||
    { echo "the locale de_DE.UTF-8 is not generated: Wine's own dialogs would speak English"; exit 77; }

unprivileged=
case $scenario in folder | extended | read-only) unprivileged=1 ;; esac
if [ -n "$unprivileged" ]; then
    [ "$(id -u)" = 0 ] || { echo "not root: the program cannot be run as a user that owns only the test's files"; exit 77; }
    command -v setpriv >/dev/null || { echo "setpriv is missing (package util-linux)"; exit 77; }
fi

work=$(mktemp -d /tmp/chronak-wine-gui-XXXXXX)
chronak= holding=
cleanup() {
    kill $chronak $holding 2>/dev/null
    [ -n "$unprivileged" ] && as_user "$(dirname "$wine")/wineserver" -k </dev/null >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
# Wine as the user the scenario runs as.
as_user() {
    if [ -n "$unprivileged" ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env HOME="$work" WINEPREFIX="$work/prefix" USER=nobody LOGNAME=nobody "$@"
    else
        "$@"
    fi
}
unset LC_ALL LC_MESSAGES LC_CTYPE
if [ -n "$unprivileged" ]; then
    chmod 755 "$work"
    mkdir "$work/prefix"
    cp "$program" "$window_text" "$work/"
    program="$work/$(basename "$program")" window_text="$work/$(basename "$window_text")"
    chown -R nobody:nogroup "$work"
    # The server and the boot with their output away from CTest's pipes (see tools/wine-tests.sh).
    as_user "$(dirname "$wine")/wineserver" -p </dev/null >/dev/null 2>&1
    as_user "$wine" wineboot --init </dev/null >/dev/null 2>&1
fi

exec 2>>"$work/log"
fail() {
    printf 'FAILED: %s\n' "$*"
    if command -v import >/dev/null && mkdir -p "$output" &&
        import -window root "$output/failed-$scenario.png" 2>/dev/null; then
        echo "the screen then: $output/failed-$scenario.png"
    fi
    cat "$work/log" "$work/output" 2>/dev/null
    exit 1
}
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
stamps() { stat -c '%Y %X' "$1"; }
# Polled: a search that meets a window as it goes away ends with an X error instead of waiting.
window() {
    for _ in $(seq 300); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.1
    done
    return 1
}
# What a window of the program says, as Windows holds its texts (title first, then the controls).
texts() { as_user "$wine" "$window_text" "$1" 20 </dev/null 2>>"$work/log"; }
focus() { xdotool windowactivate --sync "$1" 2>/dev/null || true; xdotool windowfocus --sync "$1"; }
# After a right click: the context menu is up before its keys are sent.
menu_shows() { as_user "$wine" "$window_text" --menu 10 </dev/null 2>>"$work/log" || fail "no context menu showed"; }
# The text of the message box that is up, checked (exact: the same; pattern: grep -E on its
# one-line form), then its answer by key.
check_and_answer_box() {
    how=$1 expected=$2 key=$3
    box=$(window '^Chronak$') || true
    [ -n "$box" ] || fail "no message box came (expected: $expected)"
    said=$(texts Chronak | sed -n 's/^Static|65535|//p')
    case $how in
    exact) [ "$said" = "$expected" ] ;;
    *) printf '%s\n' "$said" | grep -qE "$expected" ;;
    esac || fail "the box says '$said', expected '$expected'"
    focus "$box"
    xdotool key "$key"
    for _ in $(seq 100); do xdotool search --onlyvisible --name '^Chronak$' >/dev/null || break; sleep 0.1; done
}
answer_box() { check_and_answer_box exact "$1" "$2"; }
answer_box_matching() { check_and_answer_box pattern "$1" "$2"; }
# Takes the last run back through what the key or the menu opened. Where the program could not
# record the run it says so, and there is nothing to restore.
undo_last_run() {
    box=$(window '^Chronak$') || true
    [ -n "$box" ] || fail "no box came for the undo"
    said=$(texts Chronak | sed -n 's/^Static|65535|//p')
    case $said in
    'Der letzte Lauf kann nicht rückgängig gemacht werden: '*)
        answer_box "$said" Return
        echo "undo reached, but the run was not recorded: $said"
        return 1
        ;;
    esac
    answer_box_matching "$1" Return
    answer_box_matching "$2" Return
}
start() {
    # Under Wine the first program on a new display, the one that brings up Wine's desktop,
    # formats dates in English whatever LANG says; a look for a window is that program here.
    as_user "$wine" "$window_text" 'no such window' 1 </dev/null >/dev/null 2>&1
    as_user "$wine" "$program" "$@" </dev/null >"$work/output" 2>&1 &
    chronak=$!
    dialog=$(window '^Chronak Version 1\.2$') || true
    [ -n "$dialog" ] || fail "no window titled 'Chronak Version 1.2'"
    focus "$dialog"
}
# Day and time as typed into the pickers: Tab reaches a picker with no field selected, Right
# selects the first, digits fill a field, Right goes on. Then Tab to the folder button and on to
# the file button, where the focus stood at the start.
type_moment() {
    xdotool key Tab Right
    xdotool type --delay 40 16; xdotool key Right
    xdotool type --delay 40 06; xdotool key Right
    xdotool type --delay 40 2003
    xdotool key Tab Right
    xdotool type --delay 40 14; xdotool key Right
    xdotool type --delay 40 30; xdotool key Right
    xdotool type --delay 40 15
    pickers=$(texts 'Chronak Version 1.2' | grep '^SysDateTimePick32' | cut -d'|' -f3 | tr '\n' ' ')
    [ "$pickers" = "16.6.2003 14:30:15 " ] || [ "$pickers" = "16.06.2003 14:30:15 " ] ||
        fail "the pickers show '$pickers'"
    xdotool key Tab
}
# Opens the files in the open-file dialog of the title given (a pattern): first the folder, then
# the quoted names in it.
choose_in() {
    chooser=$(window "$1") || true
    [ -n "$chooser" ] || fail "the open-file dialog '$1' did not open"
    shift
    texts "$(xdotool getwindowname "$chooser")" | grep -qxF 'ComboBox|1136|Alle Dateien (*.*)' ||
        fail "the open-file dialog's filter is not 'Alle Dateien (*.*)': $(texts "$(xdotool getwindowname "$chooser")" | grep '^ComboBox')"
    focus "$chooser"
    title=$(xdotool getwindowname "$chooser")
    name_box_is() {
        for _ in $(seq 100); do
            [ "$(texts "$title" | sed -n 's/^ComboBoxEx32|1148|//p')" = "$1" ] && return 0
            sleep 0.1
        done
        return 1
    }
    # Coming from another folder the dialog empties the name box once it stands in the folder
    # typed; in that folder already it leaves the path there, selected, for the names to replace.
    before=$(texts "$title" | sed -n 's/^ComboBox|1137|//p')
    xdotool type --delay 5 "$(winpath "$1")\\"
    name_box_is "$(winpath "$1")\\" || fail "the name box never showed the folder typed"
    xdotool key Return
    if [ "$before" != "$(basename "$1")" ]; then
        name_box_is '' || fail "the open-file dialog did not go from '$before' to $1"
    fi
    shift
    xdotool type --delay 5 "$*"
    xdotool key Return
}
choose_files() { choose_in '^Bitte Dateien auswählen \.\.\. $' "$@"; }
# Chooses the folder in the folder browser that has just been opened, by keys.
browse_to() {
    browser=$(window '^Verzeichnis auswählen$') || browser=$(window 'Ordner') || true
    [ -n "$browser" ] || fail "the folder browser did not open"
    texts "$(xdotool getwindowname "$browser")" | grep -qxF 'Static|14146|Bitte wählen Sie das Verzeichnis ...' ||
        fail "the folder browser lacks the title line"
    focus "$browser"
    # The tree from the desktop: the file system's root "/", then the folders by their names,
    # each typed once the level above has been opened and listed. Tab until the tree has the
    # keyboard: where the focus starts is the browser's affair.
    title=$(xdotool getwindowname "$browser")
    # The tree's selected item, as "TEXT|expanded or closed|listed or none".
    tree_item() { texts "$title" | sed -n 's/^tree|14145|//p'; }
    tree_becomes() {
        for _ in $(seq 50); do
            # shellcheck disable=SC2254 # the argument is a pattern
            case "$(tree_item)" in $1) return 0 ;; esac
            sleep 0.1
        done
        return 1
    }
    for _ in 1 2 3 4 5; do
        texts "$title" | grep -qxF 'focus|14145' && break
        xdotool key Tab
    done
    texts "$title" | grep -qxF 'focus|14145' || fail "the folder tree never got the keyboard focus"
    xdotool key Home Down Right
    for name in $(echo "$1" | tr / ' '); do
        tree_becomes '*|expanded|listed' || fail "the folder above $name was never listed ($(tree_item))"
        xdotool key Right
        xdotool type --delay 30 "$name"
        if ! tree_becomes "$name|*"; then
            # The tree's type-ahead starts afresh after a pause between two letters, which a busy
            # machine makes of a long name among many folders: then down the list from the top.
            echo "typing $name selected '$(tree_item)': the folders above it are gone through one by one"
            xdotool key Left
            tree_becomes '*|expanded|listed' || fail "the folder above $name was left ($(tree_item))"
            xdotool key Right
            for _ in $(seq 500); do
                case "$(tree_item)" in "$name|"*) break ;; esac
                xdotool key Down
            done
            tree_becomes "$name|*" || fail "$name was not found among the folders ($(tree_item))"
        fi
        xdotool key Right
    done
    xdotool key Return
}
# The program ends within ten seconds of the key named, with exit code 0.
expect_clean_exit() {
    for _ in $(seq 100); do kill -0 $chronak 2>/dev/null || break; sleep 0.1; done
    kill -0 $chronak 2>/dev/null && fail "$1 did not close the dialog"
    wait $chronak
    status=$?
    chronak=
    [ $status -eq 0 ] || fail "exit code $status after $1"
}
close_with_esc() {
    focus "$dialog"
    xdotool key Escape
    expect_clean_exit Esc
}

old=981169506  # 2001-02-03 04:05:06 UTC
moment=1055766615  # 2003-06-16 14:30:15 in Berlin
make_file() {
    mkdir -p "$(dirname "$1")"
    printf '%s' "$2" >"$1"
    touch -d "@$old" "$1"
    [ -z "$unprivileged" ] || chown -R nobody:nogroup "$work"
}
# The file command on a.txt, b.txt and c.txt of a folder, where b.txt is refused with the given
# text: a.txt is stamped, b.txt and the file after it keep their times.
stamp_three_refused_at_b() {
    start
    type_moment
    xdotool key Tab Return
    choose_files "$1" '"a.txt" "b.txt" "c.txt"'
    answer_box 'Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?\n3 Dateien ausgewählt' Return
    answer_box "$2\\n$(winpath "$1/b.txt")" Return
    [ "$(stamps "$1/a.txt")" = "$moment $moment" ] || fail "a.txt, before b.txt, was not stamped"
    [ "$(stamps "$1/b.txt")" = "$old $old" ] || fail "the refused b.txt was changed"
    [ "$(stamps "$1/c.txt")" = "$old $old" ] || fail "c.txt, after b.txt, was touched"
}

# Key names, and "=TEXT" for text typed as it stands.
press() {
    for token in "$@"; do
        case $token in
        =*) xdotool type --delay 40 "${token#=}" ;;
        *) xdotool key "$token" ;;
        esac
    done
}
pickers_shown() { texts 'Chronak Version 1.2' | grep '^SysDateTimePick32' | cut -d'|' -f3 | tr '\n' ' '; }
focused() { texts 'Chronak Version 1.2' | sed -n 's/^focus|//p'; }
# Wine's picker says 5.2.1999 where Windows says 05.02.1999: both are read without those zeros.
without_leading_zeros() { printf '%s' "$1" | sed -E 's/\b0([0-9])\./\1./g'; }
focus_becomes() {
    for _ in $(seq 50); do [ "$(focused)" = "$1" ] && return 0; sleep 0.1; done
    return 1
}
# Waits for the keys sent to reach the pickers, read as "DATE TIME".
pickers_become() {
    for _ in $(seq 50); do
        pickers=$(pickers_shown)
        [ "$(without_leading_zeros "$pickers")" = "$(without_leading_zeros "$1 ")" ] && return 0
        sleep 0.1
    done
    return 1
}
range_text='Datum und Uhrzeit lassen sich nicht als Zeitstempel speichern.\nBitte wählen Sie einen Zeitpunkt '\
'zwischen dem 01.01.1970, 01:00:01 Uhr und dem 19.01.2038, 04:14:07 Uhr.'
# One row of the typing table in a dialog of its own: the keys from the file button, what the
# pickers then show and which control has the focus, then the file command on photo.jpg, which
# gets the moment or stays as it was after the range box.
typing_row() {
    name=$1 shown=$2 focus_id=$3 outcome=$4
    shift 4
    make_file "$work/typing/photo.jpg" photo
    start
    press "$@"
    pickers_become "$shown" || fail "$name: the pickers show '$pickers', expected '$shown'"
    [ "$(focused)" = "$focus_id" ] || fail "$name: the focus is on $(focused), expected $focus_id"
    for _ in 1 2 3 4; do
        [ "$(focused)" = 1001 ] && break
        xdotool key Tab
    done
    xdotool key Return
    case $outcome in
    refused)
        answer_box "$range_text" Return
        [ "$(stamps "$work/typing/photo.jpg")" = "$old $old" ] || fail "$name: photo.jpg was changed"
        ;;
    *)
        choose_files "$work/typing" '"photo.jpg"'
        answer_box 'Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?\n1 Datei ausgewählt' Return
        for _ in $(seq 100); do [ "$(stamps "$work/typing/photo.jpg")" = "$outcome $outcome" ] && break; sleep 0.1; done
        [ "$(stamps "$work/typing/photo.jpg")" = "$outcome $outcome" ] ||
            fail "$name: photo.jpg has '$(stamps "$work/typing/photo.jpg")', not $outcome"
        ;;
    esac
    close_with_esc
    printf '%-26s %-22s %s\n' "$name" "$pickers" "$outcome"
}
# Whatever the undo says first, answered so that nothing is taken back.
refuse_undo() {
    box=$(window '^Chronak$') || true
    [ -n "$box" ] || fail "$1 brought no box of the undo"
    said=$(texts Chronak | sed -n 's/^Static|65535|//p')
    case $said in
    'Soll der letzte Lauf rückgängig gemacht werden ?'*) answer_box "$said" n ;;
    'Es gibt keinen Lauf, der rückgängig gemacht werden kann.') answer_box "$said" Return ;;
    *) fail "$1 brought '$said'" ;;
    esac
}
extended_focus() { texts 'Chronak - Erweitert' | sed -n 's/^focus|//p'; }
extended_focus_becomes() {
    for _ in $(seq 50); do [ "$(extended_focus)" = "$1" ] && return 0; sleep 0.1; done
    fail "the focus in the extended dialog is on $(extended_focus), not $1"
}
# Tab in the extended dialog until the control given has the focus, and Enter on it.
press_in_extended() {
    for _ in 1 2 3 4 5 6 7 8 9 10; do [ "$(extended_focus)" = "$1" ] && break; xdotool key Tab; done
    extended_focus_becomes "$1"
    xdotool key Return
}

case $scenario in
window)
    start
    texts 'Chronak Version 1.2' >"$work/texts" || fail "the dialog's texts could not be read"
    cat "$work/texts"
    for line in \
        'Chronak Version 1.2' \
        'Button|1001|Dateien wählen ...\nund\nDatum zuweisen' \
        'Static|3000|https://chronak.example' \
        'Static|3001|mailto:hi@chronak.example' \
        'Button|1002|Verzeichnis wählen ...\nund allen Dateien\nDatum zuweisen'; do
        grep -qxF "$line" "$work/texts" || fail "not shown: $line"
    done
    grep -qxF 'focus|1001' "$work/texts" || fail "the focus does not stand on the file button at the start"
    # The German short date, with the year in four digits.
    grep -qE '^SysDateTimePick32\|1005\|[0-9]{1,2}\.[0-9]{1,2}\.[0-9]{4}$' "$work/texts" || fail "no German date"
    grep -qE '^SysDateTimePick32\|1006\|[0-9]{2}:[0-9]{2}:[0-9]{2}$' "$work/texts" || fail "no time of day"
    if command -v import >/dev/null; then
        mkdir -p "$output"
        # With the window manager's frame: the title bar shows the caption and the icon.
        import -frame -window "$dialog" "$output/chronak-windows.png" || fail "no screenshot"
        echo "screenshot: $output/chronak-windows.png"
    else
        echo "no screenshot: ImageMagick's import is missing"
    fi
    close_with_esc
    echo "the German dialog was shown, Esc closed it, exit code 0"
    # Enter where no push button has the focus is the dialog's OK: it closes as well.
    start
    xdotool key Tab
    texts 'Chronak Version 1.2' | grep -qxF 'focus|1005' || fail "Tab did not lead from the file button to the date"
    xdotool key Return
    expect_clean_exit "Enter in the date picker"
    echo "Enter in the date picker closed it too, exit code 0"
    ;;
files)
    make_file "$work/files/photo.jpg" photo
    make_file "$work/files/other.jpg" other
    start
    type_moment
    xdotool key Tab Return
    choose_files "$work/files" '"photo.jpg"'
    answer_box 'Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?\n1 Datei ausgewählt' Return
    for _ in $(seq 100); do [ "$(stamps "$work/files/photo.jpg")" = "$moment $moment" ] && break; sleep 0.1; done
    [ "$(stamps "$work/files/photo.jpg")" = "$moment $moment" ] ||
        fail "photo.jpg has '$(stamps "$work/files/photo.jpg")', not $moment twice"
    [ "$(stamps "$work/files/other.jpg")" = "$old $old" ] || fail "other.jpg was touched"
    echo "photo.jpg: last write and last access $moment as Linux sees them"
    # Ctrl+Z takes the run back: the question names it, Ja is the default.
    focus "$dialog"
    xdotool key ctrl+z
    if undo_last_run '^Soll der letzte Lauf rückgängig gemacht werden \?\\n\\nLauf vom .*\\nGesetzt auf 16\.06\.2003, 14:30:15 Uhr\\n1 Datei\\n' \
        '^1 Datei hat ihre früheren Zeiten zurückerhalten\.$'; then
        [ "$(stamps "$work/files/photo.jpg")" = "$old $old" ] ||
            fail "Ctrl+Z left photo.jpg at '$(stamps "$work/files/photo.jpg")'"
        echo "Ctrl+Z gave photo.jpg its times of before back"
    fi
    close_with_esc
    ;;
given)
    # Started with paths, as the shell's menu and "Senden an" start it: a line says what was
    # given, one button stamps it after one question.
    make_file "$work/given/a.jpg" a
    make_file "$work/given/b.jpg" b
    make_file "$work/given/folder/c.jpg" c
    make_file "$work/given/other.jpg" other
    start "$(winpath "$work/given/a.jpg")" "$(winpath "$work/given/b.jpg")" "$(winpath "$work/given/folder")"
    shown=$(texts 'Chronak Version 1.2')
    printf '%s\n' "$shown" | grep -qxF 'Static|1004|2 Dateien und 1 Verzeichnis übergeben' ||
        fail "the dialog lacks the line of what was given: $shown"
    printf '%s\n' "$shown" | grep -qxF 'Button|1003|Datum zuweisen' || fail "the dialog lacks the one button: $shown"
    focus_becomes 1003 || fail "the one button lacks the focus at the start: $(focused)"
    type_moment
    for _ in 1 2 3 4 5 6; do [ "$(focused)" = 1003 ] && break; xdotool key Tab; done
    [ "$(focused)" = 1003 ] || fail "Tab never led back to the one button"
    xdotool key Return
    answer_box 'Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?' Return
    for file in a.jpg b.jpg folder/c.jpg; do
        for _ in $(seq 100); do [ "$(stamps "$work/given/$file")" = "$moment $moment" ] && break; sleep 0.1; done
        [ "$(stamps "$work/given/$file")" = "$moment $moment" ] || fail "$file has '$(stamps "$work/given/$file")'"
    done
    [ "$(stamps "$work/given/other.jpg")" = "$old $old" ] || fail "other.jpg was touched"
    if xdotool search --onlyvisible --name '^Chronak$' >/dev/null 2>&1; then
        fail "a second box came after the one question"
    fi
    close_with_esc
    echo "started with two files and a folder: one question, all three stamped to $moment"
    ;;
gathered)
    # The Explorer's menu starts the program once per selected path, all at once: the starts
    # after the first hand their paths to its dialog and end, and one run stamps them all.
    make_file "$work/gathered/a.jpg" a
    make_file "$work/gathered/b.jpg" b
    make_file "$work/gathered/c.jpg" c
    as_user "$wine" "$window_text" 'no such window' 1 </dev/null >/dev/null 2>&1
    starts=
    for name in a b c; do
        as_user "$wine" "$program" "$(winpath "$work/gathered/$name.jpg")" </dev/null >>"$work/output" 2>&1 &
        starts="$starts $!"
    done
    dialog=$(window '^Chronak Version 1\.2$') || true
    [ -n "$dialog" ] || fail "no window titled 'Chronak Version 1.2'"
    # Waits up to ten seconds until the line under the pickers reads $1; false when it never did.
    given_line_becomes() {
        for _ in $(seq 100); do
            texts 'Chronak Version 1.2' | grep -qxF "Static|1004|$1" && return 0
            sleep 0.1
        done
        return 1
    }
    given_line_becomes '3 Dateien übergeben' ||
        fail "the dialog did not gather the three paths: $(texts 'Chronak Version 1.2' | grep '^Static|1004')"
    # A start in another folder hands over what its relative path means there, not in the
    # dialog's folder: a fourth file, though the dialog's a.jpg has the same name.
    make_file "$work/gathered/other/a.jpg" other
    (cd "$work/gathered/other" && as_user "$wine" "$program" a.jpg </dev/null >>"$work/output" 2>&1) ||
        fail "the start in another folder ended with $?"
    given_line_becomes '4 Dateien übergeben' ||
        fail "the relative path of a start in another folder was not its own: $(texts 'Chronak Version 1.2' | grep '^Static|1004')"
    # Two of the three starts have ended; the one left holds the dialog.
    for _ in $(seq 100); do
        alive=
        for start in $starts; do kill -0 "$start" 2>/dev/null && alive="$alive $start"; done
        [ "$(echo $alive | wc -w)" -le 1 ] && break
        sleep 0.1
    done
    [ "$(echo $alive | wc -w)" -eq 1 ] || fail "not one start holds the dialog but:$alive"
    chronak=${alive# }
    [ "$(xdotool search --onlyvisible --name '^Chronak Version 1\.2$' | wc -l)" -eq 1 ] || fail "more than one dialog"
    focus "$dialog"
    focus_becomes 1003 || fail "the one button lacks the focus: $(focused)"
    type_moment
    for _ in 1 2 3 4 5 6; do [ "$(focused)" = 1003 ] && break; xdotool key Tab; done
    xdotool key Return
    answer_box 'Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?' Return
    for name in a b c other/a; do
        for _ in $(seq 100); do [ "$(stamps "$work/gathered/$name.jpg")" = "$moment $moment" ] && break; sleep 0.1; done
        [ "$(stamps "$work/gathered/$name.jpg")" = "$moment $moment" ] || fail "$name.jpg has '$(stamps "$work/gathered/$name.jpg")'"
    done
    close_with_esc
    echo "three starts with one path each and one with a relative path in another folder became one dialog; one question stamped all four to $moment"
    ;;
folder)
    make_file "$work/tree/top.txt" top
    make_file "$work/tree/sub/deep.txt" deep
    make_file "$work/tree/sub/inner/deeper.txt" deeper
    start
    type_moment
    xdotool key Return  # the folder button
    browse_to "$work/tree"
    # Below the question, the folder as the browser hands it back (through the desktop, where the
    # user's home lies), in Windows' own spelling.
    answer_box_matching '^Wirklich Datum und Uhrzeit aller Dateien in dem Verzeichnis setzen \?\\n[A-Z]:(\\[^\\/]+)*\\tree$' Return
    answer_box 'In dem Verzeichnis gibt es Unterverzeichnisse !\nSollen die Unterverzeichnisse mit einbezogen werdden ?' Return
    for file in top.txt sub/deep.txt sub/inner/deeper.txt; do
        for _ in $(seq 100); do [ "$(stamps "$work/tree/$file")" = "$moment $moment" ] && break; sleep 0.1; done
        [ "$(stamps "$work/tree/$file")" = "$moment $moment" ] || fail "$file has '$(stamps "$work/tree/$file")'"
    done
    close_with_esc
    echo "the tree was stamped to $moment after both questions, subfolders included"
    ;;
extended)
    make_file "$work/shifted/top.txt" top
    make_file "$work/shifted/sub/deep.txt" deep
    make_file "$work/shifted/sub/inner/deeper.txt" deeper
    files='top.txt sub/deep.txt sub/inner/deeper.txt'
    start
    # The menu key gives the dialog's context menu; its second entry is the extended dialog.
    xdotool key Menu
    menu_shows
    xdotool key Down Down Return
    extended=$(window '^Chronak - Erweitert$') || fail "the menu entry did not open the extended dialog"
    texts 'Chronak - Erweitert' >"$work/texts" || fail "the extended dialog's texts could not be read"
    cat "$work/texts"
    for line in \
        'Button|1101|&Zeitpunkt aus dem Hauptfenster' \
        'Button|1102|&Verschieben um' \
        'Button|1103|&Fortlaufend, je Datei' \
        'Edit|1108|0' \
        'Button|1121|&Erstellt' \
        'Button|1124|Dateien wählen ...\nund\nZeiten setzen' \
        'Button|1125|Verzeichnis wählen ...\nund allen Dateien\nZeiten setzen' \
        'focus|1101'; do
        grep -qxF "$line" "$work/texts" || fail "the extended dialog lacks: $line"
    done
    if command -v import >/dev/null; then
        mkdir -p "$output"
        import -frame -window "$extended" "$output/chronak-windows-extended.png" || fail "no screenshot"
        echo "screenshot: $output/chronak-windows-extended.png"
    else
        echo "no screenshot: ImageMagick's import is missing"
    fi
    # Esc closes it and leaves the main dialog; Ctrl+E there opens it again.
    focus "$extended"
    xdotool key Escape
    for _ in $(seq 100); do xdotool search --onlyvisible --name '^Chronak - Erweitert$' >/dev/null || break; sleep 0.1; done
    xdotool search --onlyvisible --name '^Chronak - Erweitert$' >/dev/null && fail "Esc did not close the extended dialog"
    kill -0 $chronak 2>/dev/null || fail "Esc in the extended dialog ended the program"
    focus "$dialog"
    xdotool key ctrl+e
    extended=$(window '^Chronak - Erweitert$') || fail "Ctrl+E did not open the extended dialog"
    focus "$extended"
    # Alt and the underlined letter choose Verschieben; Tab goes on to the sign, then to the
    # fields, whose text each typed digit replaces.
    xdotool key alt+v
    extended_focus_becomes 1102
    xdotool key Tab
    extended_focus_becomes 1106
    for field in 1108:1 1110:2 1112:3 1114:4; do
        xdotool key Tab
        extended_focus_becomes "${field%:*}"
        xdotool type --delay 40 "${field#*:}"
    done
    for field in 1108:1 1110:2 1112:3 1114:4; do
        for _ in $(seq 50); do texts 'Chronak - Erweitert' | grep -qxF "Edit|${field%:*}|${field#*:}" && break; sleep 0.1; done
        texts 'Chronak - Erweitert' | grep -qxF "Edit|${field%:*}|${field#*:}" ||
            fail "field ${field%:*} shows $(texts 'Chronak - Erweitert' | grep "^Edit|${field%:*}|")"
    done
    for _ in 1 2 3 4 5 6 7; do [ "$(extended_focus)" = 1125 ] && break; xdotool key Tab; done
    extended_focus_becomes 1125
    xdotool key Return
    browse_to "$work/shifted"
    answer_box_matching '^Die Zeiten aller Dateien in dem Verzeichnis werden um \+1 Tag 2 Std\. 03 Min\. 04 Sek\. verschoben\.\\n[A-Z]:(\\[^\\/]+)*\\shifted$' Return
    answer_box 'In dem Verzeichnis gibt es Unterverzeichnisse !\nSollen die Unterverzeichnisse mit einbezogen werdden ?' Return
    shifted=$((old + 86400 + 2 * 3600 + 3 * 60 + 4))
    for file in $files; do
        for _ in $(seq 100); do [ "$(stamps "$work/shifted/$file")" = "$shifted $shifted" ] && break; sleep 0.1; done
        [ "$(stamps "$work/shifted/$file")" = "$shifted $shifted" ] ||
            fail "$file has '$(stamps "$work/shifted/$file")', not $shifted twice"
    done
    echo "every file of the tree moved by +1 day 02:03:04: last write and last access $shifted as Linux sees them"
    echo "creation time not checked: Wine keeps none, and reads the last-write time back in its place"
    focus "$extended"
    xdotool key Escape
    for _ in $(seq 100); do xdotool search --onlyvisible --name '^Chronak - Erweitert$' >/dev/null || break; sleep 0.1; done
    # Ctrl+Z in the main dialog takes the shift back.
    focus "$dialog"
    xdotool key ctrl+z
    if undo_last_run '^Soll der letzte Lauf rückgängig gemacht werden \?\\n\\nLauf vom .*\\nVerschoben um \+1 Tag 2 Std\. 03 Min\. 04 Sek\.\\n3 Dateien\\n' \
        '^3 Dateien haben ihre früheren Zeiten zurückerhalten\.$'; then
        for file in $files; do
            [ "$(stamps "$work/shifted/$file")" = "$old $old" ] ||
                fail "Ctrl+Z left $file at '$(stamps "$work/shifted/$file")'"
        done
        echo "Ctrl+Z gave every file of the tree its times of before back"
    else
        fail "the shift could not be taken back"
    fi
    close_with_esc
    ;;
help)
    # In a prefix as the tests make it, without Wine's browser engine, no program opens an HTML
    # page: F1 says so and names the page beside the program, to be opened by hand.
    page="$(dirname "$program")/Chronak.html"
    [ -f "$page" ] || fail "no help page beside $program"
    if as_user "$wine" reg query 'HKCR\.html' /ve </dev/null >/dev/null 2>&1; then
        echo "this prefix opens .html pages: nothing to see"
        exit 77
    fi
    start
    xdotool key F1
    answer_box "Die Hilfe konnte nicht aufgerufen werden.\\nFür HTML-Seiten ist kein Programm zugeordnet. Die Hilfeseite lässt sich von Hand in einem Browser öffnen:\\n$(winpath "$page")" Return
    echo "F1 named the help page: $(winpath "$page")"
    close_with_esc
    ;;
reference)
    # The reference file chosen through the open-file dialog: the line beside its button, the
    # question and the box of a reference gone since write its path as the progress window does.
    make_file "$work/ref/vorlage.txt" vorlage
    make_file "$work/ref/kopie.txt" kopie
    touch -d @1000000000 "$work/ref/kopie.txt"
    reference=$(winpath "$work/ref/vorlage.txt")
    start
    xdotool key ctrl+e
    extended=$(window '^Chronak - Erweitert$') || fail "Ctrl+E did not open the extended dialog"
    focus "$extended"
    xdotool key alt+r
    extended_focus_becomes 1104
    press_in_extended 1119
    choose_in '^Bitte die Referenzdatei auswählen \.\.\.' "$work/ref" '"vorlage.txt"'
    for _ in $(seq 50); do texts 'Chronak - Erweitert' | grep -qxF "Static|1118|$reference" && break; sleep 0.1; done
    label=$(texts 'Chronak - Erweitert' | sed -n 's/^Static|1118|//p')
    [ "$label" = "$reference" ] || fail "the line beside the reference button says '$label', not '$reference'"
    echo "the reference's line: $label"
    if command -v import >/dev/null; then
        mkdir -p "$output"
        import -frame -window "$extended" "$output/chronak-windows-reference.png" || fail "no screenshot"
        echo "screenshot: $output/chronak-windows-reference.png"
    else
        echo "no screenshot: ImageMagick's import is missing"
    fi
    focus "$extended"
    press_in_extended 1124
    choose_files "$work/ref" '"kopie.txt"'
    answer_box "Die Zeiten von 1 Datei werden auf die der Datei „$reference“ gesetzt." Return
    for _ in $(seq 100); do [ "$(stamps "$work/ref/kopie.txt")" = "$old $old" ] && break; sleep 0.1; done
    [ "$(stamps "$work/ref/kopie.txt")" = "$old $old" ] || fail "kopie.txt has '$(stamps "$work/ref/kopie.txt")', not the reference's $old"
    echo "the question named $reference; kopie.txt got its times"
    rm "$work/ref/vorlage.txt"
    focus "$extended"
    press_in_extended 1124
    answer_box "Die Zeiten der Referenzdatei „$reference“ lassen sich nicht lesen. Es wurde nichts geändert." Return
    echo "the box of a reference gone since named $reference"
    focus "$extended"
    xdotool key Escape
    for _ in $(seq 100); do xdotool search --onlyvisible --name '^Chronak - Erweitert$' >/dev/null || break; sleep 0.1; done
    close_with_esc
    ;;
busy)
    make_file "$work/busy/a.txt" a
    make_file "$work/busy/b.txt" b
    make_file "$work/busy/c.txt" c
    "$wine" "$holder" "$(winpath "$work/busy/b.txt")" </dev/null >"$work/holder" 2>&1 &
    holding=$!
    for _ in $(seq 100); do grep -q held "$work/holder" && break; sleep 0.1; done
    grep -q held "$work/holder" || fail "the other Wine process could not open b.txt"
    stamp_three_refused_at_b "$work/busy" 'Eine Zugriffsverletzung ist während des Zugriffs auf eine unbenannte Datei aufgetreten.'
    # A right click on the dialog, the context menu's one entry: what was stamped before the
    # failure is taken back.
    focus "$dialog"
    xdotool mousemove --window "$dialog" 4 4 click 3
    menu_shows
    xdotool key Down Return
    # The held file counts to the run (its line was written before its open failed), but not as
    # one that got its times back: it never lost them.
    if undo_last_run '^Soll der letzte Lauf rückgängig gemacht werden \?.*\\nGesetzt auf 16\.06\.2003, 14:30:15 Uhr\\n' \
        '^1 Datei hat ihre früheren Zeiten zurückerhalten\.'; then
        [ "$(stamps "$work/busy/a.txt")" = "$old $old" ] || fail "the context menu's undo left a.txt stamped"
        for file in b.txt c.txt; do
            [ "$(stamps "$work/busy/$file")" = "$old $old" ] || fail "the undo changed $file"
        done
        echo "the context menu's undo gave a.txt its times of before back"
    fi
    close_with_esc
    echo "the held file ended the run with the German sharing-violation text; the file after it is untouched"
    ;;
read-only)
    make_file "$work/locked/a.txt" a
    make_file "$work/locked/b.txt" b
    make_file "$work/locked/c.txt" c
    chmod a-w "$work/locked/b.txt"
    stamp_three_refused_at_b "$work/locked" 'Zugriff auf eine unbenannte Datei wurde verwehrt.'
    # The program was copied without its help page: F1 says so, and where the page belongs.
    focus "$dialog"
    xdotool key F1
    answer_box "Die Hilfe konnte nicht aufgerufen werden.\\nDie Hilfeseite fehlt. Sie gehört neben das Programm:\\n$(winpath "$work/Chronak.html")" Return
    close_with_esc
    echo "the read-only file ended the run with the German access-denied text; the file after it is untouched"
    ;;
typing)
    # Tab reaches a picker with no field selected and Right selects the first; the system's
    # picker then takes the digits. The day, month and year are typed so that each is a date
    # the picker can show, in whatever order: what it refuses of a half-typed date is its own.
    echo "keys from the file button -> the pickers show -> photo.jpg gets"
    typing_row '16.06.2003 14:30:15' '16.06.2003 14:30:15' 1006 $moment \
        Tab Right =16 Right =06 Right =2003 Tab Right =14 Right =30 Right =15
    typing_row '31.03. after the month' '31.03.1999 12:00:00' 1006 922874400 \
        Tab Right Right =03 Left =31 Right Right =1999 Tab Right =12 Right =00 Right =00
    typing_row '1969' '15.06.1969 12:00:00' 1006 refused \
        Tab Right =15 Right =06 Right =1969 Tab Right =12 Right =00 Right =00
    typing_row '20.01.2038' '20.01.2038 12:00:00' 1006 refused \
        Tab Right =20 Right =01 Right =2038 Tab Right =12 Right =00 Right =00
    typing_row '19.01.2038 04:14:07' '19.01.2038 04:14:07' 1006 2147483647 \
        Tab Right =19 Right =01 Right =2038 Tab Right =04 Right =14 Right =07
    typing_row '19.01.2038 04:14:08' '19.01.2038 04:14:08' 1006 refused \
        Tab Right =19 Right =01 Right =2038 Tab Right =04 Right =14 Right =08
    typing_row '01.01.1970 00:30:00' '01.01.1970 00:30:00' 1006 refused \
        Tab Right =01 Right =01 Right =1970 Tab Right =00 Right =30 Right =00
    typing_row '01.01.1970 01:00:01' '01.01.1970 01:00:01' 1006 1 \
        Tab Right =01 Right =01 Right =1970 Tab Right =01 Right =00 Right =01
    # Separators stay in their picker, whatever the system's picker makes of them.
    start
    press Tab Right =16 Right =06 Right =2003 Tab Right =09 Right =05 Right =07 shift+Tab
    pickers_become '16.06.2003 09:05:07' || fail "the pickers show '$pickers' before the separators"
    # Tab after them goes on from the picker they were typed into.
    press Right =1 =. =, =/ minus Tab
    focus_becomes 1006 || fail "after separators in the date Tab led to $(focused), not the time"
    press Right =8 =: =: =: shift+Tab
    focus_becomes 1005 || fail "after ':' in the time Shift+Tab led to $(focused), not the date"
    pickers_become '01.06.2003 08:05:07' || fail "after the separators the pickers show '$pickers'"
    echo "separators in the pickers: the focus stayed, they show '$pickers'"
    # Ctrl+Z right after a digit, and the menu of a right click on a picker, are the dialog's
    # undo; the digit stays.
    press Right =7
    xdotool key ctrl+z
    refuse_undo "Ctrl+Z in the date picker"
    focus "$dialog"
    pickers_become '07.06.2003 08:05:07' || fail "after Ctrl+Z the pickers show '$pickers'"
    typed=$pickers
    xdotool mousemove --window "$dialog" 60 25 click 3
    menu_shows
    xdotool key Down Return
    refuse_undo "the date picker's context menu"
    close_with_esc
    echo "Ctrl+Z and the context menu in a picker offered the run's undo; the pickers kept '$typed'"
    ;;
many)
    # Selected in the dialog's list, each of 4,000 files rewrites the name box with every name
    # so far under Wine (1,000 took 212 s here): the list of names is pasted instead, as from a
    # list copied elsewhere.
    [ -n "$clipboard" ] || { echo "no clipboard helper given: no list can be pasted"; exit 77; }
    mkdir -p "$work/many"
    (cd "$work/many" && seq -f 'Aufnahme-vom-Sommerurlaub-an-der-Ostsee-%04g.jpg' 0 3999 | xargs touch -d "@$old")
    (cd "$work/many" && ls | sed 's/.*/"&"/' | tr '\n' ' ') >"$work/names"
    characters=$(find "$work/many" -type f -printf '%f\n' | wc -c)
    [ "$characters" -ge 188000 ] || fail "the names hold only $characters characters"
    start
    "$wine" "$clipboard" "$(winpath "$work/names")" </dev/null >>"$work/log" 2>&1 || fail "the list could not be copied"
    type_moment
    xdotool key Tab Return
    chooser=$(window '^Bitte Dateien auswählen \.\.\. $') || true
    [ -n "$chooser" ] || fail "the open-file dialog did not open"
    focus "$chooser"
    xdotool type --delay 5 "$(winpath "$work/many")\\"
    xdotool key Return
    # What the dialog shows before the paste, for the log of a failure.
    texts 'Bitte Dateien auswählen ... ' >>"$work/log"
    xdotool key ctrl+v
    name_box() { texts 'Bitte Dateien auswählen ... ' | sed -n 's/^ComboBoxEx32|1148|//p'; }
    # The paste puts the whole text in at once, or what the box's limit lets through.
    for _ in $(seq 100); do
        [ -n "$(name_box)" ] && break
        sleep 0.2
    done
    [ "$(name_box)" = "$(cat "$work/names")" ] ||
        fail "the name box holds $(name_box | wc -c) characters, not the $(wc -c <"$work/names") pasted"
    xdotool key Return
    answer_box 'Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?\n4.000 Dateien ausgewählt' Return
    # How many files have which last write and last access, one line per pair.
    times_seen() { stat -c '%Y %X' "$work/many"/* | sort | uniq -c | sed 's/^ *//' | tr '\n' ';'; }
    for _ in $(seq 300); do [ "$(times_seen)" = "4000 $moment $moment;" ] && break; sleep 0.2; done
    [ "$(times_seen)" = "4000 $moment $moment;" ] || fail "count, last write, last access: $(times_seen)"
    close_with_esc
    echo "4000 files, $characters characters of names, chosen in one go: every one stamped to $moment"
    ;;
*)
    fail "unknown scenario $scenario"
    ;;
esac
