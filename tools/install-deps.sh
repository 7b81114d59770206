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
