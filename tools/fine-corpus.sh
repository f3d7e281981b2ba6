#!/usr/bin/env bash
# Makes the corpus of the fine conversion's measure: 105 x 93 binary PPM
# pictures from ImageMagick's built-in pictures, fractal plasma, gradients
# and photo-like compositions, among them the kinds that are hard with few
# free colours: a narrow grey ramp, a two-colour radial gradient, a heavily
# blurred plasma and a noisy photo-like picture.
#   tools/fine-corpus.sh FOLDER
set -euo pipefail
out="$1"
mkdir -p "$out"
size=105x93
ppm() { convert "$@" -resize "$size!" -strip -depth 8 -type TrueColor "ppm:$out/$name.ppm"; }

for name in rose logo wizard granite netscape; do ppm "$name:"; done
for seed in 1 2 3 4; do name=plasma$seed ppm -size $size -seed $seed plasma:fractal; done
name=gradient-navy-gold ppm -size $size gradient:navy-gold
name=gradient-sky ppm -size $size gradient:'#1a3a8a'-'#e8f0ff'
name=gradient-radial ppm -size $size radial-gradient:'#f0c040'-'#301060'
name=gradient-grey ppm -size $size gradient:black-white -rotate 90
name=ramp-grey ppm -size 93x105 gradient:'#505050'-'#a0a0a0' -rotate 90
name=radial-two ppm -size $size radial-gradient:'#e03040'-'#20a0b0'
name=plasma-blurred ppm -size $size -seed 6 plasma:fractal -blur 0x8
# Photo-like: soft shapes, shading and a little grain over a smooth ground.
name=photo-navy-gold ppm -size $size gradient:'#0b1a40'-'#1c3c7a' \
  -fill '#c8a040' -draw 'ellipse 60,55 28,12 0,360' -fill '#f0d070' -draw 'ellipse 55,50 10,4 0,360' \
  -blur 0x1.5 -attenuate 0.3 -seed 11 +noise Gaussian
name=photo-engine ppm -size $size xc:'#101018' \
  -fill '#3050c0' -draw 'rectangle 20,30 85,62' -fill '#7090f0' -draw 'rectangle 25,36 80,44' \
  -fill '#ff9030' -draw 'circle 90,46 96,46' -blur 0x2 -attenuate 0.2 -seed 11 +noise Gaussian
name=photo-sunset ppm -size $size -seed 7 plasma:'#ff8040'-'#402060' -blur 0x4 \
  -fill '#101010' -draw 'polygon 0,93 0,70 30,60 60,72 105,58 105,93' -blur 0x0.8
name=photo-skin ppm -size $size -seed 5 plasma:'#e0a080'-'#804030' -blur 0x6 -attenuate 0.15 -seed 11 +noise Gaussian
name=photo-forest ppm -size $size -seed 9 plasma:'#204010'-'#80b040' -blur 0x1 \
  -fill '#a0c8f0' -draw 'rectangle 0,0 105,20' -blur 0x1
name=photo-rose-dark ppm rose: -modulate 60,140 -blur 0x0.5
name=photo-noisy ppm -size $size -seed 13 plasma:'#806040'-'#304060' -blur 0x3 \
  -fill '#d0b090' -draw 'ellipse 52,40 18,24 0,360' -blur 0x1.5 -attenuate 1.2 -seed 17 +noise Gaussian
