#!/usr/bin/env bash
# Writes the fixtures of the formats a player's pictures come in, beside
# the picture-input fixtures in tests/picture/fixtures/: JPEGs and GIFs as
# ImageMagick, Pillow and libjpeg-turbo write them, each with ImageMagick's
# own decoding saved as an uncompressed 24-bit BMP, and the pictures the
# fits are checked with, with ImageMagick's scaling of them. Run from the
# repository's top folder; the files are checked in, so this is only needed
# to make them again.
#
#   photo        107 x 95, photo-like (smooth shades, edges, fine grain),
#                larger than the frame in both directions so it is also cut
#   photo-*.jpg  baseline 4:2:0, progressive 4:2:0, grey,
#                4:2:2, 4:4:4, CMYK (Adobe's marker), arithmetic coding
#                (libjpeg-turbo's cjpeg; refused), and Pillow's with EXIF
#                orientation 6: stored turned a quarter to the left
#   *-im.bmp     ImageMagick's decoding of each (turned upright)
#   colours-*.gif  a still GIF, an animated one (its first frame is the
#                still picture) and one whose red is transparent while its
#                colour table holds magenta in that slot; *-im.bmp ImageMagick's
#                decoding of the first frame on black
#   scene-420x300.png, scene-70x50.png   a larger and a smaller picture;
#                scene-*-{contain,cover,fill}.bmp ImageMagick's scaling of
#                each in linear light into 105 x 93 on black
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/picture/fixtures
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'EOF'
import math, sys
work = sys.argv[1]

def ppm(name, w, h, pixel):
    with open(f"{work}/{name}", "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(bytes(v for y in range(h) for x in range(w) for v in pixel(x, y, w, h)))

def clamp(v):
    return max(0, min(255, int(round(v))))

# Sky, a sun, a hill and a house: shades for the palettes, edges for the
# scaling, a little grain for the JPEG coder.
def scene(x, y, w, h):
    u, v = x / w, y / h
    grain = ((x * 7919 + y * 104729) % 17) - 8
    if (u - 0.72) ** 2 + ((v - 0.25) * h / w) ** 2 < 0.012:
        return (clamp(250 + grain / 4), clamp(210 + grain), 60)
    hill = 0.62 + 0.08 * math.sin(u * 7.0)
    if v > hill:
        if 0.18 < u < 0.42 and v > hill + 0.02:
            return (clamp(170 + 40 * v), 60, 40) if (x // 4 + y // 4) % 2 else (200, 180, 150)
        return (clamp(40 + 60 * v + grain), clamp(110 + 50 * (1 - v) + grain), clamp(30 + grain))
    return (clamp(60 + 120 * v + grain / 2), clamp(120 + 90 * v + grain / 2), clamp(230 - 30 * v))

ppm("photo.ppm", 107, 95, scene)
ppm("scene-420x300.ppm", 420, 300, scene)
ppm("scene-70x50.ppm", 70, 50, scene)

PALETTE = [(0, 0, 0), (255, 255, 255), (200, 30, 40), (30, 180, 60), (20, 40, 210),
           (250, 220, 10), (120, 60, 20), (90, 90, 90)]
ppm("colours.ppm", 107, 95, lambda x, y, w, h: PALETTE[(x // 9 + y // 7 * 3) % 8])
ppm("colours2.ppm", 107, 95, lambda x, y, w, h: PALETTE[(x // 5 + y // 11 * 3) % 8])
EOF

w=$work
# Plain 24-bit BMP of ImageMagick's decoding.
im_bmp() { convert "$1" "${@:3}" -type TrueColor BMP3:"$out/$2"; }

convert $w/photo.ppm -quality 90 -sampling-factor 2x2 JPEG:"$out/photo-baseline.jpg"
convert $w/photo.ppm -quality 90 -sampling-factor 2x2 -interlace JPEG JPEG:"$out/photo-progressive.jpg"
convert $w/photo.ppm -quality 90 -colorspace Gray JPEG:"$out/photo-grey.jpg"
convert $w/photo.ppm -quality 90 -sampling-factor 4:2:2 JPEG:"$out/photo-422.jpg"
convert $w/photo.ppm -quality 90 -sampling-factor 4:4:4 JPEG:"$out/photo-444.jpg"
convert $w/photo.ppm -quality 90 -colorspace CMYK JPEG:"$out/photo-cmyk.jpg"
cjpeg -quality 90 -arithmetic $w/photo.ppm >"$out/photo-arithmetic.jpg"
/usr/bin/python3 -c "
from PIL import Image
picture = Image.open('$w/photo.ppm')
exif = Image.Exif()
exif[0x0112] = 6
picture.transpose(Image.Transpose.ROTATE_90).save('$out/photo-exif6.jpg', quality=90, exif=exif.tobytes())
"
for kind in baseline progressive grey 422 444 exif6; do
  im_bmp "$out/photo-$kind.jpg" "photo-$kind-im.bmp" -auto-orient
done
im_bmp "$out/photo-cmyk.jpg" photo-cmyk-im.bmp -colorspace sRGB

convert $w/colours.ppm GIF:"$out/colours-still.gif"
convert -delay 20 $w/colours.ppm $w/colours2.ppm -loop 0 GIF:"$out/colours-animated.gif"
convert $w/colours.ppm -transparent 'rgb(200,30,40)' -transparent-color 'rgb(255,0,255)' \
  GIF:"$out/colours-transparent.gif"
for kind in still animated transparent; do
  im_bmp "$out/colours-$kind.gif[0]" "colours-$kind-im.bmp" -background black -alpha remove
done

# ImageMagick's scaling in linear light, on black. Its -gravity center
# rounds an odd offset up where the program rounds it down: both scenes
# cover the frame at 130 x 93, which ImageMagick would cut from column 13
# (12.5 rounded up) and the program cuts from column 12, so the cover
# references are cut there.
scaled() { # picture fit resize-geometry extent-words...
  im_bmp "$out/scene-$1.png" "scene-$1-$2.bmp" -colorspace RGB -resize "$3" -colorspace sRGB \
    -background black "${@:4}"
}
for size in 420x300 70x50; do
  convert $w/scene-$size.ppm -define png:exclude-chunks=date,time PNG24:"$out/scene-$size.png"
  scaled $size contain 105x93 -gravity center -extent 105x93
  scaled $size fill '105x93!' -gravity center -extent 105x93
  scaled $size cover '105x93^' -gravity NorthWest -extent 105x93+12+0
done

ls -l "$out"/photo-* "$out"/colours-* "$out"/scene-*
