"""The viewer in headless Chromium: the picture exactly as the model says at two window sizes,
the animation, the keys and the bar's buttons, files chosen, dropped and fetched, the warnings,
the end, and a hidden page.

Usage: test_page.py SITE_DIR [unittest arguments]
"""
import contextlib
import os
import random
import struct
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from weblib import W1, W2, Browser, Geometry, Site, encode_png, site_and_browser, wait_until
from e2elib import Xvfb
from picture_model import (IDENTITY, animated_problems, block_colours, brightness_table,
                           exponent_after, fixed_colours, picture_mismatches, speed_problems)

SITE = None
# How long a draw rate is measured where the speed keys are checked.
RATE_SECONDS = 2.0
# The native quarnel-convert, where the build has one: the page must give the viewer what it does.
CONVERT = os.environ.get("QUARNEL_CONVERT") or None
# formats::input_limit: no more of a file counts, a longer one is refused (formats/decision.h).
INPUT_LIMIT = 4 << 20

# Keys as a keyboard sends them: (code, key, platform key code).
KEYS = {
    "+": ("NumpadAdd", "+", 107),
    "-": ("NumpadSubtract", "-", 109),
    "PageUp": ("PageUp", "PageUp", 33),
    "PageDown": ("PageDown", "PageDown", 34),
    # The keypad without NumLock.
    "KP9": ("Numpad9", "PageUp", 33),
    "KP3": ("Numpad3", "PageDown", 34),
    "Escape": ("Escape", "Escape", 27),
}
BUTTONS = {"+": "Brighter", "-": "Darker", "PageUp": "Faster", "PageDown": "Slower"}


def random_palette(seed):
    """768 bytes, some components above 63 (such an entry shows black)."""
    rng = random.Random(seed)
    data = bytearray(rng.randrange(64) for _ in range(768))
    for i in rng.sample(range(256), 12):
        data[3 * i + rng.randrange(3)] = rng.randrange(64, 256)
    return bytes(data)


class PageCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._context = site_and_browser(SITE)
        cls.site, cls.browser = cls._context.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls._context.__exit__(None, None, None)

    def open(self, query, size=(1024, 808)):
        self.browser.open(self.site.url + "index.html" + query, *size)

    def wait_running(self):
        """Waits for the first whole picture of a run."""
        ok = wait_until(lambda: self.browser.stats()["firstPicture"] is not None, 20)
        self.assertTrue(ok, f"no picture: {self.browser.stats()}")

    def colours(self):
        image, geometry = self.browser.area_image()
        return block_colours(image, geometry)

    def assert_picture(self, palette, table=IDENTITY, timeout=10):
        """Every pixel of the fixed blocks exact, black around the picture, and the animated
        entries a valid state: waits until the screen shows that."""
        last = []

        def matches():
            image, geometry = self.browser.area_image()
            bad = picture_mismatches(image, fixed_colours(palette, table), geometry)
            problems, _, _ = animated_problems(block_colours(image, geometry), table)
            last[:] = bad + problems
            return not last

        self.assertTrue(wait_until(matches, timeout), "\n".join(last))

    def animation_state(self, table=IDENTITY):
        problems, phases, level = animated_problems(self.colours(), table)
        return None if problems else (tuple(sorted(phases.items())), level)

    def press(self, name, how="keys"):
        if how == "keys":
            self.browser.key(*KEYS[name])
        else:
            self.browser.click(f"#bar button[title^='{BUTTONS[name]}']")

    def draw_rate(self, seconds=1.5):
        """Canvas updates per second of the page's own time."""
        start = self.browser.js("return [quarnelStats.draws, performance.now()]")
        time.sleep(seconds)
        end = self.browser.js("return [quarnelStats.draws, performance.now()]")
        return (end[0] - start[0]) * 1000.0 / (end[1] - start[1])

    def dismiss_box(self, key):
        code, name, vk, text = {"Enter": ("Enter", "Enter", 13, "\r"),
                                "Space": ("Space", " ", 32, "")}[key]
        self.browser.key(code, name, vk, text=text)
        self.assertTrue(wait_until(lambda: self.browser.box() is None, 5), "the box stays")


