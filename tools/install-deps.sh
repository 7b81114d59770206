#!/usr/bin/env bash
# Installs the Debian packages that building and testing Chronak need, where they are missing.
set -euo pipefail

packages=(
    g++ cmake make            # toolchain
    libgtest-dev libgmock-dev # tests
    util-linux                # setpriv: tests run once more as an unprivileged user
    qt6-base-dev              # the interface
    qt6-translations-l10n     # German texts of the toolkit's own dialogs and buttons
    fonts-dejavu-core         # text in windows drawn without a desktop (tests, screenshots)
    xdg-utils                 # xdg-open: links and the help page
    xvfb x11-utils xdotool    # the real program in real windows on a virtual display: icon, window
                              # functions, key strokes
    samba smbclient           # the real Samba peer for creation times seen by Windows clients
    clang libclang-rt-14-dev  # the fuzzers: clang with libFuzzer and the sanitizers
    g++-mingw-w64-x86-64-posix  # the core headers checked beside <windows.h>; the Windows program
    wine wine64               # the Windows program's tests, run through Wine
    dpkg-dev                  # the Debian package: dpkg-shlibdeps finds its library dependencies
    dosfstools fusefat xfsprogs e2fsprogs  # stamping on FAT (through FUSE), full xfs and ext4
    strace                    # system calls per file in the walk benchmark
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
