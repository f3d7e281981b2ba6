#!/usr/bin/python3
"""Converts every NAME.ppm of a corpus folder with the peers of the fine
conversion, which have every colour free: Pillow's quantise with
Floyd-Steinberg dithering and pngquant. Writes NAME.pillow256.ppm,
NAME.pillow16.ppm, NAME.pngquant256.ppm and NAME.pngquant16.ppm, and prints
Pillow's processor time per picture for both forms.

    fine_peers.py FOLDER
"""
import pathlib
import subprocess
import sys
import tempfile
import time

from PIL import Image


def pillow(image, colours):
    return image.quantize(palette=image.quantize(colours), dither=Image.Dither.FLOYDSTEINBERG)


def main():
    folder = pathlib.Path(sys.argv[1])
    pictures = sorted(p for p in folder.glob("*.ppm") if "." not in p.stem)
    spent = 0.0
    runs = 20
    for path in pictures:
        image = Image.open(path).convert("RGB")
        start = time.process_time()
        for _ in range(runs):
            for colours in (256, 16):
                pillow(image, colours)
        spent += (time.process_time() - start) / runs
        for colours in (256, 16):
            pillow(image, colours).convert("RGB").save(folder / f"{path.stem}.pillow{colours}.ppm")
            with tempfile.TemporaryDirectory() as scratch:
                png = pathlib.Path(scratch) / "in.png"
                out = pathlib.Path(scratch) / "out.png"
                image.save(png)
                subprocess.run(["pngquant", "--force", "--output", str(out), str(colours), str(png)],
                               check=True)
                Image.open(out).convert("RGB").save(folder / f"{path.stem}.pngquant{colours}.ppm")
    print(f"Pillow, both forms: {spent / len(pictures) * 1000:.3f} ms per picture (processor time)")


if __name__ == "__main__":
    main()
