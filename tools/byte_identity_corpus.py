#!/usr/bin/env python3
"""Writes the odd-picture corpus of tools/byte-identity.sh.

    tools/byte_identity_corpus.py FOLDER CONTROL-FILE FIRST-ID [EXTRA-FILE...]

Makes FOLDER full of pictures that a user could hand the converter and
that its readers must take apart carefully: BMPs of every depth and header
size, run-length coded ones, bit fields, short colour tables, top-down
rows, PNGs of every colour type and depth, interlaced, with transparency,
and broken forms of both (cut short, bytes changed, sizes that do not
fit). The same seed always makes the same bytes, so two programs can be
compared on them. Every file made, and every EXTRA-FILE copied in, gets a
line "id = name" in CONTROL-FILE, ids counting up from FIRST-ID.
Only the standard library is used: no writer of its own is trusted to be
right here, the point is only that both programs get the same bytes.
"""

import os
import random
import shutil
import struct
import sys
import zlib

rng = random.Random(28)


def pixels(width, height, kind):
    """Rows of (r, g, b, a) in one of a few characters of picture."""
    rows = []
    base = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(rng.choice([1, 2, 5, 16, 40]))]
    for y in range(height):
        row = []
        for x in range(width):
            if kind == "noise":
                c = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
            elif kind == "gradient":
                c = ((x * 255) // max(1, width - 1), (y * 255) // max(1, height - 1), ((x + y) * 97) & 255)
            else:  # few colours
                c = base[(x // 3 + y // 5) % len(base)]
            row.append(c + (rng.choice([0, 128, 255, 255, 255, rng.randrange(256)]),))
        rows.append(row)
    return rows


def bmp(width, height, bpp, header, compression, top_down, colours_used, rows):
    """A BMP; rows of palette indexes for bpp <= 8, else of (r, g, b, a)."""
    palette_count = (1 << bpp) if bpp <= 8 else 0
    if colours_used:
        palette_count = colours_used
    entry = 3 if header == 12 else 4
    palette = b"".join(
        bytes((rng.randrange(256), rng.randrange(256), rng.randrange(256))) + (b"" if entry == 3 else b"\0")
        for _ in range(palette_count)
    )
    masks = b""
    if compression == 3:
        if bpp == 16:
            masks = struct.pack("<III", *rng.choice([(0xF800, 0x07E0, 0x001F), (0x7C00, 0x03E0, 0x001F), (0x0F00, 0x00F0, 0x000F)]))
        else:
            masks = struct.pack("<III", 0xFF0000, 0x00FF00, 0x0000FF)
    data = bytearray()
    if compression in (1, 2):
        # Run-length coding: runs, literal runs, line ends, deltas, end.
        for y in range(height):
            x = 0
            row = rows[y]
            while x < width:
                n = min(width - x, rng.randrange(1, 40))
                if rng.random() < 0.5:
                    value = row[x] if bpp == 8 else (row[x] << 4) | row[min(x + 1, width - 1)]
                    data += bytes((n, value & 255))
                elif n >= 3:
                    data += bytes((0, n))
                    if bpp == 8:
                        lit = bytes(v & 255 for v in row[x : x + n])
                    else:
                        lit = bytes(((row[x + i] << 4) | (row[x + i + 1] if x + i + 1 < x + n else 0)) & 255 for i in range(0, n, 2))
                    data += lit + (b"\0" if len(lit) % 2 else b"")
                else:
                    data += bytes((n, 0))
                if rng.random() < 0.02:
                    data += bytes((0, 2, rng.randrange(4), rng.randrange(3)))
                x += n
            data += b"\0\0"
        data += b"\0\1"
    else:
        stride = ((width * bpp + 31) // 32) * 4
        for y in range(height):
            line = bytearray()
            row = rows[y]
            if bpp <= 8:
                acc, bits = 0, 0
                for v in row:
                    acc = (acc << bpp) | (v & ((1 << bpp) - 1))
                    bits += bpp
                    if bits == 8:
                        line.append(acc)
                        acc, bits = 0, 0
                if bits:
                    line.append(acc << (8 - bits))
            else:
                for r, g, b, a in row:
                    if bpp == 16:
                        line += struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3) if compression == 0 else ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
                    elif bpp == 24:
                        line += bytes((b, g, r))
                    else:
                        line += bytes((b, g, r, a))
            line += b"\0" * (stride - len(line))
            data += line
    if header == 12:
        info = struct.pack("<IHHHH", 12, width & 0xFFFF, height & 0xFFFF, 1, bpp)
    else:
        info = struct.pack(
            "<IiiHHIIiiII", header, width, -height if top_down else height, 1, bpp, compression, len(data), 2835, 2835, colours_used, 0
        )
        if header > 40:
            extra = bytearray(header - 40)
            if compression == 3 and header >= 56:
                extra[0:12] = masks
                extra[12:16] = struct.pack("<I", 0xFF000000 if bpp == 32 else 0)
                masks = b""
            info += bytes(extra)
    offset = 14 + len(info) + len(masks) + len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    return head + info + masks + palette + bytes(data)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, colour_type, depth, interlaced, rows, trns):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlaced else 0))
    if colour_type == 3:
        count = rng.randrange(1, (1 << depth) + 1)
        out += chunk(b"PLTE", bytes(rng.randrange(256) for _ in range(3 * count)))
        if trns:
            out += chunk(b"tRNS", bytes(rng.randrange(256) for _ in range(rng.randrange(1, count + 1))))
    elif trns and colour_type in (0, 2):
        out += chunk(b"tRNS", struct.pack(">" + "H" * (1 if colour_type == 0 else 3), *([rng.randrange(1 << depth)] * (1 if colour_type == 0 else 3))))

    def sample(px, c):
        r, g, b, a = px
        grey = (r * 3 + g * 6 + b) // 10
        values = {0: [grey], 2: [r, g, b], 3: [r % (1 << depth)], 4: [grey, a], 6: [r, g, b, a]}[colour_type]
        return values[c]

    def scan(xs, ys):
        raw = bytearray()
        for y in ys:
            raw.append(rng.choice([0, 0, 1, 2, 3, 4]))
            acc, bits = 0, 0
            for x in xs:
                for c in range(channels):
                    v = sample(rows[y][x], c)
                    if depth == 16:
                        raw += struct.pack(">H", v * 257)
                    elif depth == 8:
                        raw.append(v)
                    else:
                        v = v & ((1 << depth) - 1) if colour_type == 3 else v >> (8 - depth)
                        acc = (acc << depth) | v
                        bits += depth
                        if bits == 8:
                            raw.append(acc)
                            acc, bits = 0, 0
            if bits:
                raw.append(acc << (8 - bits))
        return raw

    if interlaced:
        raw = bytearray()
        for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
            xs, ys = range(x0, width, dx), range(y0, height, dy)
            if len(xs) and len(ys):
                raw += scan(xs, ys)
    else:
        raw = scan(range(width), range(height))
    compressed = zlib.compress(bytes(raw), 6)
    # Sometimes the pixel data comes in several chunks.
    pieces = [compressed] if rng.random() < 0.7 else [compressed[i : i + 97] for i in range(0, len(compressed), 97)]
    for piece in pieces:
        out += chunk(b"IDAT", piece)
    return out + chunk(b"IEND", b"")


