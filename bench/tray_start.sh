#!/usr/bin/env bash
# Runs build-win/bench/tray_start.exe under Wine against the native simulator's sample installation
# (bench/bench-env.sh): Kestrane.exe from its start to the tray icon, the main dialog and every
# host connected.
#   bench/tray_start.sh [--pin] [--runs 5]
set -euo pipefail
source "$(dirname "$0")/bench-env.sh"
bench_init tray_start.exe
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --pin) bench_pin; shift ;;
    *) args+=("$1"); shift ;;
  esac
done
bench_start_simulator --port 0 --control-port 0
bench_run_wine "${args[@]}" --ports "$sim_ports" --control "$sim_control"
