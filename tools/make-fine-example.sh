#!/usr/bin/env bash
# Makes examples/classic-and-fine.png: the first three ships of the example
# folder converted the classic way (top) and with --quality=fine (bottom),
# as `kvres sheet' shows them, enlarged by half with whole pixels.
#   tools/make-fine-example.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target pictorix kvres >/dev/null
top=$PWD
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r examples/korvath "$scratch/korvath"
cd "$scratch/korvath"
"$top/build/default/pictorix" . bmp S classic.res </dev/null >/dev/null
"$top/build/default/pictorix" --quality=fine . bmp S fine.res </dev/null >/dev/null
for method in classic fine; do
  "$top/build/default/kvres" sheet "$method.res" "$scratch/$method.png" >/dev/null
  # The sheet's first three ids, 1001 to 1003, its whole height.
  convert "$scratch/$method.png" -crop 665x+0+0 +repage -filter point -resize 150% \
    "$scratch/$method-ships.png"
done
convert -background white -fill black -font DejaVu-Sans -pointsize 22 -size 998x34 -gravity center \
  label:'classic (the default)' "$scratch/classic-ships.png" \
  label:'--quality=fine' "$scratch/fine-ships.png" \
  -append -strip "$top/examples/classic-and-fine.png"
