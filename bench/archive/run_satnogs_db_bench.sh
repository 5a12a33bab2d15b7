#!/usr/bin/env bash
# The SatNOGS DB import against fetching the same pages with curl: a local server (started
# here) serves 20,000 frames in 800 pages; kestralix-decode --satnogs-db imports them (--all
# --csv) and curl -K fetches the 800 page URLs one after another over one connection, best of
# RUNS each, in the same run; the ratio is printed (target: at most 1.5). Like curl's pages,
# the import's CSV export goes to /dev/null; the same import into a file, which is flushed to
# the disk before it replaces the old one, is measured beside it for reference.
#   bench/archive/run_satnogs_db_bench.sh [BUILD_DIR] [RUNS]     (default: build 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-5}
measure="$build/bench/core/kx-measure-command"
decode="$build/kestralix-decode"
source bench/archive/measure_lib.sh

work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
start_satnogs_db_server "$build" "$work"
base=$satnogs_db_base

{
    echo 'header = "Authorization: Token bench-token"'
    echo "url = \"${base}telemetry/?satellite=99999\""
    echo 'output = "/dev/null"'
    for page in $(seq 1 799); do
        echo "url = \"${base}telemetry/?satellite=99999&cursor=$page\""
        echo 'output = "/dev/null"'
    done
} >"$work/pages.curl"

echo "== 20,000 frames in 800 pages from a local SatNOGS DB"
measured "curl -K: the 800 pages one after another" "$runs" /usr/bin/curl -s -K "$work/pages.curl"
curl_wall=$last_wall
curl_cpu=$last_cpu
export SATNOGS_DB_TOKEN=bench-token
measured "kestralix-decode --satnogs-db --all --csv /dev/null" "$runs" \
    "$decode" --satnogs-db 99999 --satnogs-db-url "$base" --all --csv /dev/null
ratio_row "  / curl -K (target: <= 1.5x)" "$last_wall" "$last_cpu" "$curl_wall" "$curl_cpu" \
    at_most 1.5
measured "the same with --csv into a file" "$runs" \
    "$decode" --satnogs-db 99999 --satnogs-db-url "$base" --all --csv "$work/net.csv"
plain_ratio_row "  / curl -K" "$last_wall" "$last_cpu" "$curl_wall" "$curl_cpu"
echo "records in the CSV export: $(($(wc -l <"$work/net.csv") - 1))"
print_summary