class PictureTests(PageCase):
    def test_every_block_exact_at_two_sizes(self):
        palette = random_palette(17)
        self.site.add("random.pal", palette)
        # A wide window (bars left and right, scale 1.6) and a tall one (bars above and below,
        # scale 1.5); the page's bar takes 40 pixels below the picture's area. Both scales put
        # every block edge on a whole pixel, where any nearest neighbour agrees with the model.
        for width, height in ((1400, 808), (960, 940)):
            with self.subTest(size=(width, height)):
                self.open("?palette=files/random.pal", (width, height))
                self.wait_running()
                x, y, w, h = self.browser.rect("area")
                self.assertEqual((x, y, w), (0, 0, width))
                self.assertEqual(self.browser.rect("bar"), (0, h, width, height - h))
                g = Geometry(w, h)
                self.assertEqual(self.browser.rect("picture"), (g.x0, g.y0, g.w, g.h))
                self.assert_picture(palette)

    def test_full_screen_button_hides_the_bar(self):
        palette = random_palette(21)
        self.site.add("full.pal", palette)
        # Full screen takes the whole viewport; at 1024 x 768 every block edge is a whole pixel
        # (elsewhere the browser's nearest neighbour, which samples pixel middles, may put an
        # edge one pixel from where the model's rounding puts it).
        self.open("?palette=files/full.pal", (1024, 768))
        self.wait_running()
        self.browser.click("#full")
        self.assertTrue(wait_until(
            lambda: self.browser.js("return document.fullscreenElement !== null"), 10),
            "no full screen")
        try:
            self.assertTrue(wait_until(
                lambda: self.browser.js("return getComputedStyle(document.getElementById('bar'))"
                                        ".display") == "none", 5), "the bar stays")
            width, height = self.browser.js("return [innerWidth, innerHeight]")
            self.assertTrue(wait_until(
                lambda: self.browser.rect("area") == (0, 0, width, height), 5))
            g = Geometry(width, height)
            self.assertTrue(wait_until(
                lambda: self.browser.rect("picture") == (g.x0, g.y0, g.w, g.h), 5))
            self.assert_picture(palette)
        finally:
            self.browser.js("document.exitFullscreen()")

    def test_animation_moves(self):
        self.open("?palette=samples/rainbow.pal")
        self.wait_running()
        seen = set()
        wait_until(lambda: seen.add(self.animation_state()) or len(seen - {None}) >= 4, 10)
        self.assertGreaterEqual(len(seen - {None}), 4, f"states seen: {seen}")


class KeyTests(PageCase):
    def test_brightness_by_keys_and_buttons(self):
        palette = random_palette(5)
        self.site.add("keys.pal", palette)
        cases = [
            ("keys", ["+"] * 6),
            ("buttons", ["+"] * 6),
            ("keys", ["+"] * 9 + ["-"] * 4),
            ("buttons", ["+"] * 3 + ["-"] * 5),  # down to 1.0 and held there
        ]
        for how, presses in cases:
            with self.subTest(how=how, presses=presses):
                self.open("?palette=files/keys.pal")
                self.wait_running()
                for name in presses:
                    self.press(name, how)
                table = brightness_table(exponent_after(presses))
                self.assert_picture(palette, table)

    def test_speed_by_keys_and_buttons(self):
        # Four steps slower make every period five times as long, four faster bring it back;
        # the canvas is updated when a timer fires, so its rate follows.
        cases = [("keys", "PageDown", "PageUp"), ("keys", "KP3", "KP9"),
                 ("buttons", "PageDown", "PageUp")]
        for how, slower, faster in cases:
            with self.subTest(how=how, keys=(slower, faster)):
                self.open("?palette=samples/sunset.pal")
                self.wait_running()
                normal = self.draw_rate(RATE_SECONDS)
                for _ in range(4):
                    self.press(slower, how)
                slow = self.draw_rate(RATE_SECONDS)
                for _ in range(4):
                    self.press(faster, how)
                again = self.draw_rate(RATE_SECONDS)
                self.assertEqual(speed_problems(normal, slow, again, RATE_SECONDS), [])


