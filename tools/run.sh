#!/usr/bin/env bash
# Builds Chronak. (The dialog is not there yet: for now this only builds the libraries.)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
