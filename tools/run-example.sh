#!/usr/bin/env bash
# Builds Pictorix and converts the example Korvath folder. It first
# installs what a fresh Debian 12 machine lacks (tools/install-packages.sh).
# The folder is copied first, so the repository itself is never written.
#   tools/run-example.sh [OPTIONS]      (default options: S, the ship pictures)
set -euo pipefail
cd "$(dirname "$0")/.."
options="${1:-S}"

tools/install-packages.sh build
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null

run=build/example-run
rm -rf "$run"
mkdir -p "$run"
cp -R examples/korvath "$run/korvath"
cd "$run/korvath"

args=(. bmp "$options")
case "$options" in *[hH]*) args+=(hullspec.dat) ;; esac
case "$options" in *[cC]*) args+=(pictorix.ctl) ;; esac
args+=(bmps.res)

status=0
../../default/pictorix "${args[@]}" || status=$?
echo
echo "Exit code: $status. The converted folder is $run/korvath"
exit "$status"
