#!/usr/bin/env bash
# The cost of alarms: kestralix-decode --all over 100,000 frames to CSV, without limits and
# with limits on all 52 channels (suggested from the same frames, so that about one record in
# a hundred per channel is out of its warning range) writing the --alarms file too. Prints
# both times and their ratios, wall and processor (target: at most 1.10, judged on the wall
# ratio; on a 2-core VM whether the two threads of a run overlap varies from run to run, so
# the processor ratio is the steadier one).
#   bench/archive/run_alarms_bench.sh [BUILD_DIR] [RUNS]     (default: build 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-5}
measure="$build/bench/core/kx-measure-command"
decode="$build/kestralix-decode"
source bench/archive/measure_lib.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/kestralix-make-samples" --frames 100000 "$work/100k.kss" >/dev/null

make_limits_for_every_channel "$decode" "$work/100k.kss" "$work/limits.ini"
echo "channels with limits: $(grep -c '^\[' "$work/limits.ini")"

echo "== 100000 frames --all --csv, without limits"
measured "100000 frames --all --csv" "$runs" \
    "$decode" --all --csv "$work/plain.csv" "$work/100k.kss"
plain_wall=$last_wall
plain_cpu=$last_cpu
echo "== the same with limits on every channel and --alarms"
measured "the same, --limits (52 channels) --alarms" "$runs" \
    "$decode" --all --csv "$work/alarms.csv" --limits "$work/limits.ini" \
    --alarms "$work/alarms.txt" "$work/100k.kss"
cmp -s "$work/plain.csv" "$work/alarms.csv" || { echo "the CSV export differs"; exit 1; }
echo "alarm lines: $(($(wc -l <"$work/alarms.txt") - 1))"
ratio_row "time with alarms / without (target: <= 1.10)" "$last_wall" "$last_cpu" \
    "$plain_wall" "$plain_cpu" at_most 1.10
print_summary
