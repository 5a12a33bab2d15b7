#!/usr/bin/env bash
# The archive figures of docs/performance.md: kestralix-decode on 10000, 100,000 and 1,000,000 frames
# to CSV, the SQLite import rate, InfluxDB line protocol to a file and to a local server
# (started here on free ports in a temporary folder, when influxd is installed), and the core
# decode rate of kiss_decode_bench; the floors (/bin/true, cp of the log) and the Python decoder
# measured in the same run, and a summary table with the ratios and targets at the end.
#   bench/archive/run_archive_bench.sh [BUILD_DIR] [RUNS]     (default: build 3)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-3}
measure="$build/bench/core/kx-measure-command"
decode="$build/kestralix-decode"
source bench/archive/measure_lib.sh

work=$(mktemp -d)
influxd_pid=
cleanup() {
    [ -n "$influxd_pid" ] && kill "$influxd_pid" 2>/dev/null && wait "$influxd_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
"$build/tools/kestralix-make-samples" --frames 10000 "$work/10k.kss" >/dev/null
"$build/tools/kestralix-make-samples" --frames 100000 "$work/100k.kss" >/dev/null
"$build/tools/kestralix-make-samples" --frames 1000000 "$work/1m.kss" >/dev/null

echo "== floors, in this run: starting a process, copying the 10000-frame log"
measured "/bin/true" "$runs" /bin/true
measured "cp of the 10000-frame log" "$runs" /bin/cp "$work/10k.kss" "$work/copy.kss"
cp_wall=$last_wall
cp_cpu=$last_cpu
echo "== 10000 frames to CSV (the window's case), as before and with --all"
measured "10000 frames to CSV, no --all" "$runs" "$decode" --csv "$work/10k.csv" "$work/10k.kss"
plain_ratio_row "  / cp of the log (no target)" "$last_wall" "$last_cpu" "$cp_wall" "$cp_cpu"
measured "10000 frames --all --csv" "$runs" "$decode" --all --csv "$work/10k.csv" "$work/10k.kss"
echo "== 100000 frames to CSV"
measured "100000 frames --all --csv" "$runs" \
    "$decode" --all --csv "$work/100k.csv" "$work/100k.kss"
all_wall=$last_wall
all_cpu=$last_cpu
if /usr/bin/python3 -c 'import construct' 2>/dev/null; then
    measured "the same with python3 + construct" 1 /usr/bin/python3 \
        bench/archive/construct_decoder.py "$work/100k.kss" "$work/python.csv"
    cmp "$work/python.csv" "$work/100k.csv" && echo "both CSV files are the same bytes"
    ratio_row "  construct / kestralix-decode (target: >= 100x)" \
        "$last_wall" "$last_cpu" "$all_wall" "$all_cpu" at_least 100
fi
echo "== 100000 frames to CSV with the pass report and --dedupe 5"
measured "100000 frames --all --csv --passes --dedupe 5" "$runs" \
    "$decode" --all --csv "$work/100k.csv" --passes "$work/100k.passes" --dedupe 5 "$work/100k.kss"
ratio_row "  / --all --csv alone (target: <= 1.10x)" \
    "$last_wall" "$last_cpu" "$all_wall" "$all_cpu" at_most 1.10
echo "== 1,000,000 frames to CSV"
measured "1,000,000 frames --all --csv (< 1 s, <= 32 MB)" "$runs" \
    "$decode" --all --csv "$work/1m.csv" "$work/1m.kss"
summary_row "" "$(at_most "$last_wall" 1000) (wall)"
echo "== 100000 frames into a new SQLite database (records/s = 100000 / wall time)"
best_rate=0
for run in $(seq "$runs"); do
    rm -f "$work/100k.sqlite"
    measured "100000 frames into a new SQLite database, run $run" 1 \
        "$decode" --all --db "$work/100k.sqlite" "$work/100k.kss"
    best_rate=$(awk -v b="$best_rate" -v w="$last_wall" 'BEGIN { r = 100000000 / w; print (r > b) ? r : b }')
done
summary_row "SQLite records/s (target: >= 200,000)" \
    "$(printf '%.0f' "$best_rate"): $(at_least "$best_rate" 200000)"
echo "== the same frames again: nothing is added"
measured "the same frames again (nothing added)" 1 \
    "$decode" --all --db "$work/100k.sqlite" "$work/100k.kss"
echo "== 100000 frames as InfluxDB line protocol to a file"
measured "100000 frames as line protocol to a file" "$runs" \
    "$decode" --all --influx-out "$work/100k.lp" "$work/100k.kss"

if [ -x /usr/bin/influxd ]; then
    free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
    http=$(free_port)
    rpc=$(free_port)
    cat >"$work/influxd.conf" <<CONF
reporting-disabled = true
bind-address = "127.0.0.1:$rpc"
[meta]
  dir = "$work/influx/meta"
[data]
  dir = "$work/influx/data"
  wal-dir = "$work/influx/wal"
  query-log-enabled = false
[monitor]
  store-enabled = false
[http]
  bind-address = "127.0.0.1:$http"
  log-enabled = false
CONF
    /usr/bin/influxd run -config "$work/influxd.conf" >"$work/influxd.log" 2>&1 &
    influxd_pid=$!
    for _ in $(seq 100); do
        curl -s -o /dev/null "http://127.0.0.1:$http/ping" && break
        sleep 0.1
    done
    curl -s -XPOST "http://127.0.0.1:$http/query" --data-urlencode "q=CREATE DATABASE bench" >/dev/null
    echo "== 100000 frames to a local InfluxDB server"
    measured "100000 frames to a local InfluxDB server" 1 \
        "$decode" --all --influx "http://127.0.0.1:$http/write?db=bench" "$work/100k.kss"
    curl -s -G "http://127.0.0.1:$http/query" --data-urlencode "db=bench" \
        --data-urlencode "q=SELECT count(proc_time) FROM kestralix"
    echo
fi

if [ -x "$build/bench/core/kiss_decode_bench" ]; then
    echo "== kiss_decode_bench (load and decode 10,000 frames in memory), median of 5"
    rate=$("$build/bench/core/kiss_decode_bench" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true 2>/dev/null |
        sed -nE 's/.*_median.*frames\/s=([0-9.]+)M\/s.*/\1/p')
    echo "$rate M frames/s"
    summary_row "kiss_decode_bench, median of 5 (target: >= 5 M/s)" \
        "$rate M frames/s: $(at_least "$rate" 5)"
fi
print_summary