class FileTests(PageCase):
    def test_chosen_and_dropped_files_shown_exactly(self):
        first, second = random_palette(1), random_palette(2)
        paths = [self.site.add("first.pal", first), self.site.add("second.pal", second)]
        for how in ("choose", "drop"):
            with self.subTest(how=how):
                self.open("")
                self.assertTrue(wait_until(
                    lambda: self.browser.js("return !document.getElementById('panel').hidden"),
                    10), "no start panel")
                self.assertEqual(self.browser.stats()["runs"], 0)
                getattr(self.browser, how)(paths[0])
                self.wait_running()
                self.assert_picture(first)
                # Another file while one is shown: the running program ends, the new one starts.
                getattr(self.browser, how)(paths[1])
                self.assertTrue(wait_until(lambda: self.browser.stats()["runs"] == 2, 10))
                self.assert_picture(second)

    def test_long_file_and_odd_name(self):
        # Only the first 768 bytes count; a name that is not a plain file name stays harmless.
        palette = random_palette(3)
        path = self.site.add("..%2F a b$.pal", palette + bytes(range(256)) * 40)
        self.open("")
        self.browser.choose(path)
        self.wait_running()
        self.assert_picture(palette)


def six_bit(colours):
    """The viewer's file for 8-bit colours: each component the nearest of the values the viewer
    shows (v x 4), halves up; black after the last colour."""
    data = bytearray(768)
    for i, colour in enumerate(colours):
        data[3 * i:3 * i + 3] = bytes(min(63, (c + 2) // 4) for c in colour)
    return bytes(data)


def gimp_palette(colours):
    lines = ["GIMP Palette", "Name: test", "Columns: 16", "#"]
    lines += [f"{r:3d} {g:3d} {b:3d}\tcolour {i}" for i, (r, g, b) in enumerate(colours)]
    return ("\n".join(lines) + "\n").encode()


def jasc_palette(colours, count=None):
    lines = ["JASC-PAL", "0100", str(len(colours) if count is None else count)]
    lines += [f"{r} {g} {b}" for r, g, b in colours]
    return ("\r\n".join(lines) + "\r\n").encode()


class ConvertTests(PageCase):
    def test_other_formats_converted_and_shown_exactly(self):
        rng = random.Random(31)
        full = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(256)]
        # Every component that ends in 2 after a multiple of 4 is a half: it goes up.
        full[:4] = [(2, 6, 254), (255, 253, 1), (130, 131, 129), (0, 3, 250)]
        few = full[:40]
        raw = bytes(rng.randrange(256) for _ in range(768))  # the viewer's own 768 bytes
        cases = [
            ("full.gpl", gimp_palette(full), six_bit(full), "converted from gpl"),
            ("few.pal", jasc_palette(few), six_bit(few), "converted from jasc"),
            ("table.pal", raw, raw, "a component above 63"),
        ]
        for name, data, shown, said in cases:
            with self.subTest(file=name):
                path = self.site.add(name, data)
                self.open("")
                self.browser.drop(path)
                self.wait_running()
                self.assert_picture(shown)
                note = self.browser.js("return document.getElementById('note').textContent")
                self.assertIn(said, note)

    def test_broken_file_of_another_format_is_refused_with_its_reason(self):
        path = self.site.add("broken.pal", jasc_palette([(1, 2, 3)] * 3, count=300))
        self.open("")
        self.browser.choose(path)
        self.assertTrue(wait_until(lambda: self.browser.stats()["ended"] is not None, 10))
        ended = self.browser.stats()["ended"]
        self.assertTrue(ended.startswith("broken.pal: not a good jasc palette: "), ended)
        self.assertIsNone(self.browser.stats()["firstPicture"])
        self.assertFalse(self.browser.js("return document.getElementById('panel').hidden"))


def tool_output(path):
    """The viewer's 6-bit file quarnel-convert makes of PATH (None without the tool)."""
    if not CONVERT:
        return None
    out = path + ".tool.pal"
    done = subprocess.run([CONVERT, path, out], capture_output=True, timeout=60)
    assert done.returncode in (0, 1), done.stderr
    with open(out, "rb") as f:
        return f.read()


def tool_refusal(path):
    """quarnel-convert's reason for refusing PATH, after its "cannot read 'PATH': "."""
    done = subprocess.run([CONVERT, path, path + ".tool.pal"], capture_output=True, timeout=60,
                          text=True)
    assert done.returncode == 3, done.stderr
    line = done.stderr.strip().splitlines()[-1]
    prefix = f"quarnel-convert: cannot read '{path}': "
    assert line.startswith(prefix), line
    return line[len(prefix):]


def strip_rows(colours, cell=1, channels=3):
    """A strip image's rows: each colour an N x N cell, 16 cells a row (one row for cell 1)."""
    per_row = len(colours) if cell == 1 else 16
    rows = []
    for start in range(0, len(colours), per_row):
        line = b"".join(bytes(c) + (b"\xff" if channels == 4 else b"")
                        for c in colours[start:start + per_row] for _ in range(cell))
        rows += [line] * cell
    return rows


class DecisionTests(PageCase):
    """What the viewer is given for a file comes from the formats library's one decision, from
    the file's name and all its bytes, as quarnel-convert decides."""

    def test_out_of_memory_in_the_decision_is_a_message(self):
        # The decision's own module with its heap filled to the last byte it can have: reading a
        # GIMP palette then fails to allocate, and the glue answers with its message (-2), where
        # an uncaught bad_alloc would abort the instance.
        self.open("")
        self.browser.driver.set_script_timeout(120)
        answer = self.browser.driver.execute_async_script("""
            const done = arguments[0];
            (async () => {
              const bytes = await fetch("quarnel-decide.wasm").then((r) => r.arrayBuffer());
              const m = await createQuarnelDecision({
                instantiateWasm(imports, receive) {
                  WebAssembly.instantiate(bytes, imports).then(
                    (r) => receive(r.instance, r.module));
                  return {};
                },
                onAbort: () => {},
              });
              const text = new TextEncoder().encode(
                "GIMP Palette\\nName: full\\n" + "1 2 3 one\\n".repeat(200));
              const name = new TextEncoder().encode("full.gpl\\0");
              const at = m._malloc(text.length), nameAt = m._malloc(name.length);
              m.HEAPU8.set(text, at);
              m.HEAPU8.set(name, nameAt);
              const fine = m._quarnel_convert(nameAt, at, text.length, 0);
              let filled = 0;
              for (let size = 1 << 26; size >= 8; size >>= 1)
                while (m._malloc(size)) filled += size;
              const full = m._quarnel_convert(nameAt, at, text.length, 0);
              return [fine, full, m.UTF8ToString(m._quarnel_conversion_note()), filled];
            })().then(done, (e) => done("threw: " + e));""")
        self.assertIsInstance(answer, list, answer)
        fine, full, note, filled = answer
        self.assertEqual(fine, 1)  # converted, with the heap free
        self.assertGreater(filled, 1 << 30)
        self.assertEqual((full, note), (-2, "there is not enough memory to read this file"))

    def choose(self, name, data):
        path = self.site.add(name, data)
        self.open("")
        self.assertTrue(wait_until(
            lambda: self.browser.js("return !document.getElementById('panel').hidden"), 10))
        self.browser.choose(path)
        return path

    def note(self):
        return self.browser.js("return document.getElementById('note').textContent")

    def assert_shown(self, name, data, shown, said, compare_tool=True):
        path = self.choose(name, data)
        self.wait_running()
        self.assert_picture(shown)
        self.assertIsNone(self.browser.stats()["ended"])
        note = self.note()
        self.assertTrue(note.startswith(name), note)
        if said is None:
            self.assertEqual(note, name)
        else:
            self.assertIn(said, note)
        if compare_tool and CONVERT:
            self.assertEqual(tool_output(path)[:768], shown[:768].ljust(768, b"\0"))

    def assert_refused(self, name, data, said):
        self.choose(name, data)
        self.assertTrue(wait_until(lambda: self.browser.stats()["ended"] is not None, 20))
        self.assertEqual(self.browser.stats()["ended"], said)
        self.assertEqual(self.browser.js("return document.getElementById('state').textContent"),
                         said)
        self.assertEqual(self.browser.stats()["runs"], 0)

    def test_name_and_content_decide(self):
        rng = random.Random(41)
        dark = bytes(rng.randrange(64) for _ in range(768))
        bright = random_palette(43)
        dark_colours = [tuple(dark[i:i + 3]) for i in range(0, 768, 3)]
        bright_colours = [tuple(bright[i:i + 3]) for i in range(0, 768, 3)]
        lines = b"".join(b"%06x\n" % (i * 97 % 0x1000000) for i in range(150000))
        line_colours = [((i * 97) >> 16 & 255, (i * 97) >> 8 & 255, i * 97 & 255)
                        for i in range(256)]
        few = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(20)]
        cases = [
            # A 768-byte table: .act is Adobe's 8-bit table, .pal the viewer's own file.
            ("dark.act", dark, six_bit(dark_colours), "converted from act"),
            ("dark.pal", dark, dark, None),
            ("bright.act", bright, six_bit(bright_colours), "converted from act"),
            ("bright.pal", bright, bright, "a component above 63"),
            # The blank lines: the hex reader gives up on line 1, nothing runs out.
            ("blank.txt", b"\n" * 300000, b"\n" * 768,
             "not a palette format this tool knows: the viewer reads the file's first 768 "
             "bytes as they are"),
            ("empty.pal", b"", b"", "the file is empty"),
            # Over a megabyte, read whole: every line counted.
            ("lines.hex", lines, six_bit(line_colours), "the input holds 150000 colours"),
            # As a DOS editor leaves it.
            ("dos.pal", jasc_palette(few) + b"\x1a", six_bit(few), "converted from jasc"),
        ]
        for name, data, shown, said in cases:
            with self.subTest(file=name):
                # Where no format fits, the tool's conversion refuses (only --view, which needs a
                # viewer, gives such a file as it is): nothing to compare with.
                self.assert_shown(name, data, shown, said,
                                  compare_tool=name not in ("blank.txt", "empty.pal"))

    def test_input_limit(self):
        # Up to the limit a file is read whole (here: no format fits, so its first bytes are
        # shown); one byte more and it is refused with the tool's words, never read cut.
        self.assert_shown("limit.bin", b"\x07" * INPUT_LIMIT, b"\x07" * 768,
                          "not a palette format this tool knows", compare_tool=False)
        for name, data in (("over.bin", b"\x07" * (INPUT_LIMIT + 1)),
                           ("over.hex", b"102030\n" * (INPUT_LIMIT // 7 + 1))):
            with self.subTest(file=name):
                self.assert_refused(name, data, f"{name} is larger than a palette file can be "
                                                "(more than 4 MB)")
        # An indexed PNG's table comes before its image data: a larger file still gives it,
        # as in the tool.
        colours = [(i, 255 - i, i * 7 % 256) for i in range(256)]
        plte = b"".join(bytes(c) for c in colours)
        big = encode_png(1, 1, [b"\0"], colour=3, extra=[(b"PLTE", plte),
                                                         (b"IDAT", bytes(INPUT_LIMIT + 100))])
        self.assert_shown("big.png", big, six_bit(colours), "converted from png")

    def test_png_strips_decoded_by_the_browser(self):
        rng = random.Random(47)
        colours = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(256)]
        greys = [(g, g, g) for g in range(0, 256, 4)]
        sixteen = b"".join(struct.pack(">HHH", *(v * 257 for v in c)) for c in colours[:100])
        column = [bytes([i % 256]) for i in range(100000)]
        cases = [
            ("strip.png", encode_png(256, 1, strip_rows(colours)), six_bit(colours),
             "converted from strip"),
            ("cells.png", encode_png(128, 128, strip_rows(colours[:256], 8, 4), colour=6),
             six_bit(colours), "converted from strip"),
            ("grey.png", encode_png(64, 1, [bytes(g for g, _, _ in greys)], colour=0),
             six_bit(greys), "converted from strip"),
            # A strong gamma in the file changes nothing: the file's numbers are the colours.
            ("gamma.png", encode_png(256, 1, strip_rows(colours),
                                     extra=[(b"gAMA", struct.pack(">I", 20000))]),
             six_bit(colours), "converted from strip"),
            # 16-bit samples v x 257 are v in 8 bits, however a decoder rounds.
            ("deep.png", encode_png(100, 1, [sixteen], depth=16), six_bit(colours[:100]),
             "converted from strip"),
            # A column of 100000 pixels: one colour each, the first 256 kept.
            ("column.png", encode_png(1, 100000, column, colour=0),
             six_bit([(g, g, g) for g in range(256)]), "holds 100000 colours"),
        ]
        for name, data, shown, said in cases:
            with self.subTest(file=name):
                self.assert_shown(name, data, shown, said)

    def test_bad_pngs_refused(self):
        rgb = encode_png(4, 1, [bytes(12)])
        huge = rgb[:16] + struct.pack(">II", 100000, 100000) + rgb[24:]
        # IHDR's CRC put right, so only the size is wrong.
        huge = huge[:29] + struct.pack(">I", zlib.crc32(huge[12:29]) & 0xFFFFFFFF) + huge[33:]
        broken = encode_png(4, 1, [bytes(12)])
        at = broken.index(b"IDAT") + 4
        broken = broken[:at] + b"\xff" * 8 + broken[at + 8:]
        for name, data, tool_reason, said in (
                ("huge.png", huge, True, "not a good strip palette: the PNG declares 100000 x "
                                         "100000 pixels"),
                ("broken.png", broken, False, "not a good strip palette: the PNG cannot be "
                                              "decoded: ")):
            with self.subTest(file=name):
                path = self.choose(name, data)
                self.assertTrue(wait_until(lambda: self.browser.stats()["ended"], 20))
                ended = self.browser.stats()["ended"]
                self.assertTrue(ended.startswith(f"{name}: {said}"), ended)
                self.assertEqual(self.browser.stats()["runs"], 0)
                if tool_reason and CONVERT:
                    self.assertEqual(ended, f"{name}: {tool_refusal(path)}")


class OfflineTests(PageCase):
    def test_files_open_once_the_page_is_loaded_without_the_server(self):
        palette = random_palette(4)
        local = tempfile.mkdtemp(prefix="quarnel-offline-")
        self.addCleanup(shutil.rmtree, local, ignore_errors=True)
        path = os.path.join(local, "offline.pal")
        with open(path, "wb") as f:
            f.write(palette)
        self.open("")
        self.assertTrue(wait_until(
            lambda: self.browser.js("return !document.getElementById('panel').hidden"), 10))
        # The page has fetched the program; the site goes away, server and files.
        time.sleep(0.5)
        self.site.close()
        for run in (1, 2):
            self.browser.choose(path)
            self.assertTrue(wait_until(lambda: self.browser.stats()["runs"] == run, 10))
            self.assert_picture(palette)


class WarningTests(PageCase):
    def test_warnings_then_the_animated_entries(self):
        cases = [
            ("?palette=samples/missing.pal", W2, "Enter"),
            ("?palette=files/missing.pal", W2, "Space"),
            # Another site's address is never fetched: the program finds no file.
            ("?palette=http://192.0.2.1/x.pal", W2, "Enter"),
            ("?palette=", W1, "Space"),
        ]
        for query, text, key in cases:
            with self.subTest(query=query):
                self.open(query)
                self.assertTrue(wait_until(lambda: self.browser.box() is not None, 10),
                                "no box")
                self.assertEqual(self.browser.box(), ["Tintrel", text])
                # Nothing is drawn while the box is up: the program waits for it.
                self.assertIsNone(self.browser.stats()["firstPicture"])
                self.dismiss_box(key)
                self.wait_running()
                self.assert_picture(b"")


class EndTests(PageCase):
    def test_escape_shows_exit_code_0_then_another_run(self):
        palette = random_palette(9)
        path = self.site.add("again.pal", palette)
        self.open("?palette=samples/grey.pal")
        self.wait_running()
        self.press("Escape")
        self.assertTrue(wait_until(lambda: self.browser.stats()["ended"] is not None, 10))
        self.assertEqual(self.browser.stats()["ended"], "exit code 0")
        self.assertEqual(self.browser.js("return document.getElementById('state').textContent"),
                         "exit code 0")
        self.assertTrue(self.browser.js("return document.getElementById('picture').hidden"))
        self.browser.choose(path)
        self.assertTrue(wait_until(lambda: self.browser.stats()["runs"] == 2, 10))
        self.assert_picture(palette)
        self.press("Escape")
        self.assertTrue(wait_until(lambda: self.browser.stats()["ended"] == "exit code 0", 10))


class ActivationTests(PageCase):
    def test_hidden_page_stops_and_resumes(self):
        self.open("?palette=samples/rainbow.pal")
        self.wait_running()
        self.assertGreater(self.draw_rate(1.0), 10)
        # A minimised window: hidden and without the focus.
        self.browser.driver.minimize_window()
        try:
            self.assertTrue(wait_until(
                lambda: self.browser.js("return document.visibilityState") == "hidden", 5))
            time.sleep(0.3)  # the program takes the deactivation at its next turn
            before = self.browser.stats()["draws"]
            time.sleep(1.5)
            self.assertEqual(self.browser.stats()["draws"], before, "animated while hidden")
        finally:
            self.browser.driver.maximize_window()
        self.assertTrue(wait_until(lambda: self.browser.js("return document.hasFocus()"), 5))
        self.assertGreater(self.draw_rate(1.0), 10, "no animation after the page came back")
        state = self.animation_state()
        self.assertTrue(wait_until(lambda: self.animation_state() not in (None, state), 5))


class FocusTests(PageCase):
    """Chromium in a window under Xvfb and openbox, where another window can take the focus."""

    @classmethod
    def setUpClass(cls):
        cls._x = contextlib.ExitStack()
        server = cls._x.enter_context(Xvfb(1280, 1024))
        cls.display = server.display
        cls.env = dict(server.env(), DISPLAY=server.display)
        wm = subprocess.Popen(["openbox"], env=cls.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        cls._x.callback(lambda: (wm.terminate(), wm.wait()))
        cls.site = Site(SITE)
        cls._x.callback(cls.site.close)
        cls.browser = Browser(display=server.display)
        cls._x.callback(cls.browser.close)

    @classmethod
    def tearDownClass(cls):
        cls._x.close()

    def activate(self, name):
        subprocess.run(["xdotool", "search", "--name", name, "windowactivate", "--sync"],
                       env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=20)

    def test_unfocused_page_stops_and_resumes(self):
        self.browser.driver.get(self.site.url + "index.html?palette=samples/rainbow.pal")
        self.wait_running()
        self.assertGreater(self.draw_rate(1.0), 10)
        other = subprocess.Popen(["xmessage", "-name", "elsewhere", "-geometry", "+0+0",
                                  "elsewhere"], env=self.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (other.terminate(), other.wait()))
        self.assertTrue(wait_until(lambda: self.activate("elsewhere") or
                                   not self.browser.js("return document.hasFocus()"), 20),
                        "the other window did not take the focus")
        self.assertEqual(self.browser.js("return document.visibilityState"), "visible")
        time.sleep(0.3)  # the program takes the deactivation at its next turn
        before = self.browser.stats()["draws"]
        time.sleep(1.5)
        self.assertEqual(self.browser.stats()["draws"], before, "animated without the focus")
        self.assertTrue(wait_until(lambda: self.activate("Quarnel") or
                                   self.browser.js("return document.hasFocus()"), 20))
        self.assertGreater(self.draw_rate(1.0), 10, "no animation after the focus came back")


if __name__ == "__main__":
    SITE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
