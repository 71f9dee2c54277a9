#!/usr/bin/env python3
"""Writes the palette readers' seed corpus (tests/fuzz/convert_corpus/): one small file per format,
as their makers lay them out, so the fuzzer starts inside every reader."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (17, 34, 51)]


def png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    ihdr = struct.pack(">IIBBBBB", 2, 2, 8, 3, 0, 0, 0)
    plte = bytes(v for c in COLOURS for v in c)
    idat = zlib.compress(b"\x00\x00\x01\x00\x02\x03")
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"tEXt", b"a\x00b") +
            chunk(b"PLTE", plte) + chunk(b"IDAT", idat) + chunk(b"IEND", b""))


def gif(local):
    table = bytes(v for c in COLOURS for v in c)
    screen = struct.pack("<HHBBB", 2, 2, 0x00 if local else 0x81, 0, 0)
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, 2, 2, 0x81 if local else 0)
    data = b"\x02\x02\x44\x01\x00"  # code size 2, one sub-block, end
    extension = b"\x21\xf9\x04\x00\x00\x00\x00\x00"
    return (b"GIF89a" + screen + (b"" if local else table) + extension + image +
            (table if local else b"") + data + b"\x3b")


def riff():
    entries = b"".join(bytes(c) + b"\x00" for c in COLOURS)
    data = struct.pack("<HH", 0x0300, len(COLOURS)) + entries
    body = b"PAL " + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pcx(bits, planes):
    header = struct.pack("<BBBBHHHHHH", 0x0A, 5, 1, bits, 0, 0, 3, 1, 72, 72)
    header += bytes(v for c in COLOURS for v in c).ljust(48, b"\0")
    header += struct.pack("<BBHH", 0, planes, 4, 1).ljust(128 - len(header), b"\0")
    pixels = b"\xc4\x01\xc4\x02"  # two runs of four
    if bits == 8:
        return header + pixels + b"\x0c" + bytes(v for c in COLOURS for v in c).ljust(768, b"\0")
    return header + pixels


def bmp(core):
    if core:  # OS/2's 12-byte header, 3-byte entries, 16 of them for 4 bits
        info = struct.pack("<IHHHH", 12, 2, 2, 1, 4)
        table = b"".join(bytes(reversed(c)) for c in COLOURS).ljust(48, b"\0")
    else:  # Windows' 40-byte header, 4-byte entries, biClrUsed of them
        info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 8, 0, 8, 2835, 2835, len(COLOURS), 0)
        table = b"".join(bytes(reversed(c)) + b"\0" for c in COLOURS)
    pixels = bytes([0, 1, 0, 0, 2, 3, 0, 0])
    offset = 14 + len(info) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + table + pixels


def iff(kind):
    def chunk(name, data):
        return name + struct.pack(">I", len(data)) + data + b"\0" * (len(data) % 2)
    bmhd = struct.pack(">HHhhBBBBHBBhh", 2, 2, 0, 0, 2, 0, 0, 0, 0, 10, 11, 2, 2)
    cmap = bytes(v for c in COLOURS for v in c)
    body = chunk(b"BMHD", bmhd) + chunk(b"ANNO", b"odd") + chunk(b"CMAP", cmap) + \
        chunk(b"BODY", bytes(8))
    return b"FORM" + struct.pack(">I", 4 + len(body)) + kind + body


def ase():
    def block(kind, body):
        return struct.pack(">HI", kind, len(body)) + body

    def name(text):
        units = text.encode("utf-16-be") + b"\0\0"
        return struct.pack(">H", len(units) // 2) + units

    entries = [block(0x0001, name("c%d" % i) + b"RGB " +
                     struct.pack(">fffH", c[0] / 255, c[1] / 255, c[2] / 255, 2))
               for i, c in enumerate(COLOURS)]
    entries.append(block(0x0001, name("ink") + b"CMYK" + struct.pack(">ffffH", 0, 0.5, 1, 0.2, 0)))
    entries.append(block(0x0001, name("lab") + b"LAB " + struct.pack(">fffH", 0.5, 20, -30, 1)))
    entries.append(block(0x0001, name("grey") + b"Gray" + struct.pack(">fH", 0.25, 2)))
    blocks = [block(0xC001, name("seed"))] + entries + [block(0xC002, b"")]
    return b"ASEF" + struct.pack(">HHI", 1, 0, len(blocks)) + b"".join(blocks)


def aco():
    def colour(space, values):
        return struct.pack(">5H", space, *values)

    colours = [colour(0, [v * 257 for v in c] + [0]) for c in COLOURS]
    colours += [colour(1, [21845, 65535, 32768, 0]), colour(2, [0, 65535, 32768, 0]),
                colour(7, [5000, 2000 & 0xFFFF, (-3000) & 0xFFFF, 0]), colour(8, [2500, 0, 0, 0])]
    names = ["c%d" % i for i in range(len(colours))]
    one = struct.pack(">HH", 1, len(colours)) + b"".join(colours)
    two = struct.pack(">HH", 2, len(colours)) + b"".join(
        c + struct.pack(">I", len(n) + 1) + n.encode("utf-16-be") + b"\0\0"
        for c, n in zip(colours, names))
    return one + two


def aseprite(old):
    def chunk(kind, data):
        return struct.pack("<IH", 6 + len(data), kind) + data

    if old:
        palette = chunk(0x0004, struct.pack("<HBB", 1, 0, len(COLOURS)) +
                        bytes(v for c in COLOURS for v in c))
    else:
        entries = b"".join(struct.pack("<H4B", 1 if i == 0 else 0, *c, 255 - i) +
                           (struct.pack("<H", 4) + b"seed" if i == 0 else b"")
                           for i, c in enumerate(COLOURS))
        palette = chunk(0x2019, struct.pack("<III8x", len(COLOURS), 0, len(COLOURS) - 1) + entries)
    layer = chunk(0x2004, struct.pack("<HHHHHHB3xH", 1, 0, 0, 16, 16, 0, 255, 5) + b"Layer")
    chunks = [layer, palette]
    body = b"".join(chunks)
    frame = struct.pack("<IHHH2xI", 16 + len(body), 0xF1FA, len(chunks), 100, len(chunks)) + body
    header = struct.pack("<IHHHHHIH", 128 + len(frame), 0xA5E0, 1, 16, 16, 8, 1, 100)
    return header.ljust(128, b"\0") + frame


def main():
    out = os.path.join(HERE, "convert_corpus")
    os.makedirs(out, exist_ok=True)
    lines = "".join("%d %d %d\n" % c for c in COLOURS)
    files = {
        "jasc": ("JASC-PAL\r\n0100\r\n%d\r\n" % len(COLOURS) + lines.replace("\n", "\r\n")).encode(),
        "gpl": ("GIMP Palette\nName: seed\nColumns: 4\n#\n" + lines).encode(),
        "hex": "".join("#%02x%02x%02x\n" % c for c in COLOURS).encode(),
        "txt": ("; paint.net Palette File\r\n" +
                "".join("%02X%02X%02X%02X\r\n" % ((0xFF if i else 0x80,) + c)
                        for i, c in enumerate(COLOURS))).encode(),
        "riff": riff(),
        "act": bytes(v for c in COLOURS for v in c).ljust(768, b"\0") + b"\x00\x04\xff\xff",
        "vga": bytes(i % 64 for i in range(768)),
        "raw": bytes(i % 256 for i in range(768)),
        "png": png(),
        "gif_global": gif(False),
        "gif_local": gif(True),
        "pcx": pcx(8, 1),
        "pcx_16": pcx(1, 4),
        "bmp": bmp(False),
        "bmp_core": bmp(True),
        "ilbm": iff(b"ILBM"),
        "ilbm_pbm": iff(b"PBM "),
        "ase": ase(),
        "aco": aco(),
        "aseprite": aseprite(False),
        "aseprite_old": aseprite(True),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
