#!/usr/bin/env bash
# Writes the picture-input fixtures into tests/picture/fixtures/: the same
# few pictures in every BMP and PNG variant that the converter reads, each
# written by a real tool (ImageMagick, netpbm, Pillow from Debian), beside
# the same pixels as an uncompressed 24-bit BMP, which the tests compare
# them with. Run from the repository's top folder; the files are checked
# in, so this is only needed to make them again.
#
# The pictures are 107 x 95, larger than the 105 x 93 frame in both
# directions, so that every variant is also cut: from column 1 (a 4-bit
# or 1-bit row starts inside a byte there) and row 1.
#
#   many      full-colour pixels
#   levels    channels of 0, 231, 239, 247, 255 only, for 16-bit BMPs:
#             ImageMagick reduces a channel to 5 bits as v * 31 / 255 (and
#             to 6 as v * 63 / 255), rounding down, and only these values
#             come back the same when the reader widens them again
#   colours16 16 colours, colours200 200 colours, colours2 2 colours
#   grey16    16 grey levels, grey256 256 grey levels
#   alpha     colours with alpha from 0 to 255; alpha-on-black is the same
#             picture put on black by (c * a + 127) / 255
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/picture/fixtures
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
W, H = 107, 95
LEVELS = [0, 231, 239, 247, 255]

def ppm(name, pixel, maxval=255):
    wide = maxval > 255
    with open(f"{work}/{name}", "wb") as f:
        f.write(b"P6\n%d %d\n%d\n" % (W, H, maxval))
        for y in range(H):
            for x in range(W):
                for v in pixel(x, y):
                    f.write(v.to_bytes(2 if wide else 1, "big"))

def pgm(name, grey, maxval=255):
    wide = maxval > 255
    with open(f"{work}/{name}", "wb") as f:
        f.write(b"P5\n%d %d\n%d\n" % (W, H, maxval))
        for y in range(H):
            for x in range(W):
                f.write(grey(x, y).to_bytes(2 if wide else 1, "big"))

def pam(name, pixel, depth, maxval=255):
    tupltype = {2: b"GRAYSCALE_ALPHA", 4: b"RGB_ALPHA"}[depth]
    wide = maxval > 255
    with open(f"{work}/{name}", "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n"
                % (W, H, depth, maxval, tupltype))
        for y in range(H):
            for x in range(W):
                for v in pixel(x, y):
                    f.write(v.to_bytes(2 if wide else 1, "big"))

def many(x, y):
    return ((x * 7 + y * 3) % 256, (x * 2 + y * 5 + 40) % 256, (x * y + 11) % 256)

# 16-bit channels: the top byte is the 8-bit picture, the low byte noise
# that the reader must drop.
ppm("many.ppm", many)
ppm("many16.ppm", lambda x, y: tuple(v * 256 + (x * 31 + y * 17 + i * 5) % 256
                                     for i, v in enumerate(many(x, y))), 65535)
