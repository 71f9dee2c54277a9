"""quarnel-convert on truecolour and grey PNG strips that PIL and ImageMagick write: one pixel per
colour, 8 x 8 and 32 x 32 cells in rows of 16, RGB, RGBA, 16-bit, grey and grey with alpha,
converted to hex and gpl and compared colour by colour with the colours put in. Then the decoder
on files made here: a header declaring more pixels than a strip may have, refused before any
pixel is decoded; a 1-pixel-wide column of 100000; a broken file. Runs under Debian's
/usr/bin/python3, where python3-pil imports.

Usage: test_strips.py --convert BUILD/quarnel-convert
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

from PIL import Image

CONVERT = None
# ImageMagick itself: whatever else may come first on PATH.
MAGICK = "/usr/bin/convert"
LIMIT = 1 << 22  # formats::image_pixel_limit

COLOUR_TYPES = {"grey": 0, "rgb": 2, "grey+alpha": 4, "rgba": 6}


def run(*args):
    return subprocess.run([CONVERT, *args], capture_output=True, text=True, timeout=60)


def read_hex(path):
    with open(path) as f:
        return [tuple(bytes.fromhex(line.strip())) for line in f if line.strip()]


def read_gpl(path):
    with open(path) as f:
        lines = f.read().splitlines()
    assert lines[0] == "GIMP Palette", lines[:2]
    colours = []
    for line in lines[1:]:
        fields = line.split()
        if len(fields) >= 3 and all(v.isdigit() for v in fields[:3]):
            colours.append(tuple(int(v) for v in fields[:3]))
    return colours


def png_kind(path):
    """(bit depth, colour type) from the file's IHDR."""
    with open(path, "rb") as f:
        head = f.read(26)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path
    return head[24], head[25]


def chosen_colours(n, seed, grey=False):
    rng = random.Random(seed)
    if grey:
        return [(v, v, v) for v in (rng.randrange(256) for _ in range(n))]
    return [tuple(rng.randrange(256) for _ in range(3)) for _ in range(n)]


def chosen_alphas(n, seed):
    # Never 0: a writer may blank the colour of a pixel nobody can see.
    rng = random.Random(seed)
    return [rng.randrange(1, 256) for _ in range(n)]


