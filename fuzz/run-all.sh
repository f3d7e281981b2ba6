#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for SECONDS seconds (all
# at once, one process each), starting from the seed corpus in
# fuzz/corpus/<target>/. Fails when any target reports a finding: a crash,
# a sanitizer report, a wrong answer of a harness, a leak, a hang (a single
# input running longer than 30 seconds) or memory beyond 2 GB. Inputs that
# ran longer than 10 seconds are kept and named, but do not fail the run.
#
# Grown corpora and findings go to build/fuzz/run/<target>/, never into
# the repository; keep a finding as a regression file in
# tests/fuzz_regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

# Larger inputs where a format needs them: a whole 105 x 93 BMP in 24 bits
# is some 29 KB, and a resource file for kvres holds pictures of some KB
# each.
max_len_for() {
  case "$1" in
    bmp_convert | kvres | picture_input | jpeg_input | gif_input) echo 65536 ;;
    *) echo 8192 ;;
  esac
}

# fuzz/run-all.sh --max-len TARGET prints the input size TARGET is given.
if [ "${1:-}" = --max-len ]; then
  max_len_for "${2:?usage: fuzz/run-all.sh --max-len TARGET}"
  exit 0
fi

seconds="${1:?usage: fuzz/run-all.sh SECONDS}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

bin=build/fuzz/fuzz
run=build/fuzz/run
mkdir -p "$run"

targets=()
for exe in "$bin"/*_fuzz; do
  [ -x "$exe" ] || continue
  targets+=("$(basename "$exe" _fuzz)")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets built" >&2; exit 1; }

pids=()
for target in "${targets[@]}"; do
  work="$run/$target"
  mkdir -p "$work/corpus" "$work/findings"
  rm -f "$work"/findings/*
  args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048
        -max_len="$(max_len_for "$target")" -print_final_stats=1
        -artifact_prefix="$work/findings/")
  [ -f "fuzz/dict/$target.dict" ] && args+=(-dict="fuzz/dict/$target.dict")
  seeds=()
  [ -d "fuzz/corpus/$target" ] && seeds+=("fuzz/corpus/$target")
  "$bin/${target}_fuzz" "${args[@]}" "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  work="$run/$target"
  status=0
  wait "${pids[$i]}" || status=$?
  # The harnesses' scratch folder, left behind when a target crashed.
  rm -rf "/dev/shm/pictorix-fuzz-${pids[$i]}" "${TMPDIR:-/tmp}/pictorix-fuzz-${pids[$i]}"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  # A unit that merely ran long on a busy machine is shown, not failed;
  # a hang beyond the timeout is a finding of its own (timeout-*).
  findings=$(find "$work/findings" -type f ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$work/findings" -type f -name 'slow-unit-*' | wc -l)
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    echo "FAIL $target: exit $status, $findings finding(s) in $work/findings (log: $work/log)"
    grep -E "ERROR|SUMMARY|Finding|what\(\)" "$work/log" | head -5 || true
    failed=1
  else
    echo "ok   $target: ${runs:-?} runs in ${seconds} s$([ "$slow" -gt 0 ] && echo ", $slow slow unit(s) kept in $work/findings")"
  fi
done
exit "$failed"
