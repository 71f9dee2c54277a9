"""Save as and Copy link in headless Chromium: the palette on screen downloaded in every format
quarnel-convert writes, with the tool's bytes and its notes for the same 6-bit file; links that
open the same palette in another page, a broken link's warning and then the animation, and a
fragment that never reaches the server.

Usage: test_share.py SITE_DIR QUARNEL_CONVERT [unittest arguments]
"""
import base64
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import test_page
from test_page import PageCase, gimp_palette, random_palette, six_bit
from weblib import W2, Browser, Site, wait_until

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

CONVERT = None
TOOL_PREFIX = "quarnel-convert: "

# Collects what would otherwise only reach the console: a script error or a promise nobody caught.
CATCH_ERRORS = """
window.quarnelErrors = [];
addEventListener("error", (e) => quarnelErrors.push(String(e.message)));
addEventListener("unhandledrejection", (e) => quarnelErrors.push(String(e.reason)));
"""


def tool_writable_formats():
    """The formats quarnel-convert writes, as its usage lists them (the read-only ones follow
    a ';')."""
    usage = subprocess.run([CONVERT, "--help"], capture_output=True, text=True, check=True).stdout
    line = next(l for l in usage.splitlines() if l.startswith("formats:"))
    return line[len("formats:"):].split(";")[0].split()


def tool_convert(source, out_dir, args):
    """quarnel-convert SOURCE OUT ARGS: (bytes, notes, status)."""
    out = os.path.join(out_dir, "out.bin")
    if os.path.exists(out):
        os.remove(out)
    run = subprocess.run([CONVERT, source, out] + args, capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise AssertionError(f"quarnel-convert {args}: {run.returncode} {run.stderr}")
    notes = [line[len(TOOL_PREFIX):] for line in run.stderr.splitlines()]
    with open(out, "rb") as f:
        return f.read(), notes, run.returncode


def palette6(seed):
    """768 bytes of 6-bit components: the viewer's file whatever its name."""
    rng = random.Random(seed)
    return bytes(rng.randrange(64) for _ in range(768))


def odd_file():
    """500 bytes in no format (no signature, no text, not a table's size) with entries whose
    components go above 63."""
    rng = random.Random(79)
    data = bytearray(rng.randrange(1, 64) for _ in range(500))
    for i in (0, 5, 77, 120, 166):
        data[3 * i + 1 + i % 2] = 64 + rng.randrange(192)
    return bytes(data)


def link_fragment(table, name=None):
    text = base64.urlsafe_b64encode(table).decode().rstrip("=")
    return f"#palette={text}" + (f"&name={name}" if name else "")


class ShareCase(PageCase):
    """A page whose downloads land in a folder of the test's own, with errors collected."""

    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.mkdtemp(prefix="quarnel-downloads-")
        cls.scratch = tempfile.mkdtemp(prefix="quarnel-share-")
        cls.site = Site(test_page.SITE)
        try:
            cls.browser = Browser(downloads=cls.downloads)
        except BaseException:
            cls.site.close()
            raise
        cls.browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                           {"source": CATCH_ERRORS})

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.site.close()
        shutil.rmtree(cls.downloads, ignore_errors=True)
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def tearDown(self):
        errors = self.browser.js("return window.quarnelErrors || []")
        self.assertEqual(errors, [], "script errors in the page")

    def text(self, element_id):
        return self.browser.js("return document.getElementById(arguments[0]).textContent",
                               element_id)

    def disabled(self, element_id):
        return self.browser.js("return document.getElementById(arguments[0]).disabled",
                               element_id)

    def open_file(self, name, data):
        """Starts from the page without a palette and opens the file through the chooser."""
        path = self.site.add(name, data)
        self.browser.open("about:blank")
        self.open("")
        self.browser.choose(path)
        self.wait_running()

    def save(self, fmt, depth):
        """Save as FORMAT with DEPTH: (file name, bytes, notes the dialog showed)."""
        self.browser.click("#save-as")
        self.assertTrue(wait_until(lambda: self.browser.js(
            "return document.getElementById('save').open"), 5), "no Save as dialog")
        driver = self.browser.driver
        Select(driver.find_element(By.ID, "save-format")).select_by_value(fmt)
        if fmt != "vga":
            Select(driver.find_element(By.ID, "save-depth")).select_by_value(depth)
        notes = self.browser.js("return [...document.querySelectorAll('#save-notes li')]"
                                ".map((li) => li.textContent)")
        expected_name = self.text("save-file")
        self.browser.click("#save-ok")
        done = os.path.join(self.downloads, expected_name)

        def arrived():
            names = os.listdir(self.downloads)
            return os.path.exists(done) and not any(n.endswith(".crdownload") for n in names)

        self.assertTrue(wait_until(arrived, 10),
                        f"no download {expected_name}: {os.listdir(self.downloads)}")
        with open(done, "rb") as f:
            data = f.read()
        self.assertEqual(os.listdir(self.downloads), [expected_name], "another download")
        os.remove(done)
        self.assertFalse(self.browser.js("return document.getElementById('save').open"))
        return expected_name, data, notes


