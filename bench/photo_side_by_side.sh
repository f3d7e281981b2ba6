#!/usr/bin/env bash
# A phone-sized photo, 4000 x 3000 JPEG, scaled into the frame: the time per
# picture of a whole pictorix run under --fit=contain on one thread, beside
# ImageMagick's own `convert photo.jpg -resize 105x93 out.bmp` on one
# thread (its default filter, in sRGB, so it does less than pictorix, which
# scales in linear light and then makes both Korvath pictures). Each figure
# is the best of RUNS.
#
#   bench/photo_side_by_side.sh [PICTORIX] [RUNS]
#
# PICTORIX defaults to build/bench/pictorix. The photo is drawn by
# ImageMagick (plasma clouds, a shape with edges, fine grain) and saved at
# quality 90, 4:2:0.
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/bench/pictorix}")
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build/bench/bench/make_run_folder "$work/korvath" 1 >/dev/null
cd "$work/korvath"
rm -f bmp/*
printf '1001=photo.jpg\r\n' >pictorix.ctl
convert -seed 25 -size 4000x3000 plasma:steelblue-khaki -attenuate 0.3 +noise Gaussian \
  -fill firebrick -draw "circle 2600,1200 2600,1700" -fill 'rgb(40,60,30)' \
  -draw "rectangle 0,2200 4000,3000" -quality 90 -sampling-factor 2x2 bmp/photo.jpg
printf 'photo: %s, %s bytes\n' "$(identify -format '%wx%h %m' bmp/photo.jpg)" "$(stat -c %s bmp/photo.jpg)"

best() {  # command... -> the best wall time of RUNS runs, in seconds
  local fastest=""
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    fastest=$(echo "$end - $start" | bc -l | awk -v f="$fastest" '{ if (f == "" || $1 < f) print $1; else print f }')
  done
  echo "$fastest"
}

"$program" --list --fit=contain . bmp C pictorix.ctl | grep 'photo.jpg'
ours=$(PICTORIX_THREADS=1 best "$program" --fit=contain . bmp C pictorix.ctl out)
theirs=$(best convert -limit thread 1 bmp/photo.jpg -resize 105x93 "$work/im.bmp")
printf 'pictorix --fit=contain, 1 thread:        %.3f s per picture\n' "$ours"
printf 'convert -resize 105x93, 1 thread:       %.3f s per picture\n' "$theirs"
printf 'ratio (pictorix / ImageMagick):          %.2f\n' "$(echo "$ours / $theirs" | bc -l)"
