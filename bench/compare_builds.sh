#!/usr/bin/env bash
# Two builds of kestralix-decode side by side on the same run: one run of each in turn, so that
# both meet the same load, ROUNDS times; prints the best and the median wall and processor time
# of each and the ratios of the second build to the first. This is how a speed mechanism is
# judged: the build with it against a build without it, the whole program, the same minutes.
#   bench/compare_builds.sh BUILD_A BUILD_B [RUN] [ROUNDS]     (default: default 21)
# RUN is one of
#   default   10,000 frames, the CSV export beside the log (the default run)
#   all       --all --csv on 100,000 frames
#   alarms    the same with limits on all 52 channels and --alarms
#   satnogs-db  --satnogs-db --all --csv: 20,000 frames in 800 pages from a local server
#             (BUILD_A's kx-satnogs-db-server, started here)
# The outputs go to the folder of the log (a fresh temporary folder on the disk of /tmp), so
# that replacing them costs what it costs there; both builds must write the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: bench/compare_builds.sh BUILD_A BUILD_B [default|all|alarms|satnogs-db] [ROUNDS]"
first=${1:?$usage}
second=${2:?$usage}
run=${3:-default}
rounds=${4:-21}
measure="$first/bench/core/kx-measure-command"
source bench/archive/measure_lib.sh

work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
case $run in
    default)
        "$first/tools/kestralix-make-samples" --frames 10000 "$work/log.kss" >/dev/null
        args_for() { echo "$work/log.kss"; }
        output_of() { echo "$work/log.csv"; }
        ;;
    all | alarms)
        "$first/tools/kestralix-make-samples" --frames 100000 "$work/log.kss" >/dev/null
        if [ "$run" = alarms ]; then
            make_limits_for_every_channel "$first/kestralix-decode" "$work/log.kss" \
                "$work/limits.ini"
        fi
        args_for() {
            echo --all --csv "$work/$1.csv" "$work/log.kss"
            if [ "$run" = alarms ]; then
                echo --limits "$work/limits.ini" --alarms "$work/$1-alarms.txt"
            fi
        }
        output_of() { echo "$work/$1.csv"; }
        ;;
    satnogs-db)
        start_satnogs_db_server "$first" "$work"
        export SATNOGS_DB_TOKEN=bench-token
        args_for() { echo --satnogs-db 99999 --satnogs-db-url "$satnogs_db_base" --all --csv "$work/$1.csv"; }
        output_of() { echo "$work/$1.csv"; }
        ;;
    *)
        echo "unknown run: $run (default, all, alarms or satnogs-db)" >&2
        exit 2
        ;;
esac

declare -A walls cpus
for ((round = 1; round <= rounds; round++)); do
    for side in first second; do
        build=${!side}
        # shellcheck disable=SC2046  # the arguments are paths without spaces
        line=$("$measure" 1 "$build/kestralix-decode" $(args_for "$side") | tail -n 1)
        walls[$side]+="$(sed -E 's/.*wall: best ([0-9.]+) ms.*/\1/' <<<"$line") "
        cpus[$side]+="$(sed -E 's/.*cpu: best ([0-9.]+) ms.*/\1/' <<<"$line") "
        [ "$run" = default ] && mv "$(output_of)" "$work/$side.csv"
    done
done
cmp -s "$work/first.csv" "$work/second.csv" || { echo "the CSV exports differ"; exit 1; }
if [ "$run" = alarms ]; then
    cmp -s "$work/first-alarms.txt" "$work/second-alarms.txt" ||
        { echo "the alarm lines differ"; exit 1; }
    echo "channels with limits: $(grep -c '^\[' "$work/limits.ini"), alarm lines:" \
        "$(($(wc -l <"$work/first-alarms.txt") - 1))"
fi

# best and median of a list of numbers
stats() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END {
    printf "%.1f %.1f", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
read -r first_wall first_wall_median <<<"$(stats "${walls[first]}")"
read -r first_cpu first_cpu_median <<<"$(stats "${cpus[first]}")"
read -r second_wall second_wall_median <<<"$(stats "${walls[second]}")"
read -r second_cpu second_cpu_median <<<"$(stats "${cpus[second]}")"

echo "$run run, $rounds rounds, one run of each build in turn (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-40s %22s %22s\n' "" "wall: best / median" "processor: best / median"
printf '%-40s %13s / %6s %13s / %6s ms\n' "$first" "$first_wall" "$first_wall_median" \
    "$first_cpu" "$first_cpu_median"
printf '%-40s %13s / %6s %13s / %6s ms\n' "$second" "$second_wall" "$second_wall_median" \
    "$second_cpu" "$second_cpu_median"
printf '%-40s %13s / %6s %13s / %6s\n' "second / first" "$(ratio "$second_wall" "$first_wall")x" \
    "$(ratio "$second_wall_median" "$first_wall_median")x" \
    "$(ratio "$second_cpu" "$first_cpu")x" "$(ratio "$second_cpu_median" "$first_cpu_median")x"
