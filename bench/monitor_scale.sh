#!/usr/bin/env bash
# Runs build-win/bench/monitor_scale.exe under Wine against the optimised native simulator of the
# bench preset (build-bench/hostsim/hostsim), inside a private Xvfb display with the test prefix.
# Wine gives a Unix program no pipes, so the simulator is started here and its ports handed over.
#   bench/monitor_scale.sh [--pin] [--hosts 200] [--controllers 50] [--doors 10] [--runs 1]
# --pin puts the wineserver and Kestrane on CPU 0 and the simulator on CPU 1 (Wine's calls through
# its server cost 10-15 times more when the two run on different CPUs).
# KESTRANE_BUILD_ROOT as for scripts/test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=${KESTRANE_BUILD_ROOT:-$root}
sim=$builds/build-bench/hostsim/hostsim
bench=$builds/build-win/bench/monitor_scale.exe
for file in "$sim" "$bench"; do
  [ -x "$file" ] || [ -f "$file" ] || { echo "missing $file (cmake --build --preset bench; cmake --build build-win --target monitor_scale)" >&2; exit 1; }
done

pin_wine=() pin_sim=()
hosts=200 controllers=50 doors=10
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --pin) pin_wine=(taskset -c 0) pin_sim=(taskset -c 1); shift ;;
    --hosts) hosts=$2; args+=("$1" "$2"); shift 2 ;;
    --controllers) controllers=$2; args+=("$1" "$2"); shift 2 ;;
    --doors) doors=$2; args+=("$1" "$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

# The simulator reads its commands from this script, and ends when the script closes its input.
coproc SIM { exec "${pin_sim[@]}" "$sim" --hosts "$hosts" --controllers "$controllers" --doors "$doors" \
  --door-delay 0 --port 0 --exit-on-eof --quiet; }
sim_pid=$SIM_PID
sim_in=${SIM[1]}
trap 'exec {sim_in}>&- 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
read -r -t 120 ready <&"${SIM[0]}" || { echo "the simulator did not come up" >&2; exit 1; }
ports=$(sed -E 's/.*ports=([0-9,]+).*/\1/' <<<"$ready")

cd "$root"
xvfb-run -a -s "-screen 0 1280x1024x24" "${pin_wine[@]}" bash -c '
  source scripts/wine-env.sh
  wine_env_init "$1/build-win"
  wine_server_start
  shift
  wine "$@"
  rc=$?
  wine_server_stop
  exit $rc' _ "$builds" "$bench" "${args[@]}" --ports "$ports"
