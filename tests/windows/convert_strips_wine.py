"""quarnel-convert.exe reading PNG strips under Wine, through the Windows Imaging Component, against
the Linux build of the same sources, which reads them with libpng: each kind of truecolour and grey
PNG (8 and 16 bits, with and without alpha, interlaced) gives the same colours, entry by entry,
as the Linux build and as the ones put in, with the same exit codes and messages; a header that
declares too many pixels and a file cut short are refused by both. Runs the build the Wine checks
chose (target.json), whose converter lies beside its viewer.

Usage: convert_strips_wine.py STATE_DIR LINUX_QUARNEL_CONVERT
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

import winelib

STATE = LINUX = None
# ImageMagick itself: whatever else may come first on PATH.
MAGICK = "/usr/bin/convert"
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # PNG colour type: samples per pixel


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, colour_type, depth, samples):
    """A PNG written here, row filter 0: no other program's choices in it. Its image data holds
    the rows that samples fill, which may be fewer than its header declares."""
    per_row = width * CHANNELS[colour_type]
    packing = ">%d%s" % (per_row, "H" if depth == 16 else "B")
    rows = b"".join(b"\0" + struct.pack(packing, *samples[y * per_row:(y + 1) * per_row])
                    for y in range(len(samples) // per_row))
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def pixel_samples(colour, alpha, colour_type, depth):
    """A pixel's samples; 16-bit ones are v x 257, so that any 16-to-8-bit rule gives v back."""
    r, g, b = colour
    values = {0: (r,), 2: (r, g, b), 4: (r, alpha), 6: (r, g, b, alpha)}[colour_type]
    return [v * 257 if depth == 16 else v for v in values]


def strip_file(colours, colour_type, depth, cell, seed):
    """The colours as a strip (one pixel each when cell is 1, else cell x cell squares in rows of
    16), with random alphas where the kind has alpha."""
    rng = random.Random(seed)
    alphas = [rng.randrange(1, 256) if colour_type in (4, 6) else 255 for _ in colours]
    columns = len(colours) if cell == 1 else min(16, len(colours))
    rows = -(-len(colours) // columns)
    assert rows * columns == len(colours)
    samples = []
    for y in range(rows * cell):
        for x in range(columns * cell):
            k = (y // cell) * columns + x // cell
            samples += pixel_samples(colours[k], alphas[k], colour_type, depth)
    return png(columns * cell, rows * cell, colour_type, depth, samples)


def colours(n, seed, grey=False):
    rng = random.Random(seed)
    if grey:
        return [(v, v, v) for v in (rng.randrange(256) for _ in range(n))]
    return [tuple(rng.randrange(256) for _ in range(3)) for _ in range(n)]


def read_hex(path):
    with open(path) as f:
        return [tuple(bytes.fromhex(line.strip())) for line in f if line.strip()]


def messages(stderr):
    return [line.rstrip("\r") for line in stderr.splitlines() if line.startswith("quarnel-convert:")]


def cases(folder):
    """(file name, expected colours or None when refused)."""
    made = []

    def add(name, data, expected):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        made.append((name, expected))

    seed = 0
    for colour_type, depth in ((2, 8), (6, 8), (2, 16), (6, 16), (0, 8), (0, 16), (4, 8), (4, 16)):
        for cell, n in ((1, 256), (8, 16), (32, 256)):
            seed += 1
            chosen = colours(n, seed, grey=colour_type in (0, 4))
            add("strip-%d-%d-%d.png" % (colour_type, depth, cell),
                strip_file(chosen, colour_type, depth, cell, seed), chosen)
    long_strip = colours(300, 1000)
    add("long.png", strip_file(long_strip, 2, 8, 1, 0), long_strip[:256])
    add("huge.png", png(100000, 100000, 2, 8, []), None)
    whole = strip_file(colours(256, 1001), 2, 8, 8, 0)
    add("cut.png", whole[:len(whole) // 2], None)
    # ImageMagick's own file: interlaced, with the gAMA and cHRM chunks it writes.
    chosen = colours(256, 1002)
    pam = os.path.join(folder, "source.ppm")
    with open(pam, "wb") as f:
        f.write(b"P6 256 1 255\n" + bytes(v for c in chosen for v in c))
    subprocess.run([MAGICK, pam, "-interlace", "PNG", "png24:" + os.path.join(folder, "im.png")],
                   check=True, timeout=60)
    os.remove(pam)
    made.append(("im.png", chosen))
    return made


class StripsUnderWine(unittest.TestCase):
    def test_same_colours_codes_and_messages_as_the_linux_build(self):
        target = winelib.Target.load(os.path.join(STATE, winelib.TARGET_FILE))
        exe = os.path.join(os.path.dirname(target.exe), "quarnel-convert.exe")
        self.assertTrue(os.path.isfile(exe), exe)
        prefix = os.path.join(STATE, "prefix")
        with tempfile.TemporaryDirectory() as tmp:
            folders = {"linux": os.path.join(tmp, "linux"), "wine": os.path.join(tmp, "wine")}
            for folder in folders.values():
                os.mkdir(folder)
            made = cases(folders["linux"])
            for source, _ in made:
                shutil.copy(os.path.join(folders["linux"], source), folders["wine"])
            for source, expected in made:
                with self.subTest(source=source):
                    self.compare(target, exe, prefix, folders, source, expected)
        winelib.wait_for_wineserver(prefix)

    def compare(self, target, exe, prefix, folders, source, expected):
        output = "out.hex"
        outputs = {k: os.path.join(v, output) for k, v in folders.items()}
        for path in outputs.values():
            if os.path.exists(path):
                os.remove(path)
        linux = subprocess.run([LINUX, source, output], cwd=folders["linux"],
                               capture_output=True, text=True, timeout=60)
        # Relative names: Wine maps the working folder to a drive. Nothing on standard input.
        wine = subprocess.run([target.loader, exe, source, output], cwd=folders["wine"],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              env=winelib.wine_env(prefix), timeout=120)
        self.assertEqual(wine.returncode, linux.returncode, wine.stderr)
        if expected is None:
            self.assertEqual(linux.returncode, 3, linux.stderr)
            for run in (linux, wine):
                self.assertIn("not a good strip palette: ", run.stderr)
            if source == "huge.png":
                self.assertEqual(messages(wine.stderr), messages(linux.stderr))
            for path in outputs.values():
                self.assertFalse(os.path.exists(path), path)
            return
        self.assertIn(linux.returncode, (0, 1), linux.stderr)
        self.assertEqual(messages(wine.stderr), messages(linux.stderr))
        with open(outputs["linux"], "rb") as a, open(outputs["wine"], "rb") as b:
            self.assertEqual(b.read(), a.read())
        got = read_hex(outputs["wine"])
        self.assertEqual(len(got), len(expected))
        for i, (ours, put_in) in enumerate(zip(got, expected)):
            self.assertEqual(ours, put_in, "colour %d" % i)


if __name__ == "__main__":
    STATE, LINUX = (os.path.abspath(a) for a in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
