#!/usr/bin/env bash
# Builds Chronak and starts it. Needs a graphical session (a desktop, or ssh -X).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target Chronak
exec build/default/frontend/qt/Chronak
