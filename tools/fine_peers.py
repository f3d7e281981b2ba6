#!/usr/bin/python3
"""Converts every NAME.ppm of a corpus folder with the peers of the fine
conversion, which have every colour free: Pillow's quantise with
Floyd-Steinberg dithering and pngquant (its slowest, best setting), the
latter also with colours of 6 bits a channel, the game's precision
(--posterize 2). Writes NAME.pillow256.ppm, NAME.pillow16.ppm,
NAME.pngquant256.ppm, NAME.pngquant16.ppm, NAME.pngquant6bit256.ppm and
NAME.pngquant6bit16.ppm, and prints each peer's processor time per picture
for both forms (pngquant's is that of its processes, start included).

    fine_peers.py FOLDER
    fine_peers.py --once FOLDER     Pillow's conversions, each once
    fine_peers.py --load FOLDER     only the pictures read (--once less this
                                    is Pillow's share of an instruction count)
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import time

from PIL import Image


# An 8-bit level as a member stores it (the nearest of 6 bits) and the game
# shows it again (v * 255 / 63, rounded).
AS_THE_GAME_SHOWS = [round(round(v * 63 / 255) * 255 / 63) for v in range(256)]


def pillow(image, colours):
    return image.quantize(palette=image.quantize(colours), dither=Image.Dither.FLOYDSTEINBERG)


def pngquant(colours, png, out, *options):
    # One thread, as the others are measured (its OpenMP would otherwise
    # spin on every core).
    subprocess.run(["pngquant", "--speed", "1", *options, "--force", "--output", str(out),
                    str(colours), str(png)], check=True,
                   env={**os.environ, "OMP_NUM_THREADS": "1"})


def children_time():
    t = os.times()
    return t.children_user + t.children_system


def main():
    folder = pathlib.Path(sys.argv[-1])
    pictures = sorted(p for p in folder.glob("*.ppm") if "." not in p.stem)
    if len(sys.argv) == 3:
        for path in pictures:
            image = Image.open(path).convert("RGB")
            if sys.argv[1] == "--once":
                for colours in (256, 16):
                    pillow(image, colours)
        return
    pillow_time = 0.0
    pngquant_time = 0.0
    runs = 20
    with tempfile.TemporaryDirectory() as scratch:
        png = pathlib.Path(scratch) / "in.png"
        out = pathlib.Path(scratch) / "out.png"
        for path in pictures:
            image = Image.open(path).convert("RGB")
            start = time.process_time()
            for _ in range(runs):
                for colours in (256, 16):
                    pillow(image, colours)
            pillow_time += (time.process_time() - start) / runs
            image.save(png)
            for colours in (256, 16):
                pillow(image, colours).convert("RGB").save(folder / f"{path.stem}.pillow{colours}.ppm")
                start = children_time()
                pngquant(colours, png, out)
                pngquant_time += children_time() - start
                Image.open(out).convert("RGB").save(folder / f"{path.stem}.pngquant{colours}.ppm")
                # Its colours as a member could store them: each channel
                # 6 bits, shown as the game shows them (v * 255 / 63).
                pngquant(colours, png, out, "--posterize", "2")
                Image.open(out).convert("RGB").point(AS_THE_GAME_SHOWS * 3).save(
                    folder / f"{path.stem}.pngquant6bit{colours}.ppm")
    count = len(pictures)
    print(f"Pillow, both forms: {pillow_time / count * 1000:.3f} ms per picture (processor time)")
    print(f"pngquant, both forms: {pngquant_time / count * 1000:.3f} ms per picture (processor time)")


if __name__ == "__main__":
    main()
