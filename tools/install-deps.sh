#!/usr/bin/env bash
# Installs the Debian packages that building and testing Chronak need, where they are missing.
set -euo pipefail

source "$(dirname "$0")/debian-packages.sh"
mapfile -t missing < <(chronak_missing_packages "${chronak_packages[@]}")
sudo=()
if [ "$(id -u)" != 0 ] && command -v sudo >/dev/null; then
    sudo=(sudo)
fi

# The German locale for the Windows program's tests under Wine.
generate_german_locale() {
    chronak_has_german_locale && return 0
    if [ "$(id -u)" != 0 ] && [ ${#sudo[@]} -eq 0 ]; then
        echo "Please generate the locale de_DE.UTF-8 as root" >&2
        return 0
    fi
    "${sudo[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo[@]}" locale-gen >/dev/null
}

# Source entries for the archives the binary packages come from, so that apt-get source finds
# the Exiv2 the Windows build compiles: the same archive, suites and components, deb-src.
add_source_entries() {
    chronak_has_exiv2_source && return 0
    if [ "$(id -u)" != 0 ] && [ ${#sudo[@]} -eq 0 ]; then
        echo "Please add deb-src entries for the archive in /etc/apt/sources.list as root" >&2
        return 0
    fi
    local entries
    entries=$(
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -e "$file" ] && [ "$(basename "$file")" != chronak-deb-src.sources ] || continue
            # Paragraphs whose Types name deb, written again as deb-src without their comments.
            awk 'BEGIN { RS = ""; ORS = "\n\n" }
                 {
                     out = ""; binary = 0; n = split($0, lines, "\n")
                     for (i = 1; i <= n; i++) {
                         if (lines[i] ~ /^#/) continue
                         if (lines[i] ~ /^Types:/) {
                             if (lines[i] ~ /[[:space:]]deb([[:space:]]|$)/) binary = 1
                             lines[i] = "Types: deb-src"
                         }
                         out = out (out == "" ? "" : "\n") lines[i]
                     }
                     if (binary) print out
                 }' "$file"
        done
    )
    [ -n "$entries" ] && printf '%s\n' "$entries" | "${sudo[@]}" tee /etc/apt/sources.list.d/chronak-deb-src.sources >/dev/null
    if [ -e /etc/apt/sources.list ]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list |
            "${sudo[@]}" tee /etc/apt/sources.list.d/chronak-deb-src.list >/dev/null
    fi
    "${sudo[@]}" apt-get update -qq
}

if [ ${#missing[@]} -eq 0 ]; then
    generate_german_locale
    add_source_entries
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
add_source_entries
