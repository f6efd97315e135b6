#!/usr/bin/env bash
# Runs the demo's drill headless and checks what it leaves: its summary line with every door that
# the simulator lets switch locked down, the screenshot, the host list saved by Kestrane's own exit,
# and no process or Wine server folder of the demo's prefix.
#   run_drill.sh <source folder> <folder of build-win and build-linux>
set -uo pipefail
source_dir=$1 builds=$(realpath "$2")
stage="$builds/build-win/demo"
[ -x "$builds/build-linux/hostsim/hostsim" ] || { echo "no native hostsim in $builds/build-linux: skipped"; exit 77; }

fail() { echo "FAILED: $*"; exit 1; }
rm -f "$stage/drill.png"
output=$(env -u DISPLAY KESTRANE_BUILD_ROOT="$builds" timeout 150 bash "$source_dir/scripts/demo" --no-build 2>&1)
status=$?
echo "$output"
[ "$status" -eq 0 ] || fail "the demo ended with $status"

summary=$(grep '^drill: ' <<<"$output")
[ "$(wc -l <<<"$summary")" -eq 1 ] || fail "not one summary line"
# The sample: 3 hosts, 39 doors, of which the simulator holds back those its ready line counts.
[[ $summary =~ ^drill:\ 3\ hosts,\ 39\ doors,\ ([0-9]+)\ locked\ down,\ ([0-9]+)\ left\ by ]] ||
  fail "summary: $summary"
[ $((BASH_REMATCH[1] + BASH_REMATCH[2])) -eq 39 ] && [ "${BASH_REMATCH[2]}" -gt 0 ] || fail "summary: $summary"

[ "$(head -c 8 "$stage/drill.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "no PNG screenshot"
[ "$(stat -c %s "$stage/BrevantKestraneHosts")" -gt 16 ] || fail "the host list is empty"

prefix="$stage/wineprefix"
server=$(printf 'server-%x-%x' "0x$(stat -c %D "$prefix")" "$(stat -c %i "$prefix")")
name=$(cat "$prefix/wineserver" 2>/dev/null)
[ -z "$name" ] || [ ! -e "${TMPDIR:-/tmp}/$name/$server" ] || fail "the Wine server folder is left"
for environ in /proc/[0-9]*/environ; do
  if grep -qxF "WINEPREFIX=$prefix" < <(tr '\0' '\n' 2>/dev/null <"$environ"); then
    pid=${environ#/proc/} pid=${pid%/environ}
    fail "process $pid of the demo's prefix left: $(tr '\0' ' ' <"/proc/$pid/cmdline")"
  fi
done
pgrep -f "^$builds/build-linux/hostsim/hostsim " >/dev/null && fail "the host simulator is left"
echo "passed"
