# Sourced by the benchmark scripts: the optimised native simulator of the bench preset
# (build-bench/hostsim/hostsim) as a co-process, since Wine gives a Unix program no pipes, and a
# benchmark run under Wine inside a private Xvfb display with the test prefix of build-win.
#   bench_init PROGRAM.exe        checks both builds; KESTRANE_BUILD_ROOT as for scripts/test, and
#                                 KESTRANE_BENCH_PREFIX_DIR a folder for another Wine prefix than
#                                 build-win's (so that tests may run there meanwhile)
#   bench_pin                     the wineserver and the benchmark on CPU 0, the simulator on CPU 1
#                                 (Wine's calls through its server cost 10-15 times more when the
#                                 two run on different CPUs)
#   bench_start_simulator ARGS    starts it and reads its READY line: sets sim_ports and sim_control;
#                                 it ends when the calling script exits
#   bench_run_wine ARGS           runs the benchmark with the arguments under Wine
bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_builds=${KESTRANE_BUILD_ROOT:-$bench_root}
bench_pin_wine=() bench_pin_sim=()

bench_init() {
  bench_sim=$bench_builds/build-bench/hostsim/hostsim
  bench_exe=$bench_builds/build-win/bench/$1
  for file in "$bench_sim" "$bench_exe"; do
    [ -e "$file" ] || { echo "missing $file (cmake --preset bench && cmake --build --preset bench; cmake --build build-win --target ${1%.exe})" >&2; exit 1; }
  done
}

bench_pin() {
  bench_pin_wine=(taskset -c 0) bench_pin_sim=(taskset -c 1)
}

bench_start_simulator() {
  # The simulator reads its commands from this script, and ends when the script closes its input.
  coproc SIM { exec "${bench_pin_sim[@]}" "$bench_sim" "$@" --exit-on-eof --quiet; }
  bench_sim_pid=$SIM_PID
  bench_sim_in=${SIM[1]}
  trap 'exec {bench_sim_in}>&- 2>/dev/null || true; wait "$bench_sim_pid" 2>/dev/null || true' EXIT
  local ready
  read -r -t 120 ready <&"${SIM[0]}" || { echo "the simulator did not come up" >&2; exit 1; }
  sim_ports=$(sed -E 's/.*ports=([0-9,]+).*/\1/' <<<"$ready")
  sim_control=$(sed -nE 's/.*control=([0-9]+).*/\1/p' <<<"$ready")
}

bench_run_wine() {
  (cd "$bench_root" && xvfb-run -a -s "-screen 0 1280x1024x24" "${bench_pin_wine[@]}" bash -c '
    source scripts/wine-env.sh
    wine_env_init "${KESTRANE_BENCH_PREFIX_DIR:-$1/build-win}"
    wine_server_start
    shift
    wine "$@"
    rc=$?
    wine_server_stop
    exit $rc' _ "$bench_builds" "$bench_exe" "$@")
}
