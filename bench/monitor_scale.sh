#!/usr/bin/env bash
# Runs build-win/bench/monitor_scale.exe under Wine against the optimised native simulator of the
# bench preset, with an installation generated for the size given (bench/bench-env.sh).
#   bench/monitor_scale.sh [--pin] [--hosts 200] [--controllers 50] [--doors 10] [--runs 1]
#                          [--kestrane-only 1]
# --pin puts the wineserver and Kestrane on CPU 0 and the simulator on CPU 1.
set -euo pipefail
source "$(dirname "$0")/bench-env.sh"
bench_init monitor_scale.exe
hosts=200 controllers=50 doors=10
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --pin) bench_pin; shift ;;
    --hosts) hosts=$2; args+=("$1" "$2"); shift 2 ;;
    --controllers) controllers=$2; args+=("$1" "$2"); shift 2 ;;
    --doors) doors=$2; args+=("$1" "$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
bench_start_simulator --hosts "$hosts" --controllers "$controllers" --doors "$doors" --door-delay 0 --port 0
bench_run_wine "${args[@]}" --ports "$sim_ports"
