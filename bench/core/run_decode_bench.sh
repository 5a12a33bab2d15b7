#!/usr/bin/env bash
# Times kestralix-decode on a 10000-frame KISS log writing the CSV export: wall time and
# peak memory of the whole process, over several runs.
#   bench/core/run_decode_bench.sh [BUILD_DIR] [RUNS]     (default: build 10)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-10}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/kestralix-make-samples" --frames 10000 "$work/pass.kss" >/dev/null
echo "kestralix-decode $work/pass.kss  ($(stat -c %s "$work/pass.kss") bytes, 10000 frames)"
"$build/bench/core/kx-measure-command" "$runs" "$build/kestralix-decode" "$work/pass.kss"
echo "CSV export: $(stat -c %s "$work/pass.csv") bytes, $(wc -l <"$work/pass.csv") lines"
