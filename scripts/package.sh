#!/usr/bin/env bash
# Builds the Debian package from a release build in build-package/ (or the folder given as $1):
#   scripts/package.sh              # then: apt install ./build-package/kestralix_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
scripts/install-deps.sh
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF \
    -DKX_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/kestralix_*.deb
