#!/usr/bin/env bash
# The PostgreSQL import against psql's own COPY, in one run on a throwaway cluster made here
# (initdb in a temporary folder, as the user nobody when run as root; 127.0.0.1, a free port):
#   1. kestralix-decode --all --db postgresql://... of 100,000 frames into a new database,
#   2. psql's \copy of the same rows (exported from that records table as CSV) into a table
#      made LIKE records INCLUDING ALL (the same columns, keys and indexes),
# best of RUNS each, and the ratio of the two (target: at most 1.00).
#   bench/archive/run_postgres_bench.sh [BUILD_DIR] [RUNS]     (default: build 3)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-3}
measure="$build/bench/core/kx-measure-command"
decode="$build/kestralix-decode"
pgbin=/usr/lib/postgresql/15/bin
source bench/archive/measure_lib.sh

work=$(mktemp -d)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$work"
    as_owner=(runuser -u nobody --)
fi
cleanup() {
    "${as_owner[@]}" "$pgbin/pg_ctl" -D "$work/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"${as_owner[@]}" "$pgbin/initdb" -D "$work/data" -A trust -U kx -E UTF8 --locale=C >/dev/null
"${as_owner[@]}" "$pgbin/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
    -o "-k $work -p $port -c listen_addresses=127.0.0.1" start >/dev/null
server="postgresql://kx@127.0.0.1:$port"
sql() { psql -X -q -v ON_ERROR_STOP=1 "$server/$1" -c "$2"; }

"$build/tools/kestralix-make-samples" --frames 100000 "$work/100k.kss" >/dev/null

echo "== 100000 frames into a new PostgreSQL database"
best_import=
for run in $(seq "$runs"); do
    sql postgres "DROP DATABASE IF EXISTS import"
    sql postgres "CREATE DATABASE import"
    measured "kestralix-decode --all --db postgresql://, run $run" 1 \
        "$decode" --all --db "$server/import" "$work/100k.kss"
    if [ -z "$best_import" ] || awk -v a="$last_wall" -v b="$best_import" 'BEGIN { exit !(a < b) }'; then
        best_import=$last_wall
        best_import_cpu=$last_cpu
    fi
done

columns=$(psql -X -A -t -q "$server/import" -c "SELECT string_agg(column_name, ', ' ORDER BY \
ordinal_position) FROM information_schema.columns WHERE table_name = 'records' AND \
is_generated = 'NEVER'")
sql import "\\copy (SELECT $columns FROM records) TO '$work/records.csv' CSV"
echo "== psql's \\copy of the same $(wc -l <"$work/records.csv") rows into a table LIKE records INCLUDING ALL"
best_copy=
for run in $(seq "$runs"); do
    sql import "DROP TABLE IF EXISTS copied; CREATE TABLE copied (LIKE records INCLUDING ALL)"
    measured "psql \\copy, run $run" 1 \
        "$(command -v psql)" -X -q -v ON_ERROR_STOP=1 "$server/import" -c "\\copy copied ($columns) FROM '$work/records.csv' CSV"
    if [ -z "$best_copy" ] || awk -v a="$last_wall" -v b="$best_copy" 'BEGIN { exit !(a < b) }'; then
        best_copy=$last_wall
        best_copy_cpu=$last_cpu
    fi
done
[ "$(psql -X -A -t -q "$server/import" -c 'SELECT count(*) FROM copied')" = 100000 ] ||
    { echo "psql did not copy every row" >&2; exit 1; }

summary_row "--all --db postgresql://, best of $runs" "$best_import ms"
summary_row "psql \\copy into LIKE records, best of $runs" "$best_copy ms"
ratio_row "import / psql \\copy (target: <= 1.00x)" "$best_import" "$best_import_cpu" \
    "$best_copy" "$best_copy_cpu" at_most 1.00
print_summary