class SaveTests(ShareCase):
    def test_every_format_and_depth_gives_the_tools_bytes_and_notes(self):
        formats = tool_writable_formats()
        rng = random.Random(41)
        colours = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(256)]
        colours[:3] = [(2, 6, 254), (255, 253, 1), (130, 131, 129)]  # halves go up
        # Two 8-bit colours that become one in 6 bits: the page converts them before the viewer
        # shows them, and the tool's first step says so.
        colours[10:12] = [(100, 100, 100), (101, 100, 99)]
        mine = bytes(rng.randrange(64) for _ in range(768))
        short = bytes(rng.randrange(64) for _ in range(301))
        cases = [
            # (file the user opens, its bytes, the 6-bit file the viewer gets, a note expected)
            ("mine.pal", mine, mine, False),
            ("Bears.gpl", gimp_palette(colours), None, False),
            # No format fits: the viewer reads it as it is, black after its 301 bytes.
            ("short.bin", short, short + bytes(768 - 301), False),
            # The same, with components above 63: entries the viewer shows black, which an 8-bit
            # format writes black and the viewer's file keeps; both say so.
            ("odd.bin", odd_file(), odd_file() + bytes(768 - len(odd_file())), True),
        ]
        saw_notes = False
        for name, data, table, noted in cases:
            with self.subTest(file=name):
                self.open_file(name, data)
                if name.endswith(".bin"):
                    # No format fits, as the tool says too.
                    run = subprocess.run([CONVERT, self.site.add(name, data), os.devnull,
                                          "--to", "vga"], capture_output=True, text=True)
                    self.assertIn("not a palette format", run.stderr)
                offered = self.browser.js(
                    "return [...document.querySelectorAll('#save-format option')]"
                    ".map((o) => o.value)")
                self.assertEqual(sorted(offered), sorted(formats))
                base = os.path.splitext(name)[0]
                case_dir = os.path.join(self.scratch, base)
                os.makedirs(case_dir, exist_ok=True)
                if table is None:
                    # The tool's own conversion is what the viewer was given, with its notes.
                    table, notes, _ = tool_convert(self.site.add(name, data), case_dir,
                                                   ["--to", "vga"])
                    self.assertEqual(table, six_bit(colours))
                    self.assertTrue(notes)
                    for line in notes:
                        self.assertIn(line, self.text("note"))
                # The tool's input: the viewer's file under the opened file's name.
                source = os.path.join(case_dir, base + ".pal")
                with open(source, "wb") as f:
                    f.write(table)
                for fmt in formats:
                    for depth in ("shift", "scale"):
                        with self.subTest(format=fmt, depth=depth):
                            got_name, got, shown = self.save(fmt, depth)
                            want, said, status = tool_convert(
                                source, case_dir, ["--to", fmt, "--depth", depth])
                            self.assertEqual(got, want)
                            self.assertEqual(shown, said or ["nothing is lost"])
                            self.assertEqual(status, 1 if said else 0)
                            extension = {"vga": "pal", "jasc": "pal", "riff": "pal"}.get(fmt, fmt)
                            self.assertEqual(got_name, f"{base}.{extension}")
                            saw_notes = saw_notes or bool(said)
                            if noted and fmt != "vga":
                                self.assertTrue(any("above 63" in n for n in said), said)
                            said_line = self.text("share-said")
                            self.assertTrue(said_line.startswith(f"{got_name} saved"), said_line)
        self.assertTrue(saw_notes, "no case had a loss note to compare")

    def test_save_and_link_only_with_a_palette_on_screen(self):
        cases = [
            # (query, a box to dismiss first, enabled while it runs)
            ("", None, None),
            ("?palette=", "Space", False),
            ("?palette=files/missing.pal", "Space", False),
            ("?palette=samples/grey.pal", None, True),
        ]
        buttons = ("save-as", "copy-link")
        for query, box, enabled in cases:
            with self.subTest(query=query):
                self.browser.open("about:blank")
                self.open(query)
                if enabled is None:
                    self.assertTrue(wait_until(lambda: self.browser.js(
                        "return !document.getElementById('panel').hidden"), 10))
                    self.assertEqual([self.disabled(b) for b in buttons], [True, True])
                    continue
                if box:
                    self.assertTrue(wait_until(lambda: self.browser.box() is not None, 10))
                    self.assertEqual([self.disabled(b) for b in buttons], [True, True])
                    self.dismiss_box(box)
                self.wait_running()
                for button in ("save-as", "copy-link"):
                    self.assertEqual(self.disabled(button), not enabled, button)
                self.press("Escape")
                self.assertTrue(wait_until(
                    lambda: self.browser.stats()["ended"] == "exit code 0", 10))
                for button in ("save-as", "copy-link"):
                    self.assertTrue(self.disabled(button), f"{button} enabled after the end")

    def test_keys_in_the_dialog_stay_there(self):
        self.open_file("keys.pal", palette6(47))
        self.browser.click("#save-as")
        self.assertTrue(wait_until(lambda: self.browser.js(
            "return document.getElementById('save').open"), 5))
        draws = self.browser.stats()["draws"]
        # Esc closes the dialog and not the viewer; the animation goes on.
        self.press("Escape")
        self.assertTrue(wait_until(lambda: not self.browser.js(
            "return document.getElementById('save').open"), 5), "the dialog stays")
        time.sleep(0.5)
        self.assertIsNone(self.browser.stats()["ended"])
        self.assertGreater(self.browser.stats()["draws"], draws)
        self.press("Escape")
        self.assertTrue(wait_until(lambda: self.browser.stats()["ended"] == "exit code 0", 10))


