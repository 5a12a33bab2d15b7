#!/usr/bin/env bash
# The cost of derived channels: kestralix-decode --all over 100,000 frames to CSV, without
# --channels and with ten formulas (which write about a third more bytes: ten more columns,
# mostly numbers with decimals). Prints both times and their ratios, wall and processor, from
# the same run (target: at most 1.5).
#   bench/archive/run_channels_bench.sh [BUILD_DIR] [RUNS]     (default: build 5)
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

cat >"$work/channels.ini" <<'INI'
[Mag Total]
formula = sqrt(magn_x^2 + magn_y^2 + magn_z^2)
unit = nT
decimals = 1
[Power]
formula = battery_volt * tot_system_curr / 1000
unit = mW
decimals = 2
[Power Per Volt]
formula = power / battery_volt
[Charging]
formula = tot_solar_curr > tot_system_curr ? 1 : 0
decimals = 0
[Solar Power]
formula = (solar_x_volt * solar_x_curr + solar_y_volt * solar_y_curr) / 1000
unit = mW
decimals = 1
[Battery Mean Temp]
formula = (battery_1_temp + battery_2_temp + battery_3_temp) / 3
unit = C
decimals = 2
[Battery Temp F]
formula = battery_mean_temp * 9 / 5 + 32
unit = F
decimals = 1
[Spin Rate]
formula = sqrt(gyroscope_x^2 + gyroscope_y^2 + gyroscope_z^2)
unit = deg/s
decimals = 2
[Mag Heading]
formula = atan2(magn_y, magn_x) * 180 / _pi
unit = deg
decimals = 1
[Hottest Panel]
formula = max(solar_plus_x_temp, solar_plus_y_temp, solar_minus_x_temp, solar_minus_y_temp)
unit = C
decimals = 0
INI

echo "== 100000 frames --all --csv, without --channels"
measured "100000 frames --all --csv" "$runs" \
    "$decode" --all --csv "$work/plain.csv" "$work/100k.kss"
plain_wall=$last_wall
plain_cpu=$last_cpu
echo "== the same with ten derived channels"
measured "the same, --channels (10 formulas)" "$runs" \
    "$decode" --all --csv "$work/derived.csv" --channels "$work/channels.ini" "$work/100k.kss"
echo "bytes: $(stat -c %s "$work/plain.csv") without, $(stat -c %s "$work/derived.csv") with"
ratio_row "time with --channels / without (target: <= 1.5)" "$last_wall" "$last_cpu" \
    "$plain_wall" "$plain_cpu" at_most 1.5
print_summary
