"""quarnel-convert on palettes written by other programs, compared colour by colour: the GIMP
palettes Debian ships (gimp-data), indexed PNG, GIF, PCX and BMP images PIL writes with palettes we
choose, GIFs, PCX and BMP images ImageMagick writes, and IFF ILBM, PCX and BMP images netpbm writes
(ppmtoilbm, ppmtopcx, ppmtobmp). Runs under Debian's /usr/bin/python3, where python3-pil imports.

Usage: test_other_programs.py --convert BUILD/quarnel-convert
"""
import argparse
import glob
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

# ImageMagick's own convert: a wrapper of the same name may come first on the PATH.
IMAGEMAGICK = "/usr/bin/convert"

from PIL import GimpPaletteFile, Image

GIMP_PALETTES = "/usr/share/gimp/2.0/palettes"
CONVERT = None


def run(*args, cwd=None):
    return subprocess.run([CONVERT, *args], cwd=cwd, capture_output=True, text=True, timeout=30)


def read_hex(path):
    with open(path) as f:
        return [tuple(bytes.fromhex(line.strip())) for line in f if line.strip()]


def gimp_colours(path):
    """The colour lines of a GIMP palette, read by this test's own plain rules, with the index of
    each line after the header (PIL indexes its palette by that)."""
    colours = []
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    for number, line in enumerate(lines[1:]):
        text = line.strip()
        if not text or text.startswith("#") or re.match(r"(Name|Columns):", text):
            continue
        colours.append((number, tuple(int(v) for v in text.split()[:3])))
    return colours


