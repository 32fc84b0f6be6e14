#!/usr/bin/env python3
"""Renders Quillmere's icons from the SVG sources next to this script.

Writes the hicolor PNGs (quillmere-<size>.png) here and the program's icon,
ui/res/quillmere.ico, with nine images: 48, 32 and 16 px, each at 4, 8 and 24
bits per pixel. The outputs are committed, so the build never runs this; run it
again after changing an SVG. Needs Python 3 and rsvg-convert (librsvg2-bin).
"""

import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SOURCE = os.path.join(HERE, "quillmere.svg")
# The big picture turns muddy at 16 px; that size has its own pixel drawing.
SOURCE_16 = os.path.join(HERE, "quillmere-16.svg")
PNG_SIZES = (16, 32, 48, 64, 128, 256)
ICO_PATH = os.path.join(ROOT, "ui", "res", "quillmere.ico")
ICO_SIZES = (48, 32, 16)
ICO_DEPTHS = (4, 8, 24)
# Low-depth icon images have no alpha channel, only a 1-bit mask.
OPAQUE_FROM = 128


def render(svg, size, out):
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", out, svg], check=True)


def read_png_rgba(path):
    """Returns (width, height, rows of (r, g, b, a)) of an 8-bit RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, bit_depth, colour_type, _, _, interlace = header
    if (bit_depth, colour_type, interlace) != (8, 6, 0):
        sys.exit(f"{path}: expected 8-bit RGBA without interlacing")
    raw = zlib.decompress(idat)
    stride, bpp = width * 4, 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            upper_left = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else upper_left
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        previous = line
    return width, height, rows


def median_cut(colours, count):
    """Reduces {colour: pixels} to at most `count` colours, pixel-weighted."""
    if len(colours) <= count:
        return sorted(colours, key=lambda c: (-colours[c], c))
    boxes = [sorted(colours.items())]
    while len(boxes) < count:
        def spread(box):
            return max(max(c[ch] for c, _ in box) - min(c[ch] for c, _ in box) for ch in range(3))
        splittable = [b for b in boxes if len(b) > 1]
        if not splittable:
            break
        box = max(splittable, key=lambda b: (spread(b) * sum(n for _, n in b), len(b)))
        channel = max(range(3), key=lambda ch: max(c[ch] for c, _ in box) - min(c[ch] for c, _ in box))
        box.sort(key=lambda item: item[0][channel])
        half, seen, cut = sum(n for _, n in box) / 2, 0, 1
        for i, (_, n) in enumerate(box[:-1]):
            seen += n
            cut = i + 1
            if seen >= half:
                break
        boxes.remove(box)
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        palette.append(tuple(round(sum(c[ch] * n for c, n in box) / total) for ch in range(3)))
    return palette


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((palette[i][ch] - colour[ch]) ** 2 for ch in range(3)))


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def bmp_image(rows, bits):
    """One icon image: BITMAPINFOHEADER, palette, colour rows, AND mask; bottom row first."""
    size = len(rows)
    opaque = [[px[3] >= OPAQUE_FROM for px in row] for row in rows]
    palette, index = [], {}
    if bits <= 8:
        pixels = {}
        for row, mask in zip(rows, opaque):
            for px, solid in zip(row, mask):
                if solid:
                    pixels[px[:3]] = pixels.get(px[:3], 0) + 1
        # Transparent pixels are black under the mask, so black is kept at index 0 for them.
        palette = [(0, 0, 0)] + median_cut(pixels, (1 << bits) - 1)
        index = {c: nearest(palette, c) for c in pixels}
        palette += [(0, 0, 0)] * ((1 << bits) - len(palette))
    colour_rows, mask_rows = [], []
    for row, mask in zip(reversed(rows), reversed(opaque)):
        if bits == 24:
            line = b"".join(bytes((b, g, r)) if solid else b"\0\0\0"
                            for (r, g, b, _), solid in zip(row, mask))
        else:
            values = [index[px[:3]] if solid else 0 for px, solid in zip(row, mask)]
            if bits == 4:
                values += [0] * (len(values) % 2)
                line = bytes(values[i] << 4 | values[i + 1] for i in range(0, len(values), 2))
            else:
                line = bytes(values)
        colour_rows.append(padded(line))
        bits_row = [0 if solid else 1 for solid in mask] + [0] * (-size % 8)
        mask_rows.append(padded(bytes(
            sum(bit << (7 - j) for j, bit in enumerate(bits_row[i:i + 8]))
            for i in range(0, len(bits_row), 8))))
    pixel_data = b"".join(colour_rows) + b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(pixel_data), 0, 0, 0, 0)
    return header + b"".join(bytes((b, g, r, 0)) for r, g, b in palette) + pixel_data


def write_ico(path, images):
    """images: [(size, bits, bmp bytes)] in directory order."""
    offset = 6 + 16 * len(images)
    directory, blobs = [], []
    for size, bits, blob in images:
        colour_count = 1 << bits if bits < 8 else 0
        directory.append(struct.pack("<BBBBHHII", size, size, colour_count, 0, 1, bits, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + b"".join(directory) + b"".join(blobs))


def main():
    pngs = {}
    for size in PNG_SIZES:
        pngs[size] = os.path.join(HERE, f"quillmere-{size}.png")
        render(SOURCE_16 if size == 16 else SOURCE, size, pngs[size])
    images = []
    for size in ICO_SIZES:
        width, height, rows = read_png_rgba(pngs[size])
        if (width, height) != (size, size):
            sys.exit(f"{pngs[size]}: rendered at {width}x{height}, wanted {size}x{size}")
        for bits in ICO_DEPTHS:
            images.append((size, bits, bmp_image(rows, bits)))
    write_ico(ICO_PATH, images)
    print(f"wrote {len(pngs)} PNGs and {os.path.relpath(ICO_PATH, ROOT)} ({len(images)} images)")


if __name__ == "__main__":
    main()
