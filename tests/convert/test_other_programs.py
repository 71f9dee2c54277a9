"""quarnel-convert on palettes written by other programs, compared colour by colour: the GIMP
palettes Debian ships (gimp-data), indexed PNG and GIF images PIL writes with palettes we choose,
and GIFs ImageMagick writes. Runs under Debian's /usr/bin/python3, where python3-pil imports.

Usage: test_other_programs.py --convert BUILD/quarnel-convert
"""
import argparse
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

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


class ImageMagickGifs(Scratch):
    def test_gif_from_imagemagick(self):
        if not shutil.which("convert"):
            self.skipTest("ImageMagick's convert is missing")
        chosen = chosen_palette(5, 7)
        ppm = self.path("image.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6 5 1 255\n" + bytes(v for c in chosen for v in c))
        subprocess.run(["convert", ppm, self.path("image.gif")], check=True)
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


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    options, rest = parser.parse_known_args()
    CONVERT = os.path.abspath(options.convert)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
