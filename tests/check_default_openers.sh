#!/bin/sh
# Installs into a prefix of its own and asks the desktop's opener, in a session of its own, which
# program opens a folder and files of a few kinds: installing Chronak must leave every answer as
# it was, and none of them may be Chronak.
#   check_default_openers.sh CMAKE BUILD
# The session names no known desktop (XDG_CURRENT_DESKTOP=X-Generic), so xdg-mime answers from
# the mimeapps.list files and the desktops' caches of the data folders alone, as a desktop
# without an opener of its own does; the machine's own data folder stays in the search, so
# whatever it has installed answers alike before and after.
set -u
cmake=$1 build=$2
for tool in xdg-mime update-desktop-database; do
    command -v $tool >/dev/null || { echo "$tool is missing (packages xdg-utils, desktop-file-utils)"; exit 77; }
done
work=$(mktemp -d /tmp/chronak-openers-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data" "$work/config" "$work/config-dirs"
prefix=$work/prefix
types="inode/directory application/octet-stream image/jpeg text/plain"

ask() {
    for type in $types; do
        answer=$(env -i PATH="$PATH" HOME="$work/home" XDG_CURRENT_DESKTOP=X-Generic \
                     XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
                     XDG_CONFIG_DIRS="$work/config-dirs" XDG_DATA_DIRS="$prefix/share:/usr/share" \
                     xdg-mime query default "$type" 2>/dev/null)
        echo "$type=$answer"
    done
}

ask >"$work/before"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
update-desktop-database "$prefix/share/applications" || { echo "update-desktop-database failed"; exit 1; }
ask >"$work/after"

echo "before:"; cat "$work/before"
echo "after:"; cat "$work/after"
status=0
cmp -s "$work/before" "$work/after" || { echo "FAILED: installing changed a default opener"; status=1; }
if grep -qi chronak "$work/after"; then
    echo "FAILED: Chronak is a default opener"
    status=1
fi
exit $status
