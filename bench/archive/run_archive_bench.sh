#!/usr/bin/env bash
# The archive figures of the README: kestralix-decode on 10000 and 1,000,000 frames to CSV,
# the SQLite import rate, and InfluxDB line protocol to a file and to a local server (started
# here on free ports in a temporary folder, when influxd is installed).
#   bench/archive/run_archive_bench.sh [BUILD_DIR] [RUNS]     (default: build 3)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-3}
measure="$build/bench/core/kx-measure-command"
decode="$build/kestralix-decode"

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

echo "== 10000 frames to CSV (the window's case), as today and with --all"
"$measure" "$runs" "$decode" --csv "$work/10k.csv" "$work/10k.kss"
"$measure" "$runs" "$decode" --all --csv "$work/10k.csv" "$work/10k.kss"
echo "== 1,000,000 frames to CSV"
"$measure" "$runs" "$decode" --all --csv "$work/1m.csv" "$work/1m.kss"
echo "== 100000 frames into a new SQLite database (records/s = 100000 / wall time)"
for run in $(seq "$runs"); do
    rm -f "$work/100k.sqlite"
    "$measure" 1 "$decode" --all --db "$work/100k.sqlite" "$work/100k.kss"
done
echo "== the same frames again: nothing is added"
"$measure" 1 "$decode" --all --db "$work/100k.sqlite" "$work/100k.kss"
echo "== 100000 frames as InfluxDB line protocol to a file"
"$measure" "$runs" "$decode" --all --influx-out "$work/100k.lp" "$work/100k.kss"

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
    "$measure" 1 "$decode" --all --influx "http://127.0.0.1:$http/write?db=bench" "$work/100k.kss"
    curl -s -G "http://127.0.0.1:$http/query" --data-urlencode "db=bench" \
        --data-urlencode "q=SELECT count(proc_time) FROM kestralix"
    echo
fi