ppm("levels.ppm", lambda x, y: (LEVELS[x // 3 % 5], LEVELS[y // 2 % 5], LEVELS[(x + y) // 5 % 5]))

PALETTE16 = [(0, 0, 0), (255, 255, 255), (200, 30, 40), (30, 180, 60), (20, 40, 210),
             (250, 220, 10), (120, 60, 20), (90, 90, 90), (170, 170, 170), (255, 128, 0),
             (128, 0, 255), (0, 200, 200), (255, 100, 180), (60, 100, 30), (10, 20, 60),
             (230, 200, 160)]
ppm("colours16.ppm", lambda x, y: PALETTE16[(x // 9 + y // 7 * 3) % 16])
ppm("colours200.ppm", lambda x, y: ((i := (x // 4 + y // 3 * 7) % 200) * 37 % 256,
                                    i * 11 % 256, 255 - i))
ppm("colours2.ppm", lambda x, y: (20, 30, 120) if (x // 5 + y // 4) % 3 else (250, 210, 40))
pgm("grey16.pgm", lambda x, y: (x // 8 + y // 6) % 16 * 17)
pgm("grey256.pgm", lambda x, y: (x * 3 + y * 2) % 256)
pgm("grey2.pgm", lambda x, y: 255 if (x // 6 + y // 5) % 2 else 0)
pgm("grey4.pgm", lambda x, y: (x // 10 + y // 9) % 4 * 85)

def alpha(x, y):
    r, g, b = many(x, y)
    a = 0 if x < 20 else 255 if x > 110 else (x * 5 + y * 9) % 256
    return (r, g, b, a)

def on_black(x, y):
    r, g, b, a = alpha(x, y)
    return tuple((c * a + 127) // 255 for c in (r, g, b))

pam("alpha.pam", alpha, 4)
pam("alpha16.pam", lambda x, y: tuple(v * 256 + (x + y) % 256 for v in alpha(x, y)), 4, 65535)
ppm("alpha-on-black.ppm", on_black)
pam("greyalpha.pam", lambda x, y: ((x * 3 + y * 2) % 256, alpha(x, y)[3]), 2)
pgm("greyalpha-on-black.pgm", lambda x, y: ((x * 3 + y * 2) % 256 * alpha(x, y)[3] + 127) // 255)

# binary transparency: colours16 with its red pixels (200, 30, 40) transparent
def binary(x, y):
    r, g, b = PALETTE16[(x // 9 + y // 7 * 3) % 16]
    return (r, g, b, 0 if (r, g, b) == (200, 30, 40) else 255)

pam("binary.pam", binary, 4)
ppm("binary-on-black.ppm", lambda x, y: tuple(c if binary(x, y)[3] else 0 for c in binary(x, y)[:3]))
EOF

w=$work
ref() { convert "$1" -type TrueColor BMP3:"$out/$2"; }
# the 24-bit references
ref $w/many.ppm many-24.bmp
ref $w/levels.ppm levels-24.bmp
ref $w/colours16.ppm colours16-24.bmp
ref $w/colours200.ppm colours200-24.bmp
ref $w/colours2.ppm colours2-24.bmp
ref $w/grey16.pgm grey16-24.bmp
ref $w/grey256.pgm grey256-24.bmp
ref $w/grey2.pgm grey2-24.bmp
ref $w/grey4.pgm grey4-24.bmp
ref $w/alpha-on-black.ppm alpha-on-black-24.bmp
ref $w/greyalpha-on-black.pgm greyalpha-on-black-24.bmp
ref $w/binary-on-black.ppm binary-on-black-24.bmp

# BMP variants
ppmtobmp -bpp 1 $w/colours2.ppm >"$out/colours2-1.bmp" 2>/dev/null
ppmtobmp -bpp 1 -os2 $w/colours2.ppm >"$out/colours2-1-os2.bmp" 2>/dev/null
ppmtobmp -bpp 4 $w/colours16.ppm >"$out/colours16-4.bmp" 2>/dev/null
ppmtobmp -bpp 4 -os2 $w/colours16.ppm >"$out/colours16-4-os2.bmp" 2>/dev/null
ppmtobmp -bpp 8 $w/colours200.ppm >"$out/colours200-8.bmp" 2>/dev/null
ppmtobmp -bpp 8 -os2 $w/colours200.ppm >"$out/colours200-8-os2.bmp" 2>/dev/null
ppmtobmp -bpp 24 -os2 $w/many.ppm >"$out/many-24-os2.bmp" 2>/dev/null
convert $w/colours16.ppm -type Palette BMP3:"$out/colours16-im.bmp"
convert $w/colours200.ppm -type Palette -compress RLE BMP3:"$out/colours200-rle8.bmp"
convert $w/colours16.ppm -type Palette -colors 256 -compress RLE BMP3:"$out/colours16-rle8.bmp"
convert $w/levels.ppm -define bmp:subtype=RGB565 BMP:"$out/levels-565.bmp"
convert $w/levels.ppm -define bmp:subtype=RGB555 BMP:"$out/levels-555.bmp"
convert $w/many.ppm -alpha on BMP:"$out/many-32-v5.bmp"
convert $w/alpha.pam BMP:"$out/alpha-32-v5.bmp"
/usr/bin/python3 -c "
from PIL import Image
Image.open('$w/many.ppm').convert('RGBA').save('$out/many-32-pillow.bmp')
"

# PNG variants
convert $w/many.ppm -define png:exclude-chunks=date,time PNG24:"$out/many-rgb8.png"
convert $w/many.ppm -interlace PNG -define png:exclude-chunks=date,time PNG24:"$out/many-rgb8-interlaced.png"
convert $w/many16.ppm -define png:exclude-chunks=date,time PNG48:"$out/many-rgb16.png"
pnmtopng -interlace $w/many16.ppm >"$out/many-rgb16-interlaced.png" 2>/dev/null
convert $w/colours16.ppm -define png:exclude-chunks=date,time PNG8:"$out/colours16-palette.png"
pnmtopng $w/colours2.ppm >"$out/colours2-palette1.png" 2>/dev/null
convert $w/colours200.ppm -define png:color-type=3 -define png:exclude-chunks=date,time PNG:"$out/colours200-palette8.png"
pnmtopng $w/grey2.pgm >"$out/grey2-grey1.png" 2>/dev/null
pnmtopng $w/grey4.pgm >"$out/grey4-grey2.png" 2>/dev/null
pnmtopng $w/grey16.pgm >"$out/grey16-grey4.png" 2>/dev/null
convert $w/grey256.pgm -define png:color-type=0 -define png:bit-depth=8 -define png:exclude-chunks=date,time PNG:"$out/grey256-grey8.png"
convert $w/grey256.pgm -depth 16 -define png:color-type=0 -define png:bit-depth=16 -define png:exclude-chunks=date,time PNG:"$out/grey256-grey16.png"
convert $w/greyalpha.pam -define png:color-type=4 -define png:exclude-chunks=date,time PNG:"$out/greyalpha-grey8-alpha.png"
convert $w/alpha.pam -define png:exclude-chunks=date,time PNG32:"$out/alpha-rgba8.png"
convert $w/alpha16.pam -define png:exclude-chunks=date,time PNG64:"$out/alpha-rgba16.png"
convert $w/binary.pam -define png:exclude-chunks=date,time PNG8:"$out/binary-palette-trns.png"
pnmtopng -transparent '=rgb:c8/1e/28' $w/colours16.ppm >"$out/binary-palette4-trns.png" 2>/dev/null
convert $w/binary.pam -define png:exclude-chunks=date,time PNG24:"$out/binary-rgb8-trns.png"

# 8-bit colour tables shorter than 256 entries, in files that end before
# a table of 256 would: Pillow writes only the colours of a palette picture
# (40 x 20, 4 colours, uncompressed); GIMP the colours of an indexed
# picture (105 x 93, 20 colours, RLE8 behind a 124-byte header; with 16 or
# fewer it would write 4 bits).
/usr/bin/python3 - "$w" <<'EOF2'
import sys
from PIL import Image
w = sys.argv[1]
FOUR = [(200, 30, 40), (30, 180, 60), (20, 40, 210), (250, 220, 10)]
TWENTY = FOUR + [(0, 0, 0), (255, 255, 255), (120, 60, 20), (90, 90, 90), (170, 170, 170),
                 (255, 128, 0), (128, 0, 255), (0, 200, 200), (255, 100, 180), (60, 100, 30),
                 (10, 20, 60), (230, 200, 160), (40, 40, 120), (200, 200, 40), (100, 0, 50),
                 (20, 120, 120)]
four = Image.new("P", (40, 20))
four.putpalette([c for colour in FOUR for c in colour])
four.putdata([(x // 5 + y // 4) % 4 for y in range(20) for x in range(40)])
four.save(f"{w}/colours4-8-pillow.bmp")
four.convert("RGB").save(f"{w}/colours4.ppm")
stripes = Image.new("RGB", (105, 93))
stripes.putdata([TWENTY[(y // 5 + (x >= 60) * 7) % 20] for y in range(93) for x in range(105)])
stripes.save(f"{w}/stripes20.ppm")
EOF2
cp $w/colours4-8-pillow.bmp "$out/"
ref $w/colours4.ppm colours4-24.bmp
ref $w/stripes20.ppm stripes20-24.bmp
HOME=$w gimp -i -n -d -f --batch-interpreter=plug-in-script-fu-eval -b "
(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$w/stripes20.ppm\" \"stripes20.ppm\"))))
  (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 20 FALSE FALSE \"\")
  (file-bmp-save2 RUN-NONINTERACTIVE image (car (gimp-image-get-active-drawable image))
                  \"$out/stripes20-rle8-gimp.bmp\" \"stripes20-rle8-gimp.bmp\" 1 0 0)
  (gimp-quit 0))" >/dev/null 2>&1

# formats that are refused by name, small
convert $w/colours16.ppm -resize 8x8 -compress none TIFF:"$out/other.tif"
convert $w/colours16.ppm -resize 8x8 -define tiff:endian=msb TIFF:"$out/other-msb.tif"
convert $w/colours16.ppm -resize 8x8 WEBP:"$out/other.webp"

ls -l "$out"
