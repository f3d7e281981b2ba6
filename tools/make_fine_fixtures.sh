#!/usr/bin/env bash
# Writes the fine conversion's fixtures into tests/picture/fixtures/: a few
# 105 x 93 pictures of the kinds players convert, as 24-bit BMP files
# written by ImageMagick. Run from the repository's top folder; the files
# are checked in, so this is only needed to make them again.
#
#   fine-rose       ImageMagick's rose: a photograph
#   fine-plasma     fractal plasma: many colours everywhere
#   fine-navy-gold  a navy sky over a gold ground: few colours, none fixed
#   fine-engine     a blue engine with a glow on black, blurred and grainy
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/picture/fixtures
size=105x93
bmp() { convert "$@" -resize "$size!" -strip -type TrueColor "BMP3:$out/$name.bmp"; }
name=fine-rose bmp rose:
name=fine-plasma bmp -size $size -seed 3 plasma:fractal
name=fine-navy-gold bmp -size $size gradient:'#0b1a40'-'#1c3c7a' \
  -fill '#c8a040' -draw 'rectangle 0,70 105,93' -blur 0x1
name=fine-engine bmp -size $size xc:'#101018' \
  -fill '#3050c0' -draw 'rectangle 20,30 85,62' -fill '#7090f0' -draw 'rectangle 25,36 80,44' \
  -fill '#ff9030' -draw 'circle 90,46 96,46' -blur 0x2 -seed 1 -attenuate 0.2 +noise Gaussian