def spoil(data):
    """A broken form: cut short, bytes changed, or a size that does not fit."""
    data = bytearray(data)
    how = rng.randrange(4)
    if how == 0:
        return bytes(data[: rng.randrange(1, len(data))])
    if how == 1:
        for _ in range(rng.randrange(1, 8)):
            data[rng.randrange(len(data))] = rng.randrange(256)
        return bytes(data)
    if how == 2 and len(data) > 30:
        data[18 + rng.randrange(8)] = rng.choice([0, 0x7F, 0xFF])
        return bytes(data)
    return bytes(data) + bytes(rng.randrange(256) for _ in range(rng.randrange(1, 300)))


def main():
    folder, control, first_id = sys.argv[1], sys.argv[2], int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    names = []

    def add(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        names.append(name)

    sizes = [(1, 1), (2, 3), (105, 93), (104, 92), (106, 94), (7, 200), (300, 5), (33, 17), (211, 187), (64, 64)]
    n = 0
    for bpp, compressions in ((1, [0]), (4, [0, 2]), (8, [0, 1]), (16, [0, 3]), (24, [0]), (32, [0, 3])):
        for compression in compressions:
            for header in (12, 40, 56, 108, 124):
                if header == 12 and compression:
                    continue
                for _ in range(4):
                    width, height = rng.choice(sizes) if rng.random() < 0.6 else (rng.randrange(1, 260), rng.randrange(1, 200))
                    if header == 12:
                        top_down = False
                    else:
                        top_down = rng.random() < 0.25 and compression in (0, 3)
                    kind = rng.choice(["noise", "gradient", "few"])
                    rgba = pixels(width, height, kind)
                    if bpp <= 8:
                        limit = 1 << bpp
                        used = 0 if header == 12 or rng.random() < 0.6 else rng.randrange(1, limit + 1)
                        top = used or limit
                        rows = [[(r + g + b) % top for r, g, b, a in row] for row in rgba]
                    else:
                        used, rows = 0, rgba
                    data = bmp(width, height, bpp, header, compression, top_down, used, rows)
                    n += 1
                    add("b%03d-%d-%d-%d.bmp" % (n, bpp, compression, header), data)
                    if rng.random() < 0.35:
                        n += 1
                        add("b%03d-broken.bmp" % n, spoil(data))
    for colour_type, depths in ((0, [1, 2, 4, 8, 16]), (2, [8, 16]), (3, [1, 2, 4, 8]), (4, [8, 16]), (6, [8, 16])):
        for depth in depths:
            for _ in range(5):
                width, height = rng.choice(sizes) if rng.random() < 0.6 else (rng.randrange(1, 260), rng.randrange(1, 200))
                data = png(width, height, colour_type, depth, rng.random() < 0.3, pixels(width, height, rng.choice(["noise", "gradient", "few"])), rng.random() < 0.3)
                n += 1
                add("p%03d-%d-%d.png" % (n, colour_type, depth), data)
                if rng.random() < 0.35:
                    n += 1
                    add("p%03d-broken.png" % n, spoil(data))
    for _ in range(10):
        n += 1
        add("j%03d-junk.bmp" % n, bytes(rng.randrange(256) for _ in range(rng.randrange(0, 400))))
    n += 1
    add("j%03d-empty.png" % n, b"")
    for index, extra in enumerate(sys.argv[4:]):
        name = "x%03d-%s" % (index, os.path.basename(extra))
        shutil.copyfile(extra, os.path.join(folder, name))
        names.append(name)
    with open(control, "w") as f:
        f.write("; the odd-picture corpus of tools/byte-identity.sh\n")
        for i, name in enumerate(names):
            f.write("%d = %s\n" % (first_id + i, name))


main()
