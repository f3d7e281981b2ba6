#!/usr/bin/env bash
# Whole runs of COUNT generated pictures at several thread counts: the time
# of each (the best of RUNS), the speed-up over one thread, and a check
# that every run wrote the same output file and the same console bytes as
# the run on one thread. Standard output goes to a file, as it would for a
# player who keeps the run's log.
#
#   bench/whole_run.sh [PICTORIX] [COUNT] [RUNS] [KIND]
#
# PICTORIX defaults to build/bench/pictorix, COUNT to 2000, RUNS to 3,
# KIND to photo_like (see make_run_folder.cpp). The thread counts are 1, 2,
# 4, 8, the number of cores, and the program's own choice ("default": the
# setting left out).
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/bench/pictorix}")
count=${2:-2000}
runs=${3:-3}
kind=${4:-photo_like}
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build/bench/bench/make_run_folder "$work/korvath" "$count" "$kind"
cd "$work/korvath"

one_run() {  # threads -> seconds of the best run; leaves out-<threads>.res, console-<threads>.txt
  local threads=$1 best=""
  for _ in $(seq "$runs"); do
    rm -f bmps.res
    local start end seconds
    start=$(date +%s.%N)
    if [ "$threads" = default ]; then
      env -u PICTORIX_THREADS "$program" . bmp C pictorix.ctl bmps.res >"console-$threads.txt"
    else
      PICTORIX_THREADS=$threads "$program" . bmp C pictorix.ctl bmps.res >"console-$threads.txt"
    fi
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc)" = 1 ]; then best=$seconds; fi
    mv bmps.res "out-$threads.res"
    cp kv-res.cfg.orig kv-res.cfg 2>/dev/null || cp kv-res.cfg kv-res.cfg.orig
  done
  echo "$best"
}

cp kv-res.cfg kv-res.cfg.orig
printf '%s pictures (%s), best of %s runs, %s cores, load %s\n' "$count" "$kind" "$runs" \
  "$cores" "$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
printf '%8s %10s %12s %9s %s\n' threads seconds ms/picture speed-up "same bytes"
base=""
for threads in $(printf '%s\n' 1 2 4 8 "$cores" default | awk '!seen[$0]++'); do
  seconds=$(one_run "$threads")
  [ -n "$base" ] || base=$seconds
  same=yes
  cmp -s "out-1.res" "out-$threads.res" || same="NO (output file)"
  cmp -s "console-1.txt" "console-$threads.txt" || same="NO (console)"
  printf '%8s %10.3f %12.3f %9.2f %s\n' "$threads" "$seconds" \
    "$(echo "$seconds * 1000 / $count" | bc -l)" "$(echo "$base / $seconds" | bc -l)" "$same"
  [ "$same" = yes ] || exit 1
done
