"""The same program built with em++ and run under node (the recording device in wasm) against the
native quarnel-record: the picture at chosen times, pixel for pixel.

Usage: test_node_exact.py QUARNEL_NODE_RECORD_JS QUARNEL_RECORD SAMPLES_DIR
"""
import os
import random
import subprocess
import sys
import tempfile
import unittest

from weblib import decode_png
from e2elib import parse_ppm

NODE_JS = RECORD = SAMPLES = None


class WasmAgainstNative(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="quarnel-node-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.tmp])

    def native(self, palette, ms, brighter, slower):
        out = os.path.join(self.tmp, "native.png")
        run = subprocess.run([RECORD, palette, out, "--seconds", f"{ms / 1000:.3f}",
                              "--brighter", str(brighter), "--slower", str(slower)],
                             stderr=subprocess.PIPE, timeout=120)
        self.assertIn(run.returncode, (0, 1), run.stderr.decode())
        with open(out, "rb") as f:
            return decode_png(f.read()), run.stderr

    def wasm(self, palette, ms, brighter, slower):
        out = os.path.join(self.tmp, "wasm.ppm")
        # Debian's node fetches the .wasm with its own fetch, which cannot read files.
        run = subprocess.run(["node", "--no-experimental-fetch", NODE_JS, palette, out, str(ms),
                              str(brighter), str(slower)], stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        with open(out, "rb") as f:
            return parse_ppm(f.read()), run.stderr

    def test_same_pictures(self):
        rng = random.Random(11)
        odd = os.path.join(self.tmp, "odd.pal")
        with open(odd, "wb") as f:  # components above 63, and a short file
            f.write(bytes(rng.randrange(256) for _ in range(600)))
        cases = [
            (os.path.join(SAMPLES, "rainbow.pal"), 0, 0, 0),
            (os.path.join(SAMPLES, "rainbow.pal"), 1000, 0, 0),
            (os.path.join(SAMPLES, "sunset.pal"), 730, 5, 2),
            (odd, 1499, 40, 9),
            (os.path.join(self.tmp, "missing.pal"), 250, 0, 0),
        ]
        for palette, ms, brighter, slower in cases:
            with self.subTest(palette=os.path.basename(palette), ms=ms, brighter=brighter,
                              slower=slower):
                native, native_err = self.native(palette, ms, brighter, slower)
                wasm, wasm_err = self.wasm(palette, ms, brighter, slower)
                self.assertEqual((wasm.width, wasm.height), (native.width, native.height))
                colours = {native.rgb[i:i + 3] for i in range(0, len(native.rgb), 3 * 97)}
                self.assertGreater(len(colours), 20 if "missing" not in palette else 2)
                if wasm.rgb != native.rgb:
                    diff = next(i for i in range(len(wasm.rgb)) if wasm.rgb[i] != native.rgb[i])
                    self.fail(f"pixel {diff // 3} differs: wasm {wasm.rgb[diff // 3 * 3:][:3]}, "
                              f"native {native.rgb[diff // 3 * 3:][:3]}")
                # The same warnings, on standard error both.
                self.assertEqual(b"Warning" in wasm_err, b"Warning" in native_err)


if __name__ == "__main__":
    NODE_JS, RECORD, SAMPLES = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