class LinkTests(ShareCase):
    def copy_link(self):
        """Copy link through the clipboard: the link it holds."""
        self.allow_clipboard()
        self.browser.click("#copy-link")
        self.assertTrue(wait_until(lambda: "Link copied" in self.text("share-said"), 5),
                        self.text("share-said"))
        self.assertFalse(self.browser.js("return document.getElementById('link').open"))
        return self.browser.driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], (e) => arguments[0](String(e)))")

    def allow_clipboard(self):
        self.browser.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": self.site.url.rstrip("/"),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})

    def open_link(self, link, cache=True):
        """The link in a fresh page: a new tab, the old one closed; without the cache, every
        file of the page is asked of the server."""
        old = self.browser.driver.current_window_handle
        self.browser.driver.switch_to.new_window("tab")
        self.browser.driver.switch_to.window(old)
        self.browser.driver.close()
        self.browser.driver.switch_to.window(self.browser.driver.window_handles[0])
        # Headless Chromium gives a new tab no focus, and the viewer waits for it.
        self.browser.driver.execute_cdp_cmd("Page.bringToFront", {})
        self.browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                            {"source": CATCH_ERRORS})
        if not cache:
            self.browser.driver.execute_cdp_cmd("Network.enable", {})
            self.browser.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        self.browser.open(link)

    def test_copied_link_opens_the_same_palette(self):
        rng = random.Random(53)
        colours = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(200)]
        cases = [
            # (file, bytes, what the viewer shows)
            ("mine.pal", palette6(55), palette6(55)),
            # Given to the viewer as it is, entries above 63 included: the link carries them.
            ("odd.bin", odd_file(), odd_file() + bytes(768 - len(odd_file()))),
            ("Bears.gpl", gimp_palette(colours), six_bit(colours)),
        ]
        for name, data, table in cases:
            with self.subTest(file=name):
                self.open_file(name, data)
                link = self.copy_link()
                self.assertTrue(link.startswith(self.site.url + "index.html#palette="), link)
                self.assertNotIn("?", link)
                self.open_link(link)
                self.wait_running()
                self.assert_picture(table)
                self.assertEqual(self.text("note"), os.path.splitext(name)[0] + ".pal")
                # The linked palette saves as the original's did: the link carried its name.
                saved_name, saved, _ = self.save("vga", "shift")
                self.assertEqual((saved_name, saved), (os.path.splitext(name)[0] + ".pal", table))

    def test_without_a_clipboard_the_link_is_in_a_field(self):
        table = palette6(59)
        cases = [
            ("no clipboard", "Object.defineProperty(navigator, 'clipboard', {value: undefined})"),
            ("refused", "navigator.clipboard.writeText = () => Promise.reject(new Error('no'))"),
        ]
        for what, script in cases:
            with self.subTest(what=what):
                self.open_file("field.pal", table)
                self.browser.js(script)
                self.browser.click("#copy-link")
                self.assertTrue(wait_until(lambda: self.browser.js(
                    "return document.getElementById('link').open"), 5), "no field")
                link, selected = self.browser.js(
                    "const f = document.getElementById('link-field');"
                    "return [f.value, f.value.substring(f.selectionStart, f.selectionEnd)]")
                self.assertEqual(selected, link, "the link is not selected to copy")
                self.assertTrue(link.startswith(self.site.url + "index.html#palette="), link)
                self.assertNotIn("Link copied", self.text("share-said"))
                self.open_link(link)
                self.wait_running()
                self.assert_picture(table)

    def test_broken_links_give_the_warning_then_the_animation(self):
        good = link_fragment(random_palette(61))[len("#palette="):]
        cases = [
            ("a character outside base64url", good[:500] + "+" + good[501:], "is not base64url"),
            ("padding", good + "==", "is not base64url"),
            ("cut short", good[:1000], "holds 750 bytes, not 768"),
            ("one character short", good[:-1], "holds 767 bytes, not 768"),
            ("one character more", good + "A", "is not base64url"),
            ("too long", good + "AAAA", "holds 771 bytes, not 768"),
            ("empty", "", "holds 0 bytes, not 768"),
            ("percent escapes", "%00%ff" + good[6:], "is not base64url"),
        ]
        for what, text, said in cases:
            with self.subTest(what=what):
                self.browser.open("about:blank")
                self.open("#palette=" + text + "&name=%3Cscript%3Elinked.pal")
                self.assertTrue(wait_until(lambda: self.browser.box() is not None, 10),
                                "no box")
                self.assertEqual(self.browser.box(), ["Tintrel", W2])
                self.assertIsNone(self.browser.stats()["firstPicture"])
                self.dismiss_box("Enter")
                self.wait_running()
                self.assert_picture(b"")
                self.assertEqual(self.text("note"),
                                 f"<script>linked.pal: the link's palette is broken: it {said}")
                self.assertTrue(self.disabled("save-as"))

    def test_a_link_opened_on_a_running_page(self):
        # The second, opened by a link, has entries above 63: the link carries them as they are.
        first, second = palette6(67), random_palette(71)
        self.open_file("first.pal", first)
        cases = [
            # (fragment, what the viewer shows, its box, the name the bar shows)
            (link_fragment(second, "second.pal"), second, None, "second.pal"),
            (link_fragment(second)[:-8], b"", W2, "palette.pal"),
            # A name is a file's own name, whatever folders a link puts before it.
            (link_fragment(first, "..%2F..%5Cfirst.pal"), first, None, "first.pal"),
            (link_fragment(second, "folder%2F"), second, None, "palette.pal"),
        ]
        for run, (fragment, table, box, name) in enumerate(cases, start=2):
            with self.subTest(run=run):
                self.browser.js("location.hash = arguments[0]", fragment)
                self.assertTrue(wait_until(lambda: self.browser.stats()["runs"] == run, 10))
                if box:
                    self.assertTrue(wait_until(lambda: self.browser.box() is not None, 10))
                    self.assertEqual(self.browser.box(), ["Tintrel", box])
                    self.dismiss_box("Enter")
                self.wait_running()
                self.assert_picture(table)
                self.assertTrue(self.text("note").startswith(name), self.text("note"))

    def test_a_link_comes_before_the_query(self):
        table, plain = random_palette(83), palette6(85)
        cases = [
            ("?palette=samples/grey.pal" + link_fragment(table, "linked.pal"), table, None),
            # A broken link is still the link's: its warning, not the query's file.
            ("?palette=samples/grey.pal" + link_fragment(table)[:-4], b"", W2),
            # A fragment without a palette leaves the query its say.
            ("?palette=files/plain.pal#top", plain, None),
        ]
        self.site.add("plain.pal", plain)
        for query, shown, box in cases:
            with self.subTest(query=query[:40]):
                self.browser.open("about:blank")
                self.open(query)
                if box:
                    self.assertTrue(wait_until(lambda: self.browser.box() is not None, 10))
                    self.assertEqual(self.browser.box(), ["Tintrel", box])
                    self.dismiss_box("Enter")
                self.wait_running()
                self.assert_picture(shown)
                self.assertEqual(self.browser.stats()["runs"], 1)

    def test_the_fragment_never_reaches_the_server(self):
        table = palette6(73)
        self.open_file("secret.pal", table)
        link = self.copy_link()
        self.open_link(link, cache=False)
        self.wait_running()
        self.assert_picture(table)
        encoded = link_fragment(table)[len("#palette="):]
        seen = self.site.requests
        self.assertTrue(any("GET /index.html" in r for r in seen), seen)
        # Neither the request lines nor any header (a Referer among them) hold the palette.
        leaks = [r for r in seen if encoded[:40] in r or "palette=" + encoded[:8] in r]
        self.assertEqual(leaks, [])


if __name__ == "__main__":
    test_page.SITE = os.path.abspath(sys.argv.pop(1))
    CONVERT = os.path.abspath(sys.argv.pop(1))
    unittest.main()
