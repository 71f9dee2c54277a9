#!/usr/bin/env python3
"""Makes the viewer's icons from a sample palette's 16 x 16 grid, as the viewer paints it: one
square block per palette index, index n at column n % 16 and row n // 16, colour 6-bit << 2.

Writes hicolor/<n>x<n>/apps/quarnel.png for the Linux icon theme and quarnel.ico (16, 32, 48 and
256 px) for the Windows executable. Plain Python, no imaging library: the same palette gives the
same bytes on every machine.

Usage: make_icons.py [palette-file] [output-folder]
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PALETTE = os.path.join(HERE, "..", "..", "samples", "rainbow.pal")
PNG_SIZES = (16, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 32, 48, 256)


def colours(palette_bytes):
    """The 256 colours at the viewer's starting brightness; a component above 63 shows black."""
    data = palette_bytes[:768].ljust(768, b"\0")
    out = []
    for n in range(256):
        r, g, b = data[3 * n:3 * n + 3]
        out.append((0, 0, 0) if max(r, g, b) > 63 else (r << 2, g << 2, b << 2))
    return out


def grid_rows(cols, size):
    """Rows of (r, g, b) pixels: the 16 x 16 grid scaled to size x size, nearest-neighbour."""
    return [[cols[(y * 16 // size) * 16 + x * 16 // size] for x in range(size)]
            for y in range(size)]


def png(rows):
    size = len(rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + bytes(c for px in row for c in (*px, 255)) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """An icon image as a 32-bit DIB: bottom-up BGRA rows, then an all-opaque AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(c for (r, g, b) in row for c in (b, g, r, 255))
                      for row in reversed(rows))
    mask_stride = ((size + 31) // 32) * 4
    return header + pixels + b"\0" * (mask_stride * size)


def ico(cols):
    # Windows takes PNG images in an icon for 256 px; the smaller ones stay DIBs, which every
    # resource compiler and shell reads.
    images = [png(grid_rows(cols, s)) if s == 256 else dib(grid_rows(cols, s)) for s in ICO_SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(ICO_SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main():
    palette = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_PALETTE
    folder = sys.argv[2] if len(sys.argv) > 2 else HERE
    with open(palette, "rb") as f:
        cols = colours(f.read())
    for size in PNG_SIZES:
        path = os.path.join(folder, "hicolor", f"{size}x{size}", "apps", "quarnel.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png(grid_rows(cols, size)))
    with open(os.path.join(folder, "quarnel.ico"), "wb") as f:
        f.write(ico(cols))


if __name__ == "__main__":
    main()