def six_shift(v):
    return min(63, (v + 2) // 4)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quarnel-convert-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)


class GimpPalettes(Scratch):
    def palettes(self):
        found = sorted(glob.glob(os.path.join(GIMP_PALETTES, "*.gpl")))
        self.assertGreater(len(found), 20, "gimp-data's palettes are missing")
        return found

    def test_every_palette_to_hex_is_the_same_colours(self):
        for gpl in self.palettes():
            with self.subTest(palette=os.path.basename(gpl)):
                expected = [c for _, c in gimp_colours(gpl)]
                done = run(gpl, self.path("out.hex"))
                if len(expected) > 256:
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertIn(f"the input holds {len(expected)} colours: only the first 256",
                                  done.stderr)
                else:
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(done.stderr, "")
                self.assertEqual(read_hex(self.path("out.hex")), expected[:256])

    def test_pil_reads_the_same_colours(self):
        # PIL's GIMP reader puts the colour of line i after the header at index i; at those
        # indexes it must agree with what the converter wrote.
        for gpl in self.palettes():
            with self.subTest(palette=os.path.basename(gpl)):
                with open(gpl, "rb") as f:
                    pil = GimpPaletteFile.GimpPaletteFile(f).palette
                self.assertIn(run(gpl, self.path("out.hex")).returncode, (0, 1))
                ours = read_hex(self.path("out.hex"))
                compared = 0
                for k, (line, _) in enumerate(gimp_colours(gpl)):
                    if line >= 256 or k >= 256:
                        break
                    self.assertEqual(tuple(pil[3 * line:3 * line + 3]), ours[k], f"colour {k}")
                    compared += 1
                self.assertGreater(compared, 0)

    def test_every_palette_to_the_viewers_file(self):
        for gpl in self.palettes():
            with self.subTest(palette=os.path.basename(gpl)):
                expected = [c for _, c in gimp_colours(gpl)][:256]
                done = run(gpl, self.path("out.pal"))
                self.assertIn(done.returncode, (0, 1), done.stderr)
                with open(self.path("out.pal"), "rb") as f:
                    vga = f.read()
                self.assertEqual(len(vga), 768)
                for i, colour in enumerate(expected):
                    self.assertEqual(tuple(vga[3 * i:3 * i + 3]),
                                     tuple(six_shift(v) for v in colour), f"entry {i}")
                self.assertEqual(vga[3 * len(expected):], bytes(768 - 3 * len(expected)))
                if len(expected) < 256:
                    self.assertIn(f"entries {len(expected)} to 255 are black", done.stderr)


def chosen_palette(n, seed):
    rng = random.Random(seed)
    return [tuple(rng.randrange(256) for _ in range(3)) for _ in range(n)]


def indexed_image(palette):
    image = Image.new("P", (16, 16))
    image.putpalette([v for c in palette for v in c])
    image.putdata([i % len(palette) for i in range(256)])
    return image


def pil_palette(path):
    with Image.open(path) as image:
        raw = image.getpalette() or []
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def distinct_palette(n, seed):
    """n different colours: the programs below write each colour they find once."""
    rng = random.Random(seed)
    found = []
    while len(found) < n:
        colour = tuple(rng.randrange(256) for _ in range(3))
        if colour not in found:
            found.append(colour)
    return found


def write_ppm(path, colours):
    """One pixel of each colour, in a row."""
    with open(path, "wb") as f:
        f.write(b"P6 %d 1 255\n" % len(colours) + bytes(v for c in colours for v in c))


def pcx_kind(path):
    """A PCX image's version, bits per pixel and planes, as its header says."""
    with open(path, "rb") as f:
        header = f.read(128)
    return header[1], header[3], header[65]


def bmp_kind(path):
    """A BMP image's info header size, bits per pixel and colours used (None where its header has
    no such field)."""
    with open(path, "rb") as f:
        data = f.read(64)
    size = struct.unpack_from("<I", data, 14)[0]
    if size == 12:
        return size, struct.unpack_from("<H", data, 24)[0], None
    used = struct.unpack_from("<I", data, 46)[0] if size >= 40 else None
    return size, struct.unpack_from("<H", data, 28)[0], used


def iff_colour_map(path):
    """The CMAP of an IFF file, found by this test's own walk of its chunks."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"FORM" and data[8:12] in (b"ILBM", b"PBM "), data[:12]
    end = 8 + struct.unpack_from(">I", data, 4)[0]
    at = 12
    while at + 8 <= end:
        kind, size = data[at:at + 4], struct.unpack_from(">I", data, at + 4)[0]
        if kind == b"CMAP":
            raw = data[at + 8:at + 8 + size]
            return [tuple(raw[i:i + 3]) for i in range(0, size - size % 3, 3)]
        at += 8 + size + size % 2
    return None


def image_colormap(path):
    """ImageMagick's own reading of an image's colour map, entry by entry."""
    listing = subprocess.run(["identify", "-verbose", path], capture_output=True, text=True,
                             check=True).stdout
    colormap = listing.split("Colormap:", 1)[1]
    entries = []
    for line in colormap.splitlines()[1:]:
        found = re.match(r"\s+(\d+): \(\s*(\d+),\s*(\d+),\s*(\d+)\)", line)
        if not found:
            break
        index, r, g, b = (int(v) for v in found.groups())
        assert index == len(entries), line
        entries.append((r, g, b))
    return entries


def refused(test, done, reason):
    test.assertEqual(done.returncode, 3, done.stderr)
    test.assertIn(reason, done.stderr)
    test.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)


class PilImages(Scratch):
    def check(self, image_path, chosen):
        done = run(image_path, self.path("out.hex"))
        self.assertEqual(done.returncode, 0, done.stderr)
        ours = read_hex(self.path("out.hex"))
        self.assertGreaterEqual(len(ours), len(chosen))
        self.assertEqual(ours[:len(chosen)], chosen)
        # Beyond the chosen colours, whatever the writer padded with: as PIL reads it back.
        self.assertEqual(ours, pil_palette(image_path)[:len(ours)])

    def test_indexed_png(self):
        for n in (2, 16, 100, 256):
            with self.subTest(colours=n):
                chosen = chosen_palette(n, n)
                indexed_image(chosen).save(self.path("image.png"))
                self.check(self.path("image.png"), chosen)

    def test_gif(self):
        for n in (2, 16, 100, 256):
            with self.subTest(colours=n):
                chosen = chosen_palette(n, 1000 + n)
                indexed_image(chosen).save(self.path("image.gif"), optimize=False)
                self.check(self.path("image.gif"), chosen)

    def test_png_to_the_viewers_file_under_both_rules(self):
        chosen = [(0, 1, 2), (3, 4, 5), (252, 253, 254), (255, 128, 127)]
        indexed_image(chosen).save(self.path("image.png"))
        for rule, expected in (("shift", [(0, 0, 1), (1, 1, 1), (63, 63, 63), (63, 32, 32)]),
                               ("scale", [(0, 0, 0), (1, 1, 1), (62, 63, 63), (63, 32, 31)])):
            with self.subTest(rule=rule):
                done = run(self.path("image.png"), self.path("out.pal"), "--depth", rule)
                self.assertIn(done.returncode, (0, 1), done.stderr)
                with open(self.path("out.pal"), "rb") as f:
                    vga = f.read()
                got = [tuple(vga[i:i + 3]) for i in range(0, 12, 3)]
                self.assertEqual(got, expected)

    def test_pcx_of_256_colours(self):
        for n in (2, 16, 100, 256):
            with self.subTest(colours=n):
                chosen = chosen_palette(n, 2000 + n)
                indexed_image(chosen).save(self.path("image.pcx"))
                self.assertEqual(pcx_kind(self.path("image.pcx")), (5, 8, 1))
                self.check(self.path("image.pcx"), chosen)
                # The table is always 256 entries: black after the chosen ones.
                self.assertEqual(read_hex(self.path("out.hex"))[n:], [(0, 0, 0)] * (256 - n))

    def test_grey_pcx(self):
        Image.new("L", (4, 4), 7).save(self.path("grey.pcx"))
        done = run(self.path("grey.pcx"), self.path("out.hex"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read_hex(self.path("out.hex")), [(v, v, v) for v in range(256)])

    def test_bmp_of_8_bits(self):
        for n in (2, 16, 100, 256):
            with self.subTest(colours=n):
                chosen = chosen_palette(n, 3000 + n)
                indexed_image(chosen).save(self.path("image.bmp"))
                self.assertEqual(bmp_kind(self.path("image.bmp")), (40, 8, n))
                self.check(self.path("image.bmp"), chosen)
                self.assertEqual(len(read_hex(self.path("out.hex"))), n)

    def test_bmp_of_1_bit(self):
        Image.new("1", (9, 3), 1).save(self.path("image.bmp"))
        self.assertEqual(bmp_kind(self.path("image.bmp")), (40, 1, 2))
        done = run(self.path("image.bmp"), self.path("out.hex"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read_hex(self.path("out.hex")), [(0, 0, 0), (255, 255, 255)])

    def test_bmp_to_the_viewers_file(self):
        chosen = [(0, 1, 2), (3, 4, 5), (252, 253, 254), (255, 128, 127)]
        indexed_image(chosen).save(self.path("image.bmp"))
        done = run(self.path("image.bmp"), self.path("out.pal"))
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("entries 4 to 255 are black", done.stderr)
        with open(self.path("out.pal"), "rb") as f:
            vga = f.read()
        self.assertEqual(vga, bytes(six_shift(v) for c in chosen for v in c) + bytes(756))

    def test_images_without_a_table_are_refused_with_the_reason(self):
        cases = (
            ("1", "image.pcx", "a 2-colour PCX (1 bit, 1 plane) is not read"),
            ("RGB", "image.pcx", "a truecolour PCX (8 bits, 3 planes) has no colour table"),
            ("RGB", "image.bmp", "a truecolour BMP (24 bits per pixel) has no colour table"),
            ("RGBA", "image.bmp", "a truecolour BMP (32 bits per pixel) has no colour table"),
        )
        for mode, name, reason in cases:
            with self.subTest(mode=mode, file=name):
                Image.new(mode, (5, 5)).save(self.path(name))
                out = self.path(name + ".hex")
                refused(self, run(self.path(name), out), reason)
                self.assertFalse(os.path.exists(out))


class ImageMagickGifs(Scratch):
    def test_gif_from_imagemagick(self):
        if not shutil.which(IMAGEMAGICK):
            self.skipTest("ImageMagick's convert is missing")
        chosen = chosen_palette(5, 7)
        ppm = self.path("image.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6 5 1 255\n" + bytes(v for c in chosen for v in c))
        subprocess.run([IMAGEMAGICK, ppm, self.path("image.gif")], check=True)
        done = run(self.path("image.gif"), self.path("out.hex"))
        self.assertEqual(done.returncode, 0, done.stderr)
        ours = read_hex(self.path("out.hex"))
        # ImageMagick orders and pads the table its own way: every colour is in it, and the table
        # is what PIL reads from the same file.
        self.assertIn(len(ours), (8, 16, 32, 64, 128, 256))
        for colour in chosen:
            self.assertIn(colour, ours)
        self.assertEqual(ours, pil_palette(self.path("image.gif"))[:len(ours)])
        # ImageMagick's own reading of its colour map, entry by entry.
        listing = subprocess.run(["identify", "-verbose", self.path("image.gif")],
                                 capture_output=True, text=True, check=True).stdout
        colormap = listing.split("Colormap:", 1)[1]
        entries = []
        for line in colormap.splitlines()[1:]:
            found = re.match(r"\s+(\d+): \(\s*(\d+),\s*(\d+),\s*(\d+)\)", line)
            if not found:
                break
            entries.append(found.groups())
        self.assertGreaterEqual(len(entries), len(chosen))
        for index, r, g, b in entries:
            self.assertEqual(ours[int(index)], (int(r), int(g), int(b)), f"entry {index}")


class ImageMagickPcxAndBmp(Scratch):
    def setUp(self):
        super().setUp()
        self.assertTrue(shutil.which(IMAGEMAGICK) and shutil.which("identify"),
                        "ImageMagick is missing: scripts/setup.sh installs it")

    def written(self, colours, target):
        write_ppm(self.path("image.ppm"), colours)
        subprocess.run([IMAGEMAGICK, self.path("image.ppm"), "-type", "Palette", target],
                       check=True)

    def check_against_imagemagick(self, path, chosen, count):
        done = run(path, self.path("out.hex"))
        self.assertEqual(done.returncode, 0, done.stderr)
        ours = read_hex(self.path("out.hex"))
        self.assertEqual(len(ours), count)
        # ImageMagick orders the table its own way: every chosen colour is in it, and each entry
        # is the one ImageMagick itself reads there.
        for colour in chosen:
            self.assertIn(colour, ours)
        entries = image_colormap(path)
        self.assertGreaterEqual(len(entries), len(chosen))
        self.assertEqual(ours[:len(entries)], entries)

    def test_pcx(self):
        for n in (2, 5, 16, 100, 256):
            with self.subTest(colours=n):
                chosen = distinct_palette(n, 4000 + n)
                self.written(chosen, self.path("image.pcx"))
                self.assertEqual(pcx_kind(self.path("image.pcx")), (5, 8, 1))
                self.check_against_imagemagick(self.path("image.pcx"), chosen, 256)

    def test_bmp_of_each_header_and_depth(self):
        # (ImageMagick's name for the format, colours, info header size, bits per pixel)
        cases = (
            ("BMP", 2, 124, 1), ("BMP", 16, 124, 4), ("BMP", 100, 124, 8),
            ("BMP3", 2, 40, 1), ("BMP3", 5, 40, 4), ("BMP3", 256, 40, 8),
            ("BMP2", 2, 12, 1), ("BMP2", 16, 12, 4), ("BMP2", 100, 12, 8),
        )
        for kind, n, header, bits in cases:
            with self.subTest(format=kind, colours=n):
                chosen = distinct_palette(n, 5000 + n)
                path = self.path("image.bmp")
                self.written(chosen, kind + ":" + path)
                size, depth, used = bmp_kind(path)
                self.assertEqual((size, depth), (header, bits))
                self.check_against_imagemagick(path, chosen, used or 2 ** bits)

    def test_truecolour_images_are_refused_with_the_reason(self):
        write_ppm(self.path("image.ppm"), distinct_palette(300, 6))
        for prefix, name, reason in (("", "image.pcx", "a truecolour PCX (8 bits, 3 planes)"),
                                     ("BMP3:", "image.bmp", "a truecolour BMP (24 bits per pixel)")):
            with self.subTest(file=prefix + name):
                subprocess.run([IMAGEMAGICK, self.path("image.ppm"), prefix + self.path(name)],
                               check=True)
                refused(self, run(self.path(name), self.path("out.hex")), reason)

class Netpbm(Scratch):
    def setUp(self):
        super().setUp()
        self.assertTrue(shutil.which("ppmtoilbm"), "netpbm is missing: scripts/setup.sh installs it")

    def written(self, program, colours, *options, name):
        write_ppm(self.path("image.ppm"), colours)
        with open(self.path(name), "wb") as out:
            subprocess.run([program, *options, self.path("image.ppm")], stdout=out,
                           stderr=subprocess.DEVNULL, check=True)
        return self.path(name)

    def ours(self, path, status=0):
        done = run(path, self.path("out.hex"))
        self.assertEqual(done.returncode, status, done.stderr)
        return read_hex(self.path("out.hex")), done.stderr

    def test_ilbm_colour_map(self):
        # Up to 32 colours in ppmtoilbm's default 5 planes; more with -maxplanes 8.
        for n, options in ((2, ()), (5, ()), (32, ()), (100, ("-maxplanes", "8")),
                           (256, ("-maxplanes", "8"))):
            with self.subTest(colours=n):
                chosen = distinct_palette(n, 7000 + n)
                path = self.written("ppmtoilbm", chosen, *options, name="image.iff")
                in_file = iff_colour_map(path)
                # ppmtoilbm writes the colours it found, each once, in an order of its own.
                self.assertEqual(sorted(in_file), sorted(chosen))
                ours, _ = self.ours(path)
                self.assertEqual(ours, in_file)

    def test_ilbm_of_4_bit_colours_read_as_they_are_and_said(self):
        chosen = [(0xF0, 0x00, 0x00), (0x00, 0xA0, 0x10), (0x20, 0x30, 0x40)]
        path = self.written("ppmtoilbm", chosen, name="image.iff")
        ours, said = self.ours(path, status=1)
        self.assertEqual(sorted(ours), sorted(chosen))
        self.assertIn("every component in the colour map has 0 in its low 4 bits", said)

    def test_deep_ilbm_is_refused_with_the_reason(self):
        # Past 2^5 colours ppmtoilbm writes a 24-plane image with no colour map.
        path = self.written("ppmtoilbm", distinct_palette(40, 8), name="deep.iff")
        self.assertIsNone(iff_colour_map(path))
        refused(self, run(path, self.path("out.hex")),
                "the ILBM image has no colour map (CMAP): its 24 bit planes hold the colours")

    def test_pcx_of_16_colours_or_fewer(self):
        # ppmtopcx keeps up to 16 colours in the header, one bit in each of up to 4 planes.
        for n, planes in ((3, 2), (5, 3), (16, 4)):
            with self.subTest(colours=n):
                chosen = distinct_palette(n, 9000 + n)
                path = self.written("ppmtopcx", chosen, name="image.pcx")
                self.assertEqual(pcx_kind(path), (5, 1, planes))
                ours, _ = self.ours(path)
                self.assertEqual(len(ours), 2 ** planes)
                self.assertEqual(sorted(ours[:n]), sorted(chosen))
                self.assertEqual(ours[n:], [(0, 0, 0)] * (2 ** planes - n))
                if shutil.which("identify"):
                    self.assertEqual(ours, image_colormap(path))

    def test_pcx_of_256_colours(self):
        for n in (5, 100, 256):
            with self.subTest(colours=n):
                chosen = distinct_palette(n, 9500 + n)
                path = self.written("ppmtopcx", chosen, "-8bit", name="image.pcx")
                self.assertEqual(pcx_kind(path), (5, 8, 1))
                ours, _ = self.ours(path)
                self.assertEqual(len(ours), 256)
                self.assertEqual(sorted(ours[:n]), sorted(chosen))
                self.assertEqual(ours[n:], [(0, 0, 0)] * (256 - n))

    def test_pcx_of_2_colours_is_refused_with_the_reason(self):
        # netpbm puts the two colours in the header; ImageMagick and PIL show black and white.
        path = self.written("ppmtopcx", [(200, 0, 0), (0, 0, 200)], name="image.pcx")
        self.assertEqual(pcx_kind(path), (5, 1, 1))
        refused(self, run(path, self.path("out.hex")),
                "a 2-colour PCX (1 bit, 1 plane) is not read")

    def test_bmp_windows_and_os2(self):
        for option, header in (("-windows", 40), ("-os2", 12)):
            for n, bits in ((2, 1), (5, 4), (100, 8)):
                with self.subTest(header=option, colours=n):
                    chosen = distinct_palette(n, 9900 + n)
                    path = self.written("ppmtobmp", chosen, option, name="image.bmp")
                    size, depth, used = bmp_kind(path)
                    self.assertEqual((size, depth, used or None), (header, bits, None))
                    ours, _ = self.ours(path)
                    self.assertEqual(len(ours), 2 ** bits)
                    self.assertEqual(sorted(ours[:n]), sorted(chosen))
                    # The order is netpbm's own: as PIL reads the same table.
                    self.assertEqual(ours, pil_palette(path)[:len(ours)])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    options, rest = parser.parse_known_args()
    CONVERT = os.path.abspath(options.convert)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
