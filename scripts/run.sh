#!/usr/bin/env bash
# Installs what is missing, builds the programs, and starts the window with the sample log open.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only the programs it may start, by name: the tests and benchmarks (most of a first build) are
# built by scripts/test.sh or a plain `cmake --build build`.
cmake -S . -B build -G Ninja >/dev/null
targets=(kestralix-decode)
grep -q '^KX_BUILD_GUI:BOOL=ON' build/CMakeCache.txt && targets+=(kestralix)
cmake --build build --target "${targets[@]}"
if [ -x build/kestralix ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec build/kestralix data/sample.kss
fi
if [ -x build/kestralix ]; then
    echo "No display found (DISPLAY is not set): the window cannot open here." >&2
    echo "Decoding the sample log headless instead; see README.md for kestralix-decode." >&2
fi
build/kestralix-decode data/sample.kss
