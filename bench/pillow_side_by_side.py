#!/usr/bin/python3
"""Pillow and pictorix side by side on the same generated BMP files.

Pillow reads each file and quantises it to 256 and to 16 colours with
Floyd-Steinberg dithering (the nearest thing it has to a conversion into
both Korvath pictures); pictorix converts the same files in a whole run on
one thread and on all cores. Times are the best of RUNS, per picture.

  bench/pillow_side_by_side.py [PICTORIX] [COUNT] [RUNS]

Needs Debian's python3-pil (/usr/bin/python3) and the bench build
(cmake --preset bench && cmake --build --preset bench).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build/bench/pictorix"))
count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
work = tempfile.mkdtemp()
try:
    folder = os.path.join(work, "korvath")
    subprocess.run([os.path.join(root, "build/bench/bench/make_run_folder"), folder, str(count)], check=True)
    files = sorted(os.path.join(folder, "bmp", name) for name in os.listdir(os.path.join(folder, "bmp")))

    def pillow_once():
        start = time.perf_counter()
        for path in files:
            with Image.open(path) as picture:
                rgb = picture.convert("RGB")
                rgb.quantize(colors=256, dither=Image.Dither.FLOYDSTEINBERG)
                rgb.quantize(colors=16, dither=Image.Dither.FLOYDSTEINBERG)
        return time.perf_counter() - start

    def pictorix_once(threads):
        env = dict(os.environ, PICTORIX_THREADS=str(threads))
        with open(os.path.join(work, "console.txt"), "wb") as console:
            start = time.perf_counter()
            subprocess.run([program, ".", "bmp", "C", "pictorix.ctl", "bmps.res"], cwd=folder,
                           env=env, stdout=console, check=True)
            return time.perf_counter() - start

    pillow = min(pillow_once() for _ in range(runs))
    one = min(pictorix_once(1) for _ in range(runs))
    cores = os.cpu_count() or 1
    every = min(pictorix_once(cores) for _ in range(runs))
    print(f"{count} pictures of 105 x 93, best of {runs} runs")
    print(f"Pillow {Image.__version__}, 256 + 16 colours dithered: {pillow * 1000 / count:8.3f} ms/picture")
    print(f"pictorix, 1 thread:                   {one * 1000 / count:8.3f} ms/picture  ({pillow / one:.1f}x Pillow)")
    print(f"pictorix, {cores} threads:                 {every * 1000 / count:8.3f} ms/picture  ({pillow / every:.1f}x Pillow)")
finally:
    shutil.rmtree(work)
