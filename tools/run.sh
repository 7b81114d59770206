#!/usr/bin/env bash
# Builds Chronak and starts it. Needs a graphical session (a desktop, or ssh -X).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/debian-packages.sh
if [ -n "$(chronak_missing_packages "${chronak_build_packages[@]}")" ]; then
    bash tools/install-deps.sh
fi
cmake --preset default >/dev/null
cmake --build --preset default --target Chronak
exec build/default/frontend/qt/Chronak
