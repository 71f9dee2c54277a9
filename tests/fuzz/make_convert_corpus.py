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
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
