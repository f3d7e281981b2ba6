#!/usr/bin/env bash
# Release checklist, memory part:
#  1. A full run on a copy of the example Korvath folder (every source: the
#     kv.res scan with all picture kinds, hullspec.dat and the control
#     file) under valgrind's memcheck; fails on any memory error or any
#     block not freed at the end.
#  2. The peak memory (maximum resident set size) of a run over the longest
#     to-do list, 5400 entries, measured with /usr/bin/time.
#  3. The peak memory of a run of eight PNGs of 4096 x 4096 in 16-bit RGBA
#     (about 130 KB each, 268 MB each to decode) on 8 threads and on the
#     program's own number of them: the workers' decodes share one budget,
#     so it must stay at or below 600 MB; fails otherwise.
# The repository is never written: both runs work on copies in a
# temporary folder.
#   tools/memcheck.sh
set -euo pipefail
cd "$(dirname "$0")/.."

command -v valgrind >/dev/null || { echo "memcheck.sh needs valgrind" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "memcheck.sh needs /usr/bin/time (package time)" >&2; exit 2; }

cmake --preset default >/dev/null
cmake --build --preset default --target pictorix >/dev/null
binary="$PWD/build/default/pictorix"

work=$(mktemp -d "${TMPDIR:-/tmp}/pictorix-memcheck.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== memcheck: full run on the example folder"
cp -R examples/korvath "$work/example"
valgrind_log="$work/memcheck.log"
status=0
(cd "$work/example" &&
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --track-origins=yes --error-exitcode=99 \
    --log-file="$valgrind_log" \
    "$binary" . bmp AHC hullspec.dat pictorix.ctl bmps.res >"$work/example.out") || status=$?
grep -E "ERROR SUMMARY|in use at exit|All heap blocks" "$valgrind_log" | sed 's/^==[0-9]*== /  /'
grep -E "To-do list contains|All done|PICTORIX" "$work/example.out" | sed 's/^/  program: /'
if [ "$status" -ne 0 ]; then
  echo "memcheck FAILED (exit $status); the report:" >&2
  cat "$valgrind_log" >&2
  exit 1
fi

echo "== peak memory: a run over 5400 to-do entries"
cp -R examples/korvath "$work/long"
# Ids 1 to 5400, each naming one of the example pictures in turn.
pictures=()
for bmp in "$work/long/bmp/"*.bmp; do pictures+=("$(basename "$bmp")"); done
for ((id = 1; id <= 5400; id++)); do
  echo "$id=${pictures[$((id % ${#pictures[@]}))]}"
done >"$work/long/long.ctl"
(cd "$work/long" &&
  /usr/bin/time -v -o "$work/time.log" "$binary" . bmp C long.ctl bmps.res >"$work/long.out")
grep -q "To-do list contains 5400 entries." "$work/long.out"
grep -E "To-do list contains|All done" "$work/long.out" | sed 's/^/  program: /'
grep -E "Maximum resident set size|Elapsed \(wall clock\)" "$work/time.log" | sed 's/^\t*/  /'
echo "  output file: $(stat -c %s "$work/long/bmps.res") bytes"
echo "== peak memory: eight 4096 x 4096 16-bit RGBA PNGs"
cp -R examples/korvath "$work/large"
/usr/bin/python3 - "$work/large/bmp/large.png" <<'EOF'
import struct, sys, zlib
def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
side = 4096
packer = zlib.compressobj(9)
data = b"".join(packer.compress(bytes(1 + side * 8)) for _ in range(side)) + packer.flush()
header = struct.pack(">IIBBBBB", side, side, 16, 6, 0, 0, 0)
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data)
              + chunk(b"IEND", b""))
EOF
for ((id = 1001; id <= 1008; id++)); do echo "$id=large.png"; done >"$work/large/large.ctl"
echo "  $(stat -c %s "$work/large/bmp/large.png") bytes each"
for threads in 8 ""; do
  (cd "$work/large" &&
    PICTORIX_THREADS=$threads /usr/bin/time -v -o "$work/time.log" \
      "$binary" . bmp C large.ctl bmps.res >"$work/large.out")
  grep -q "All done" "$work/large.out"
  peak=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$work/time.log")
  wall=$(sed -n 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.log")
  echo "  ${threads:-default} threads: maximum resident set size $peak KB, $wall"
  if [ "$peak" -gt 600000 ]; then
    echo "decoding took more than 600 MB" >&2
    exit 1
  fi
done
echo "memcheck.sh passed"