def layout(colours, cell, alphas=None):
    """(width, height, pixels) for the colours: a 1-pixel-high strip when cell is 1, else
    cell x cell squares in rows of 16 (the last row filled up by repeating the first colours,
    which the strip rule keeps as entries of their own). Each pixel is (r, g, b, a)."""
    alphas = alphas or [255] * len(colours)
    if cell == 1:
        return len(colours), 1, [(*c, a) for c, a in zip(colours, alphas)]
    columns = min(16, len(colours))
    rows = -(-len(colours) // columns)
    width, height = columns * cell, rows * cell
    pixels = []
    for y in range(height):
        for x in range(width):
            k = (y // cell) * columns + x // cell
            k = k if k < len(colours) else k - len(colours)
            pixels.append((*colours[k], alphas[k]))
    return width, height, pixels


def expected_entries(colours, cell):
    if cell == 1:
        return list(colours)
    columns = min(16, len(colours))
    cells = columns * -(-len(colours) // columns)
    return [colours[k if k < len(colours) else k - len(colours)] for k in range(cells)]


def write_with_pil(path, kind, width, height, pixels, sixteen):
    if kind in ("rgb", "rgba"):
        assert not sixteen, "PIL writes no 16-bit colour PNG"
        mode = "RGB" if kind == "rgb" else "RGBA"
        image = Image.new(mode, (width, height))
        image.putdata([p[:3] if kind == "rgb" else p for p in pixels])
    elif kind == "grey":
        image = Image.new("I;16" if sixteen else "L", (width, height))
        image.putdata([p[0] * 257 if sixteen else p[0] for p in pixels])
    else:
        assert not sixteen, "PIL writes no 16-bit grey and alpha PNG"
        image = Image.new("LA", (width, height))
        image.putdata([(p[0], p[3]) for p in pixels])
    image.save(path)


def write_with_imagemagick(path, kind, width, height, pixels, sixteen, folder, interlace=False):
    """The pixels as a PAM (exact, no colour handling) that ImageMagick turns into the PNG kind
    asked for, told the colour type and depth so that it does not pick an indexed PNG."""
    alpha = kind in ("rgba", "grey+alpha")
    pam = os.path.join(folder, "source.pam")
    with open(pam, "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n" % (
            width, height, 4 if alpha else 3, b"RGB_ALPHA" if alpha else b"RGB"))
        f.write(bytes(v for p in pixels for v in (p if alpha else p[:3])))
    depth = "16" if sixteen else "8"
    command = [MAGICK, pam, "-depth", depth, "-define", "png:bit-depth=" + depth,
               "-define", "png:color-type=%d" % COLOUR_TYPES[kind]]
    if interlace:
        command += ["-interlace", "PNG"]
    subprocess.run(command + ["png:" + path], check=True, timeout=60)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def handmade_png(width, height, rows=b"", colour_type=2):
    """A PNG whose IHDR says width x height and whose image data is rows, compressed."""
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))


class Scratch(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quarnel-strips-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def converted(self, png, expected, status=0, stderr=""):
        """The strip to hex and to gpl: exactly the expected colours, in order."""
        for output, read in (("out.hex", read_hex), ("out.gpl", read_gpl)):
            done = run(png, self.path(output))
            self.assertEqual(done.returncode, status, done.stderr)
            if stderr:
                self.assertIn(stderr, done.stderr)
            else:
                self.assertEqual(done.stderr, "")
            got = read(self.path(output))
            self.assertEqual(len(got), len(expected))
            for i, (ours, theirs) in enumerate(zip(got, expected)):
                self.assertEqual(ours, theirs, "colour %d of %s" % (i, output))


# (kind, 16-bit) as each writer writes them.
PIL_KINDS = [("rgb", False), ("rgba", False), ("grey", False), ("grey", True),
             ("grey+alpha", False)]
MAGICK_KINDS = [("rgb", False), ("rgba", False), ("rgb", True), ("rgba", True), ("grey", False),
                ("grey", True), ("grey+alpha", False), ("grey+alpha", True)]
LAYOUTS = [(1, 8), (1, 256), (8, 16), (8, 256), (32, 256)]  # (cell, colours)


class WrittenStrips(Scratch):
    def check_writer(self, write, kinds):
        seed = 0
        for kind, sixteen in kinds:
            for cell, n in LAYOUTS:
                seed += 1
                with self.subTest(kind=kind, sixteen=sixteen, cell=cell, colours=n):
                    grey = kind.startswith("grey")
                    colours = chosen_colours(n, seed, grey)
                    alpha = kind in ("rgba", "grey+alpha")
                    alphas = chosen_alphas(n, seed) if alpha else None
                    width, height, pixels = layout(colours, cell, alphas)
                    png = self.path("strip.png")
                    write(png, kind, width, height, pixels, sixteen)
                    self.assertEqual(png_kind(png), (16 if sixteen else 8, COLOUR_TYPES[kind]),
                                     "the writer made another kind of PNG than asked")
                    translucent = sum(1 for p in pixels if p[3] < 255)
                    note = "%d pixels are not opaque: colours are taken as they are" % translucent
                    self.converted(png, expected_entries(colours, cell),
                                   status=1 if translucent else 0,
                                   stderr=note if translucent else "")

    def test_pil_strips(self):
        self.check_writer(write_with_pil, PIL_KINDS)

    def test_imagemagick_strips(self):
        self.assertTrue(os.access(MAGICK, os.X_OK), "ImageMagick (imagemagick) is missing")
        self.check_writer(
            lambda *a: write_with_imagemagick(*a, folder=self.folder), MAGICK_KINDS)

    def test_imagemagick_interlaced(self):
        colours = chosen_colours(256, 99)
        width, height, pixels = layout(colours, 8)
        png = self.path("interlaced.png")
        write_with_imagemagick(png, "rgb", width, height, pixels, False, self.folder,
                               interlace=True)
        with open(png, "rb") as f:
            self.assertEqual(f.read(29)[28], 1, "not interlaced")
        self.converted(png, colours)

    def test_pil_transparent_pixels_keep_their_colour(self):
        # Alpha 0 too: the colour stored under it is what the strip holds.
        colours = chosen_colours(4, 5)
        image = Image.new("RGBA", (4, 1))
        image.putdata([(*c, a) for c, a in zip(colours, (0, 255, 1, 0))])
        image.save(self.path("clear.png"))
        self.converted(self.path("clear.png"), colours, status=1,
                       stderr="3 pixels are not opaque: colours are taken as they are, without "
                              "their alpha")

    def test_sixteen_bits_keep_the_high_byte(self):
        image = Image.new("I;16", (3, 1))
        image.putdata([0x12FF, 0x8000, 0xFFFF])
        image.save(self.path("grey16.png"))
        self.converted(self.path("grey16.png"), [(0x12,) * 3, (0x80,) * 3, (0xFF,) * 3])


class StripRules(Scratch):
    def test_300_pixels_keep_256_and_say_so(self):
        colours = chosen_colours(300, 3)
        image = Image.new("RGB", (300, 1))
        image.putdata(colours)
        image.save(self.path("long.png"))
        self.converted(self.path("long.png"), colours[:256], status=1,
                       stderr="the input holds 300 colours: only the first 256 are kept")

    def test_column_of_100000_pixels(self):
        colours = chosen_colours(100000, 4)
        image = Image.new("RGB", (1, 100000))
        image.putdata(colours)
        image.save(self.path("column.png"))
        self.converted(self.path("column.png"), colours[:256], status=1,
                       stderr="the input holds 100000 colours: only the first 256 are kept")

    def test_largest_image_allowed(self):
        # 2048 x 2048 is the pixel limit itself: cells of 128, 256 colours.
        colours = chosen_colours(256, 6)
        image = Image.new("RGB", (16, 16))
        image.putdata(colours)
        image.resize((2048, 2048), Image.NEAREST).save(self.path("large.png"))
        self.converted(self.path("large.png"), colours)

    def test_few_colours_in_no_layout_are_taken_in_order_and_said(self):
        a, b, c = chosen_colours(3, 7)
        image = Image.new("RGB", (3, 3))
        image.putdata([a, a, b, a, c, a, b, b, b])
        image.save(self.path("few.png"))
        self.converted(self.path("few.png"), [a, b, c], status=1,
                       stderr="its 3 colours are taken in the order they first appear")

    def test_a_picture_of_many_colours_is_refused_with_the_count(self):
        colours = chosen_colours(4096, 8)
        image = Image.new("RGB", (64, 64))
        image.putdata(colours)
        image.save(self.path("photo.png"))
        done = run(self.path("photo.png"), self.path("out.hex"))
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertIn("the image has %d colours; a palette strip has at most 256" %
                      len(set(colours)), done.stderr)
        self.assertFalse(os.path.exists(self.path("out.hex")))


class Decoder(Scratch):
    def refused(self, data, words):
        with open(self.path("image.png"), "wb") as f:
            f.write(data)
        done = run(self.path("image.png"), self.path("out.hex"))
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertIn("not a good strip palette: " + words, done.stderr)
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertFalse(os.path.exists(self.path("out.hex")))

    def test_huge_image_refused_from_its_header(self):
        # A few dozen bytes that declare 40 GB of pixels.
        self.refused(handmade_png(100000, 100000),
                     "the PNG declares 100000 x 100000 pixels; a palette strip has at most %d" %
                     LIMIT)

    def test_one_row_past_the_limit_refused_from_its_header(self):
        # Small enough to allocate: only the header check gives this reason, since the image
        # data here is one row where libpng would want 2048.
        self.refused(handmade_png(2049, 2048, b"\0" + b"\0" * 3 * 2049),
                     "the PNG declares 2049 x 2048 pixels")

    def test_empty_image_refused(self):
        self.refused(handmade_png(0, 1), "the PNG declares an empty image")

    def test_image_data_cut_short(self):
        rows = b"".join(b"\0" + bytes(range(3 * 64)) for _ in range(64))
        self.refused(handmade_png(64, 64, rows[:-400]), "the PNG cannot be decoded: ")

    def test_file_cut_inside_its_image_data(self):
        image = Image.new("RGB", (64, 64))
        image.putdata(chosen_colours(64 * 64, 9))
        image.save(self.path("whole.png"))
        with open(self.path("whole.png"), "rb") as f:
            data = f.read()
        self.refused(data[:len(data) // 2], "the PNG cannot be decoded: ")

    def test_strip_from_a_hand_made_file(self):
        colours = chosen_colours(5, 10)
        png = self.path("hand.png")
        with open(png, "wb") as f:
            f.write(handmade_png(5, 1, b"\0" + bytes(v for c in colours for v in c)))
        self.converted(png, colours)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    options, rest = parser.parse_known_args()
    CONVERT = os.path.abspath(options.convert)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
