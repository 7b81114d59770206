#!/bin/sh
# Installs into a prefix of its own and holds the entries of Thunar's and Nemo's menus to what
# those file managers read, and Nemo's helper to its promise: the paths Chronak gets are exactly
# the files chosen, whatever their names hold. The URIs are GLib's own (gio), as Nemo makes them.
#   check_file_manager_actions.sh CMAKE BUILD
set -u
cmake=$1 build=$2
command -v gio >/dev/null || { echo "gio is missing (package libglib2.0-bin): no URIs as Nemo makes them"; exit 77; }
work=$(mktemp -d /tmp/chronak-actions-XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }

failed=0
fail() {
    echo "FAILED: $*"
    failed=$((failed + 1))
}

# Thunar: one action for folders and every kind of file, handing over every selected path.
uca=$prefix/share/chronak/thunar/uca.xml
if command -v xmllint >/dev/null; then
    xmllint --noout "$uca" || fail "uca.xml is not well-formed"
else
    echo "xmllint is missing (package libxml2-utils): uca.xml is not parsed"
fi
[ "$(grep -c '^<action>$' "$uca")" = 1 ] || fail "uca.xml does not hold one action"
for line in '<command>Chronak %F</command>' '<patterns>\*</patterns>' '<directories/>' '<audio-files/>' \
            '<image-files/>' '<other-files/>' '<text-files/>' '<video-files/>' \
            '<name>Zeitstempel setzen \.\.\.</name>'; do
    grep -q "^[[:space:]]*$line\$" "$uca" || fail "uca.xml lacks $line"
done

# Nemo: the action and its helper beside it.
actions=$prefix/share/nemo/actions
action=$actions/chronak.nemo_action
helper=$actions/chronak-nemo-action
[ "$(grep -v '^#' "$action" | head -n 1)" = '[Nemo Action]' ] || fail "the Nemo action does not begin with its group"
for line in 'Name=Zeitstempel setzen ...' 'Exec=<chronak-nemo-action %U>' 'Quote=double' 'Selection=notnone' \
            'Extensions=any;' 'Icon-Name=chronak'; do
    grep -qxF "$line" "$action" || fail "the Nemo action lacks $line"
done
[ -x "$helper" ] || fail "the Nemo action's helper is not executable"

# Files whose names hold what a command line splits, joins or reads: blanks, quotes,
# backslashes, line breaks (also at the end), percent signs, options, non-ASCII letters.
chosen=$work/chosen
mkdir "$chosen" "$work/bin"
for name in 'a b' "apo's" 'q"uote' 'back\slash' '50%' '$HOME' '`x`' '-rf' 'Änderung' 'x!&()*+,;=:@~' \
            "$(printf 'line\nbreak.')" "$(printf 'tab\tx.')" "$(printf 'end\n.')" 'folder/'; do
    case $name in
        */) mkdir "$chosen/${name%/}"; name=${name%/} ;;
        *.) name=${name%.}; : >"$chosen/$name" ;;
        *) : >"$chosen/$name" ;;
    esac
done

# Chronak's stand-in writes the arguments it gets, each ended by a NUL byte.
cat >"$work/bin/Chronak" <<EOF
#!/bin/sh
printf '%s\\0' "\$@" >"$work/got"
EOF
chmod +x "$work/bin/Chronak"

set --
for path in "$chosen"/*; do
    uri=$(gio info "$path" | sed -n 's/^uri: //p')
    case $uri in
        *\"*|*\\*) fail "a URI holds what double quotes do not keep: $uri" ;;
    esac
    set -- "$@" "$uri"
done
# Nemo lists in its view's order: the helper hands on in the order it is given.
for path in "$chosen"/*; do printf '%s\0' "$path"; done >"$work/expected"
PATH="$work/bin:$PATH" "$helper" "$@" 'sftp://host/elsewhere' || fail "the helper failed"
if ! cmp -s "$work/expected" "$work/got"; then
    fail "Chronak got other paths than the files chosen:"
    od -c "$work/got" | head -n 20
fi

# A URI that is not well-formed starts nothing.
for uri in 'file:///x%zz' 'file:///x%0' 'file:///x%00y' 'file:///a"b' 'file:///a\b' "$(printf 'file:///a\nb')"; do
    rm -f "$work/got"
    if PATH="$work/bin:$PATH" "$helper" "file://$chosen/a%20b" "$uri" 2>/dev/null; then
        fail "the helper took $uri"
    fi
    [ ! -e "$work/got" ] || fail "Chronak was started for $uri"
done

[ $failed -eq 0 ]
