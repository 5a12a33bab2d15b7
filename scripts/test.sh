#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suites as built for use, then
# the same suites under AddressSanitizer and UndefinedBehaviorSanitizer, the archive and live
# suites (the threaded sinks, the batch ring, the InfluxDB sender) under ThreadSanitizer, then
# a short run of each fuzz target. This full run is the CI command. The PostgreSQL tests make a
# throwaway cluster of their own with initdb (as the user nobody when run as root) on a free
# port of 127.0.0.1, and stop it when they end; where PostgreSQL cannot start they fail.
#
# scripts/test.sh --quick, for daily work: builds and runs the suites as built for use, and
# stops there (no package check, no sanitizer build, no fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
case "${1-}" in
    "") ;;
    --quick) quick=true ;;
    *)
        echo "usage: scripts/test.sh [--quick]" >&2
        exit 2
        ;;
esac

scripts/install-deps.sh

scripts/build.sh build
(cd build && ctest --output-on-failure -j2)
if $quick; then
    echo "The plain suites passed (quick run: no package check, sanitizers or fuzzing)."
    exit 0
fi
# The Debian package built from that build, installed with apt, checked and removed.
scripts/check-package.sh build

scripts/build.sh build-asan -DKX_SANITIZE=ON -DKX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp" ctest --output-on-failure -j2)

# The threads' hand-overs under ThreadSanitizer: only the suites that start threads, and the
# programs they run, are built (the window's suite for its load thread, with live frames
# arriving during a load). A race reported in a program makes its exit status 66. Memory
# that Qt's own threads (the image thread pool of Qt GUI) allocate and free inside the
# uninstrumented Qt libraries is left out (ignore_noninstrumented_modules): ThreadSanitizer
# cannot see Qt's locks there.
cmake -S . -B build-tsan -G Ninja -DKX_SANITIZE_THREAD=ON -DKX_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan --target kx_archive_tests kx_live_tests kx_live_reliability_tests \
    kx_live_window_tests
tsan_options="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1"
for suite in archive/kx_archive_tests live/kx_live_tests live/kx_live_reliability_tests \
    live/kx_live_window_tests; do
    QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$tsan_options" "build-tsan/tests/$suite"
done

# Every reader of outside input under libFuzzer, 30 s each.
scripts/fuzz.sh 30
echo "All tests passed."
