#!/usr/bin/env bash
# Runs two builds of the converter on the same inputs and compares what they
# leave: the output file, kv-res.cfg and every other file of the folder, the
# console bytes and the exit code, and what kvres says about and draws from
# the output. For a change of the code that is meant to change nothing.
#
#   tools/byte-identity.sh OLD_PICTORIX NEW_PICTORIX [OLD_KVRES NEW_KVRES]
#
# The kvres programs default to the file beside each converter whose name
# has "kvres" for "pictorix" (build/ci/kvres, /work/x/kvres-sse2). The
# kernel path is chosen when building (-DPICTORIX_KERNELS=sse2|portable), so
# compare each path with a pair of builds made with the same setting. The
# converters may be Windows .exe files: they are then run under wine.
#
# The inputs: the example Korvath folder with options AHC, AHCV and S; the
# picture fixtures of the tests (every kind of file) and the fuzz corpora's
# pictures; and a corpus of odd BMPs and PNGs (tools/byte_identity_corpus.py),
# the last two read through a control file. Each runs the classic way and with
# --quality=fine, on 1 and on 4 threads (PICTORIX_THREADS). It prints one
# line per difference and ends with exit code 1 if there was any.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] || [ $# -eq 4 ] || { sed -n 7,7p "$0" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
kvres_beside() { echo "$(dirname "$1")/$(basename "$1" | sed 's/pictorix/kvres/')"; }
old_kvres=$(realpath "${3:-$(kvres_beside "$old")}")
new_kvres=$(realpath "${4:-$(kvres_beside "$new")}")
for program in "$old" "$new" "$old_kvres" "$new_kvres"; do
  [ -x "$program" ] || { echo "byte-identity: $program is not a program" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The folders the runs start from.
mkdir -p "$work/start"
cp -R "$here/examples/korvath" "$work/start/example"
corpus="$work/start/corpus"
mkdir -p "$corpus"
cp "$here/examples/korvath/kv.res" "$here/examples/korvath/kv-res.cfg" "$corpus/"
python3 "$here/tools/byte_identity_corpus.py" "$corpus/odd" "$corpus/odd.ctl" 1000 \
  $(find "$here/tests/picture/fixtures" "$here/fuzz/corpus/bmp_convert" \
    "$here/fuzz/corpus/picture_input" -type f | sort)
pictures=$(grep -c ' = ' "$corpus/odd.ctl")

host_run() {  # PROGRAM ARGS...: a Windows program under wine
  case "$1" in
    *.exe) WINEDEBUG=-all wine "$@" ;;
    *) "$@" ;;
  esac
}

run_program() {  # PROGRAM ARGS...: in the current folder, console into ../console
  local status=0
  host_run "$@" >../console 2>&1 </dev/null || status=$?
  echo "exit $status" >>../console
}

differences=0
runs=0
compare() {  # NAME START-FOLDER THREADS ARGS...
  local name=$1 start=$2 threads=$3
  shift 3
  local side program kvres
  for side in old new; do
    program=$old kvres=$old_kvres
    [ $side = new ] && program=$new kvres=$new_kvres
    # Both sides run in the same path, so that messages naming it agree.
    rm -rf "$work/run"
    mkdir -p "$work/run"
    cp -R "$work/start/$start" "$work/run/folder"
    (
      cd "$work/run/folder"
      PICTORIX_THREADS=$threads run_program "$program" "$@"
      if [ -f bmps.res ]; then
        {
          for command in list check; do
            host_run "$kvres" $command bmps.res 2>&1 || echo "exit $?"
          done
        } >>../console
        host_run "$kvres" sheet bmps.res ../sheet.bmp >/dev/null 2>&1 || echo "sheet exit $?" >>../console
        host_run "$kvres" sheet bmps.res ../sheet.png >/dev/null 2>&1 ||
          echo "sheet png exit $?" >>../console
        host_run "$kvres" extract bmps.res 1000 ../extract.bmp >/dev/null 2>&1 || true
      fi
    )
    rm -rf "$work/$side"
    mv "$work/run" "$work/$side"
  done
  runs=$((runs + 1))
  if ! diff -r "$work/old" "$work/new" >"$work/diff" 2>&1; then
    differences=$((differences + 1))
    echo "DIFFERENT: $name (PICTORIX_THREADS=$threads $*)"
    head -n 20 "$work/diff" | sed 's/^/    /'
  fi
}

for threads in 1 4; do
  for quality in "" --quality=fine; do
    for options in AHC AHCV S; do
      args=(. bmp "$options")
      case "$options" in *H*) args+=(hullspec.dat) ;; esac
      case "$options" in *C*) args+=(pictorix.ctl) ;; esac
      compare "example $options $quality" example "$threads" $quality "${args[@]}" bmps.res
    done
    for options in C CV; do
      compare "corpus $options $quality" corpus "$threads" $quality . odd "$options" odd.ctl bmps.res
    done
  done
done
compare "example --list" example 1 --list . bmp AHC hullspec.dat pictorix.ctl bmps.res
compare "corpus --list" corpus 1 --list . odd C odd.ctl bmps.res

echo "byte-identity: $runs runs ($pictures corpus pictures each in the corpus runs), $differences different"
[ "$differences" -eq 0 ]
