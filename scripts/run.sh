#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the sample log open.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
if [ -x build/kestralix ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec build/kestralix data/sample.kss
fi
if [ -x build/kestralix ]; then
    echo "No display found (DISPLAY is not set): the window cannot open here." >&2
    echo "Decoding the sample log headless instead; see README.md for kestralix-decode." >&2
fi
build/kestralix-decode data/sample.kss
