#!/usr/bin/env bash
# Builds Exiv2 for the Windows program with mingw-w64, from Debian's source package of the Exiv2
# the Linux build uses, as a static library with ISO-media support and zlib (PNG's compressed
# chunks), without XMP, curl and translations. Installs it into the folder given (the Windows
# build tree's exiv2/ by default) and leaves it there: a later run with the same version and
# options only says so. Needs a deb-src entry for the archive (tools/install-deps.sh adds one).
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
dest=${1:-build/windows/exiv2}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

version=$(dpkg-query -W -f='${source:Version}' libexiv2-dev 2>/dev/null || true)
options=(
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64.cmake"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$dest/install"
    -DBUILD_SHARED_LIBS=OFF
    -DEXIV2_ENABLE_BMFF=ON
    -DEXIV2_ENABLE_PNG=ON
    -DEXIV2_ENABLE_XMP=OFF
    -DEXIV2_ENABLE_NLS=OFF
    -DEXIV2_ENABLE_WEBREADY=OFF
    -DEXIV2_ENABLE_CURL=OFF
    -DEXIV2_ENABLE_VIDEO=OFF
    -DEXIV2_ENABLE_WIN_UNICODE=OFF
    -DEXIV2_ENABLE_PRINTUCS2=OFF
    -DEXIV2_BUILD_SAMPLES=OFF
    -DEXIV2_BUILD_EXIV2_COMMAND=OFF
    -DEXIV2_BUILD_UNIT_TESTS=OFF
    # The static zlib: the import library beside it would make the program need zlib1.dll.
    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a
)
stamp="exiv2 ${version:-newest} ${options[*]}"
if [ -f "$dest/built" ] && [ "$(cat "$dest/built")" = "$stamp" ] &&
    [ -f "$dest/install/lib/libexiv2.a" ]; then
    echo "Exiv2 for Windows: built already in $dest/install"
    exit 0
fi

started=$(date +%s)
rm -rf "$dest/source" "$dest/build" "$dest/install" "$dest/built"
mkdir -p "$dest/source"
(
    cd "$dest/source"
    apt-get source -qq "exiv2${version:+=$version}" >"$dest/source.log" 2>&1 ||
        { cat "$dest/source.log" >&2; exit 1; }
)
tree=$(find "$dest/source" -mindepth 1 -maxdepth 1 -type d -name 'exiv2-*' | head -n 1)
[ -n "$tree" ] || { echo "apt-get source exiv2 unpacked no source tree" >&2; exit 1; }
cmake -S "$tree" -B "$dest/build" -G "Unix Makefiles" "${options[@]}" >"$dest/configure.log" 2>&1 ||
    { cat "$dest/configure.log" >&2; exit 1; }
cmake --build "$dest/build" -j"${CHRONAK_JOBS:-2}" >"$dest/build.log" 2>&1 ||
    { tail -n 50 "$dest/build.log" >&2; exit 1; }
cmake --install "$dest/build" >"$dest/install.log" 2>&1 ||
    { tail -n 50 "$dest/install.log" >&2; exit 1; }
echo "$stamp" >"$dest/built"
echo "Exiv2 for Windows: built in $(( $(date +%s) - started )) s into $dest/install"
