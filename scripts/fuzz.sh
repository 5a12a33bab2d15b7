#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ (clang, no Qt) and runs each one for SECONDS
# (default 30) on a copy of its seed corpus in fuzz/corpus/, so the committed corpus does not
# grow. Inputs are cut to 8 KiB: that holds dozens of frames and keeps runs fast. Any crash
# stops the script with its input saved in build-fuzz/fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(kiss_log satnogs live_stream app_config hex_number reception_time influx_url influx_line satnogs_db_page channels_file)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKX_FUZZ=ON -DKX_BUILD_GUI=OFF \
    -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target kx_fuzz_targets

# Scratch files of the targets go to memory when it can, as they are rewritten every run.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
findings=build-fuzz/fuzz/findings
mkdir -p "$findings"
for target in "${targets[@]}"; do
    work=$(mktemp -d)
    cp -r "fuzz/corpus/$target/." "$work/"
    echo "fuzz_$target: ${seconds} s"
    status=0
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "build-fuzz/fuzz/fuzz_$target" "$work" -max_total_time="$seconds" -timeout=10 -max_len=8192 \
        -rss_limit_mb=2048 -artifact_prefix="$findings/$target-" -print_final_stats=1 \
        >"$findings/$target.log" 2>&1 || status=$?
    rm -rf "$work"
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' \
        "$findings/$target.log" || true
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$findings/$target.log"
        echo "fuzz_$target found a problem; its input is in $findings/" >&2
        exit 1
    fi
done
echo "fuzz: ${#targets[@]} passed, 0 failed"
