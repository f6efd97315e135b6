#!/usr/bin/env bash
# Runs a test executable in a Wine prefix of its own, made for the run and deleted after it with every
# process it ran: an installer changes the whole machine, so it may not touch the prefix that the
# other tests share.
#   run_in_private_prefix.sh <win32|win64> <prefix folder> <test executable> [arguments]
set -uo pipefail
arch=$1 folder=$2
shift 2
source "$(dirname "$0")/../../scripts/wine-env.sh"

rm -rf "$folder"
finish() {
  wine_server_stop
  rm -rf "$folder"
}
trap finish EXIT
wine_env_init "$folder" "$arch"
wine_server_start
timeout 240 wine "$@"
