#!/usr/bin/env bash
# Instructions per picture of a whole one-thread run, counted by callgrind:
# (the run with N pictures - the run with none) / N, so that start-up, the
# dialogue and the registration drop out.
#
#   bench/instructions_per_picture.sh [PICTORIX] [N] [KIND...]
#
# PICTORIX defaults to build/bench/pictorix, N to 20, KIND to photo_like
# and near_base (see make_run_folder.cpp). A slower path is measured with a
# build of its own (cmake --preset bench -B build/bench-sse2
# -DPICTORIX_KERNELS=sse2, or =portable) given as PICTORIX.
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/bench/pictorix}")
count=${2:-20}
shift $(($# < 2 ? $# : 2))
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(photo_like near_base)
make_folder=build/bench/bench/make_run_folder
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

instructions() {  # folder -> total instructions of one run there
  (cd "$1" && PICTORIX_THREADS=1 valgrind --tool=callgrind --callgrind-out-file="$work/out" \
    "$program" . bmp C pictorix.ctl out.res >/dev/null 2>"$work/log") || {
    cat "$work/log" >&2
    exit 1
  }
  callgrind_annotate "$work/out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
}

"$make_folder" "$work/none" 0
base=$(instructions "$work/none")
for kind in "${kinds[@]}"; do
  rm -rf "$work/some"
  "$make_folder" "$work/some" "$count" "$kind"
  total=$(instructions "$work/some")
  echo "$kind: $(((total - base) / count)) instructions per picture"
done
