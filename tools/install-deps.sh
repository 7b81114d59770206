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
    openbox imagemagick       # the Windows program's dialog under Wine: focus as a desktop gives
                              # it, and its screenshot
    locales                   # de_DE.UTF-8, without which Wine's own dialogs speak English
    samba smbclient           # the real Samba peer for creation times seen by Windows clients
    clang libclang-rt-14-dev  # the fuzzers: clang with libFuzzer and the sanitizers
    g++-mingw-w64-x86-64-posix  # the core headers checked beside <windows.h>; the Windows program
    wine wine64               # the Windows program's tests, run through Wine
    nsis                      # the Windows installer, built with makensis
    dpkg-dev                  # the Debian package: dpkg-shlibdeps finds its library dependencies
    lintian                   # the Debian package held to Debian's policy
    man-db                    # the manual pages opened by name and rendered with groff's warnings
    dosfstools fusefat xfsprogs e2fsprogs  # stamping on FAT (through FUSE), full xfs and ext4
    strace                    # system calls per file in the walk benchmark
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
sudo=()
if [ "$(id -u)" != 0 ] && command -v sudo >/dev/null; then
    sudo=(sudo)
fi

# The German locale for the Windows program's tests under Wine.
generate_german_locale() {
    locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
    if [ "$(id -u)" != 0 ] && [ ${#sudo[@]} -eq 0 ]; then
        echo "Please generate the locale de_DE.UTF-8 as root" >&2
        return 0
    fi
    "${sudo[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo[@]}" locale-gen >/dev/null
}

if [ ${#missing[@]} -eq 0 ]; then
    generate_german_locale
    exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" != 0 ] && [ ${#sudo[@]} -eq 0 ]; then
    echo "Please install as root: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
generate_german_locale
