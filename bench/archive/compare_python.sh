#!/usr/bin/env bash
# kestralix-decode --all --csv against a decoder written with Python's construct library, side
# by side on the same KISS log: wall time, processor time and peak memory of each whole
# process, their ratios, and a check that both CSV files are the same bytes.
#   bench/archive/compare_python.sh [BUILD_DIR] [FRAMES] [RUNS]     (default: build 100000 3)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
frames=${2:-100000}
runs=${3:-3}
measure="$build/bench/core/kx-measure-command"
source bench/archive/measure_lib.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/kestralix-make-samples" --frames "$frames" "$work/log.kss" >/dev/null
echo "$frames frames, $(stat -c %s "$work/log.kss") bytes"
echo "== python3 + construct"
measured "python3 + construct, $frames frames" "$runs" /usr/bin/python3 \
    bench/archive/construct_decoder.py "$work/log.kss" "$work/python.csv"
python_wall=$last_wall
python_cpu=$last_cpu
echo "== kestralix-decode --all --csv"
measured "kestralix-decode --all --csv, $frames frames" "$runs" "$build/kestralix-decode" \
    --all --csv "$work/kestralix.csv" "$work/log.kss"
cmp "$work/python.csv" "$work/kestralix.csv" && echo "both CSV files are the same bytes"
ratio_row "ratio (target: at least 100x)" "$python_wall" "$python_cpu" "$last_wall" "$last_cpu" \
    at_least 100
print_summary
