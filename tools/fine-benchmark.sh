#!/usr/bin/env bash
# Measures the fine conversion on the corpus of tools/fine-corpus.sh, beside
# the classic one and two quantisers that have every colour free (Pillow,
# pngquant), all in one run so that the times compare.
# With --instructions it also counts the instructions per picture of each
# (valgrind's callgrind): the program's classic and fine conversion, Pillow's
# two quantisations (a run that converts less one that only reads), and
# pngquant's two processes, start, PNG reading and writing included.
#   tools/fine-benchmark.sh [--instructions]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target fine_corpus_report >/dev/null
corpus=build/fine-corpus
rm -rf "$corpus"
tools/fine-corpus.sh "$corpus"
/usr/bin/python3 tools/fine_peers.py "$corpus"
build/default/tools/fine_corpus_report "$corpus"

[[ "${1:-}" == "--instructions" ]] || exit 0
count=$(find "$corpus" -name '*.ppm' ! -name '*.*.ppm' | wc -l)
ir() { # the instructions of a command, or of the functions named by --toggle-collect
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1
  awk '/^summary:/ {print $2}' "$out"
  rm -f "$out"
}
# The classic conversion's four steps, then the fine one.
fine=$(ir --toggle-collect='pictorix::ReduceToSixBits*' --toggle-collect='pictorix::CountColours*' \
  --toggle-collect='pictorix::BuildPalettes*' --toggle-collect='pictorix::DitherPictures*' \
  --toggle-collect='pictorix::ImproveByFineConversion*' \
  build/default/tools/fine_corpus_report --once "$corpus")
pillow=$(($(ir /usr/bin/python3 tools/fine_peers.py --once "$corpus") - \
  $(ir /usr/bin/python3 tools/fine_peers.py --load "$corpus")))
pngquant=0
scratch=$(mktemp -d)
for picture in $(find "$corpus" -name '*.ppm' ! -name '*.*.ppm'); do
  convert "$picture" "$scratch/in.png"
  for colours in 256 16; do
    pngquant=$((pngquant + $(OMP_NUM_THREADS=1 ir pngquant --speed 1 --force \
      --output "$scratch/out.png" "$colours" "$scratch/in.png")))
  done
done
rm -rf "$scratch"
echo "instructions per picture, both forms: fine (with the classic conversion before it)" \
  "$((fine / count)), Pillow $((pillow / count)), pngquant $((pngquant / count))"
