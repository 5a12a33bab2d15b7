#!/usr/bin/env bash
# kestralix-decode on a 10000-frame KISS log writing the CSV export beside it (the default run),
# against the Python decoder written with construct (bench/archive/construct_decoder.py; the
# floor: at least 50 times faster) and, for reference, /bin/true (starting a process) and `cp`
# of the same log (reading it and writing a file), all measured in the same run. Whole-process
# times differ between machines; the ratios are what carries over.
#   bench/core/run_decode_bench.sh [BUILD_DIR] [RUNS]     (default: build 10)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-10}
measure="$build/bench/core/kx-measure-command"
source bench/archive/measure_lib.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/kestralix-make-samples" --frames 10000 "$work/pass.kss" >/dev/null
echo "kestralix-decode $work/pass.kss  ($(stat -c %s "$work/pass.kss") bytes, 10000 frames)"
measured "/bin/true" "$runs" /bin/true
measured "cp of the log" "$runs" /bin/cp "$work/pass.kss" "$work/copy.kss"
cp_wall=$last_wall
cp_cpu=$last_cpu
measured "kestralix-decode, 10000 frames, default run" "$runs" "$build/kestralix-decode" \
    "$work/pass.kss"
decode_wall=$last_wall
decode_cpu=$last_cpu
echo "CSV export: $(stat -c %s "$work/pass.csv") bytes, $(wc -l <"$work/pass.csv") lines"
if /usr/bin/python3 -c 'import construct' 2>/dev/null; then
    measured "python3 + construct, 10000 frames" 3 /usr/bin/python3 \
        bench/archive/construct_decoder.py "$work/pass.kss" "$work/python.csv"
    cmp "$work/python.csv" "$work/pass.csv" && echo "both CSV files are the same bytes"
    ratio_row "construct / kestralix-decode (target: >= 50x)" \
        "$last_wall" "$last_cpu" "$decode_wall" "$decode_cpu" at_least 50
else
    echo "python3-construct is not installed: no comparison with the Python decoder"
fi
plain_ratio_row "kestralix-decode / cp of the log (no target)" \
    "$decode_wall" "$decode_cpu" "$cp_wall" "$cp_cpu"
print_summary
