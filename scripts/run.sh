#!/usr/bin/env bash
# Installs what Corvane needs, builds it and runs it: the window when there is
# a display, otherwise the headless engine in the foreground (Ctrl-C stops it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/corvane "$@"
fi
echo "No display: running the engine in the foreground (data in ${CORVANE_DATA_DIR:-/var/lib/Nostrelle/Corvane})"
exec build/corvane /service
