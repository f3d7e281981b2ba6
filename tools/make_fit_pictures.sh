#!/usr/bin/env bash
# Writes the pictures of the four fits in docs/fits/: the example folder's
# ships 1003 (160 x 120) and 1005 (64 x 48) converted with each fit, as
# `kvres sheet` shows them, packed smaller with netpbm's pnmtopng.
#
#   tools/make_fit_pictures.sh [BUILD-FOLDER]
#
# BUILD-FOLDER holds pictorix and kvres (default build/ci).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/ci}")
out=$(pwd)/docs/fits
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r examples/korvath "$work/korvath"
cd "$work/korvath"
printf '1003=vpl3.bmp\r\n1005=vpl5.bmp\r\n' >fits.ctl
for fit in none contain cover fill; do
  "$build/pictorix" --fit=$fit . bmp C fits.ctl $fit.res >/dev/null
  "$build/kvres" sheet $fit.res $fit.png >/dev/null
  pngtopnm $fit.png | pnmtopng -compression 9 >"$out/$fit.png" 2>/dev/null
done
ls -l "$out"
