# Sourced by the archive benchmarks: runs kx-measure-command and keeps each command's best
# figures for the summary table at the end.
#   measured LABEL RUNS PROGRAM [ARGS...]   prints the runs, keeps "LABEL wall cpu peak"
#   summary_row LABEL TEXT                  a row of the table with a figure of its own
#   ratio A B                               A / B with two decimals (targets such as 1.10)
#   ratio_row LABEL SLOW_WALL SLOW_CPU FAST_WALL FAST_CPU OP LIMIT
#                                           a row "Nx wall, Mx processor: met" for the ratio of
#                                           the slower command to the faster; OP is at_most or
#                                           at_least, judged on the wall ratio
#   plain_ratio_row LABEL SLOW_WALL SLOW_CPU FAST_WALL FAST_CPU
#                                           the same ratios, for reference, without a target
#   print_summary                           the table, with the load average of the moment
#   make_limits_for_every_channel DECODE LOG LIMITS
#                                           a limits file with a section for each of the 52
#                                           channels: suggested from LOG, so that about one
#                                           record in a hundred per channel is out of its
#                                           warning range, and wide for the channels the
#                                           suggestion leaves out
#   start_satnogs_db_server BUILD WORK      BUILD's local SatNOGS DB (20,000 frames) in the
#                                           background until the script ends: sets server_pid
#                                           (for the script's clean-up) and satnogs_db_base,
#                                           the API's address
summary_rows=()

measured() {
    local label=$1 output last wall cpu peak
    shift
    output=$("$measure" "$@") || exit 1
    echo "$output"
    last=$(tail -n 1 <<<"$output")
    wall=$(sed -E 's/.*wall: best ([0-9.]+) ms.*/\1/' <<<"$last")
    cpu=$(sed -E 's/.*cpu: best ([0-9.]+) ms.*/\1/' <<<"$last")
    peak=$(sed -E 's/.*at most ([0-9.]+) MB.*/\1/' <<<"$last")
    summary_rows+=("$(printf '%-52s %10s ms %10s ms %8s MB' "$label" "$wall" "$cpu" "$peak")")
    last_wall=$wall
    last_cpu=$cpu
}

summary_row() {
    summary_rows+=("$(printf '%-52s %s' "$1" "$2")")
}

# "met" or "NOT MET" for a figure against a limit: at_most FIGURE LIMIT / at_least FIGURE LIMIT
at_most() { awk -v f="$1" -v l="$2" 'BEGIN { print (f <= l) ? "met" : "NOT MET" }'; }
at_least() { awk -v f="$1" -v l="$2" 'BEGIN { print (f >= l) ? "met" : "NOT MET" }'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

ratio_row() {
    local wall cpu
    wall=$(ratio "$2" "$4")
    cpu=$(ratio "$3" "$5")
    summary_row "$1" "${wall}x wall, ${cpu}x processor: $("$6" "$wall" "$7")"
}

plain_ratio_row() {
    summary_row "$1" "$(ratio "$2" "$4")x wall, $(ratio "$3" "$5")x processor"
}

print_summary() {
    echo
    echo "== summary (best of the runs; load average: $(cut -d' ' -f1-3 /proc/loadavg))"
    printf '%-52s %13s %13s %11s\n' "" "wall" "processor" "peak"
    printf '%s\n' "${summary_rows[@]}"
}

make_limits_for_every_channel() {
    local decode=$1 log=$2 limits=$3 one
    one=$(mktemp -d)
    "$decode" --all --suggest-limits "$limits" "$log"
    # A section for each channel the suggestion leaves out (a constant channel, the GPS fix
    # time, the transponder state), so that every channel is checked.
    : >"$one/empty.kss"
    "$decode" --csv - "$one/empty.kss" | head -n 1 | tr -d '\r' | tr ';' '\n' | tail -n +2 |
        while IFS= read -r caption; do
            [ -z "$caption" ] && continue
            tr -d '\r' <"$limits" | grep -qxF "[$caption]" && continue
            if [ "$caption" = "Transponder Status" ]; then
                printf '[%s]\r\ncritical = UNDEF\r\n' "$caption"
            else
                printf '[%s]\r\nwarning = -1e12..1e12\r\n' "$caption"
            fi
        done >"$one/more.ini"
    cat "$one/more.ini" >>"$limits"
    rm -rf "$one"
}

start_satnogs_db_server() {
    local build=$1 work=$2
    mkfifo "$work/server_in"
    "$build/bench/archive/kx-satnogs-db-server" 20000 <"$work/server_in" >"$work/port" &
    server_pid=$!
    exec 3>"$work/server_in" # the server runs until this closes
    until [ -s "$work/port" ]; do sleep 0.1; done
    satnogs_db_base="http://127.0.0.1:$(head -n 1 "$work/port")/api/"
}
