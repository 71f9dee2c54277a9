"""The page as an application, in headless Chromium: installable (the DevTools protocol's own
verdict, the manifest's fields and icons, the service worker in charge with the whole site in its
cache), offline after one visit, a new build replacing the old one's cache, and the page opened
from the disk.

Usage: test_app.py SITE_DIR [unittest arguments]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import test_page
from test_page import RATE_SECONDS, PageCase, random_palette
from weblib import decode_png, wait_until
from picture_model import (IDENTITY, animated_problems, brightness_table, exponent_after,
                           fixed_colours, speed_problems)

HERE = os.path.dirname(os.path.abspath(__file__))
WEB = os.path.join(HERE, "..", "..", "web")


def site_files(folder):
    """Every file of the site, relative to it, but the service worker itself."""
    found = []
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.relpath(os.path.join(root, name), folder)
            if path != "service-worker.js" and not path.startswith("files" + os.sep):
                found.append(path.replace(os.sep, "/"))
    return sorted(found)


class AppCase(PageCase):
    def wait_controlled(self):
        """Waits until the service worker has the page and its cache is complete."""
        self.assertTrue(wait_until(
            lambda: self.browser.js("return !!navigator.serviceWorker.controller"), 20),
            "no service worker in charge of the page")

    def caches(self):
        """{cache name: [paths relative to the site]}, read through the DevTools protocol: a
        probe in the page would need caches.open, which makes a cache that was just deleted
        again, and the check would see its own empty cache."""
        cdp = self.browser.driver.execute_cdp_cmd
        out = {}
        for cache in cdp("CacheStorage.requestCacheNames",
                         {"securityOrigin": self.site.url.rstrip("/")})["caches"]:
            entries = cdp("CacheStorage.requestEntries",
                          {"cacheId": cache["cacheId"], "skipCount": 0, "pageSize": 1000})
            out[cache["cacheName"]] = [e["requestURL"][len(self.site.url):]
                                       for e in entries["cacheDataEntries"]]
        return out

    def workers(self):
        """The registration's workers and their states, for a failure's message."""
        return self.browser.driver.execute_async_script("""
            const done = arguments[0];
            navigator.serviceWorker.getRegistration().then((r) => done(r ?
              ["installing", "waiting", "active"].map(
                (k) => `${k}: ${r[k] ? r[k].state : "-"}`).join(", ") : "no registration"),
              (e) => done(String(e)));
        """)

    def update_worker(self):
        """Asks the browser to look for a new worker now; the state the new one ends in
        ("activated" or "redundant"), or "none" when there is no new one."""
        self.browser.driver.set_script_timeout(60)
        return self.browser.driver.execute_async_script("""
            const done = arguments[0];
            (async () => {
              const registration = await navigator.serviceWorker.getRegistration();
              await registration.update().catch(() => {});
              const worker = registration.installing || registration.waiting;
              if (!worker) return "none";
              return new Promise((resolve) => {
                const settled = () => ["activated", "redundant"].includes(worker.state);
                if (settled()) return resolve(worker.state);
                worker.addEventListener("statechange", () => { if (settled()) resolve(worker.state); });
              });
            })().then(done, (e) => done(String(e)));""")

    def new_build(self, seed):
        """A new build on the served copy: a sample changed, the worker made again by the
        build's own step. Returns the sample's new bytes and the new cache's name."""
        changed = random_palette(seed)
        with open(os.path.join(self.site.root, "samples", "grey.pal"), "wb") as f:
            f.write(changed)
        subprocess.run(["cmake", f"-DSITE={self.site.root}",
                        f"-DTEMPLATE={os.path.join(WEB, 'service-worker.js')}",
                        "-P", os.path.join(WEB, "worker.cmake")], check=True)
        return changed, "quarnel-" + self.worker_version()

    def worker_version(self):
        with open(os.path.join(self.site.root, "service-worker.js")) as f:
            for line in f:
                if line.startswith("const VERSION = "):
                    return line.split('"')[1]
        self.fail("the service worker names no version")

    def page_ready(self):
        return wait_until(
            lambda: self.browser.js("return !document.getElementById('panel').hidden"), 10)


class InstallTests(AppCase):
    def test_installable_with_no_errors(self):
        self.open("")
        self.wait_controlled()
        answer = self.browser.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
        self.assertEqual(answer["installabilityErrors"], [])

    def test_manifest_fields(self):
        self.open("")
        answer = self.browser.driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(answer["errors"], [])
        self.assertEqual(answer["url"], self.site.url + "manifest.webmanifest")
        data = json.loads(answer["data"])
        expected = {"name": "Quarnel Pallette Demo", "short_name": "Quarnel",
                    "start_url": "./index.html", "scope": "./", "display": "standalone",
                    "background_color": "#000000", "theme_color": "#181818"}
        for key, value in expected.items():
            with self.subTest(field=key):
                self.assertEqual(data.get(key), value)
        # As Chromium resolved them: the page itself, the site's folder.
        manifest = answer["manifest"]
        self.assertEqual(manifest["startUrl"], self.site.url + "index.html")
        self.assertEqual(manifest["scope"], self.site.url)
        self.assertEqual(self.browser.js(
            "return document.querySelector('meta[name=theme-color]').content"), "#181818")

    def test_icons_are_the_viewers_grid_at_192_and_512(self):
        with open(os.path.join(self.site.root, "samples", "rainbow.pal"), "rb") as f:
            palette = f.read()
        with open(os.path.join(self.site.root, "manifest.webmanifest")) as f:
            icons = json.load(f)["icons"]
        self.assertEqual(sorted(i["sizes"] for i in icons), ["192x192", "512x512"])
        for icon in icons:
            size = int(icon["sizes"].split("x")[0])
            with self.subTest(size=size):
                self.assertEqual(icon["type"], "image/png")
                with open(os.path.join(self.site.root, icon["src"]), "rb") as f:
                    image = decode_png(f.read())
                self.assertEqual((image.width, image.height), (size, size))
                # One square block per entry, 16 a row, the colour the viewer starts with.
                bad = []
                for y in range(size):
                    for x in range(size):
                        n = (y * 16 // size) * 16 + x * 16 // size
                        rgb = palette[3 * n:3 * n + 3]
                        want = bytes(3) if max(rgb) > 63 else bytes(c << 2 for c in rgb)
                        at = 3 * (y * size + x)
                        if image.rgb[at:at + 3] != want:
                            bad.append((x, y))
                self.assertEqual(bad[:5], [])

    def test_worker_active_with_the_whole_site_cached(self):
        self.open("")
        self.wait_controlled()
        state = self.browser.driver.execute_async_script(
            "const done = arguments[0];"
            "navigator.serviceWorker.ready.then((r) => done(r.active && r.active.state));")
        self.assertEqual(state, "activated")
        cached = self.caches()
        self.assertEqual(list(cached), ["quarnel-" + self.worker_version()])
        self.assertEqual(sorted(next(iter(cached.values()))), site_files(self.site.root))


class OfflineTests(AppCase):
    def test_reload_without_the_server(self):
        chosen = random_palette(61)
        local = tempfile.mkdtemp(prefix="quarnel-offline-")
        self.addCleanup(shutil.rmtree, local, ignore_errors=True)
        path = os.path.join(local, "chosen.pal")
        with open(path, "wb") as f:
            f.write(chosen)
        self.open("")
        self.wait_controlled()
        self.site.stop()
        self.addCleanup(self.site.serve_again)
        # Nothing answers there any more: a fetch the worker does not answer fails.
        self.assertEqual(self.browser.driver.execute_async_script(
            "const done = arguments[0];"
            "fetch('files/nothing.pal').then((r) => done(r.status), () => done('failed'));"),
            "failed")
        self.browser.driver.refresh()
        self.assertTrue(self.page_ready(), "no page offline")
        self.assertEqual(self.browser.js("return document.title"), "Quarnel Pallette Demo")
        # Every sample, from the page's own links, and a file of this computer.
        for name in ("rainbow", "sunset", "grey"):
            with self.subTest(sample=name):
                self.open(f"?palette=samples/{name}.pal")
                self.wait_running()
                with open(os.path.join(self.site.root, "samples", f"{name}.pal"), "rb") as f:
                    self.assert_picture(f.read())
        with self.subTest(file="chosen"):
            runs = self.browser.stats()["runs"]
            self.browser.choose(path)
            self.assertTrue(wait_until(lambda: self.browser.stats()["runs"] == runs + 1, 10))
            self.assert_picture(chosen)

    def test_new_build_replaces_the_cache(self):
        self.open("")
        self.wait_controlled()
        old = "quarnel-" + self.worker_version()
        self.assertEqual(list(self.caches()), [old])
        changed, new = self.new_build(67)
        self.assertNotEqual(new, old)
        self.browser.driver.refresh()
        self.assertTrue(wait_until(lambda: list(self.caches()) == [new], 20),
                        f"caches: {self.caches()}; workers: {self.workers()}")
        self.assertEqual(sorted(self.caches()[new]), site_files(self.site.root))
        # The new build's sample, offline.
        self.site.stop()
        self.addCleanup(self.site.serve_again)
        self.open("?palette=samples/grey.pal")
        self.wait_running()
        self.assert_picture(changed)

    def test_failed_install_keeps_the_build_in_charge(self):
        self.open("")
        self.wait_controlled()
        old = "quarnel-" + self.worker_version()
        _, new = self.new_build(71)
        # A file of the new build missing on the server: its install cannot complete.
        icon = os.path.join(self.site.root, "quarnel.png")
        os.rename(icon, icon + ".away")
        restore = lambda: os.path.exists(icon + ".away") and os.rename(icon + ".away", icon)
        self.addCleanup(restore)
        self.assertEqual(self.update_worker(), "redundant")
        # No empty cache left behind; the old build still answers, without the network too.
        self.assertEqual(list(self.caches()), [old])
        self.site.stop()
        self.addCleanup(self.site.serve_again)
        self.open("?palette=samples/rainbow.pal")
        self.wait_running()
        with open(os.path.join(self.site.root, "samples", "rainbow.pal"), "rb") as f:
            self.assert_picture(f.read())
        # The file back: the next look installs the new build.
        self.site.serve_again()
        restore()
        self.assertEqual(self.update_worker(), "activated")
        self.assertTrue(wait_until(lambda: list(self.caches()) == [new], 20),
                        f"caches: {self.caches()}")

    def test_an_older_worker_never_makes_its_deleted_cache_again(self):
        # What an older worker sees while the new one takes over: its cache deleted, requests
        # still coming. They go to the network, and no empty cache of its name comes back.
        self.open("")
        self.wait_controlled()
        name = "quarnel-" + self.worker_version()
        status = self.browser.driver.execute_async_script("""
            const [name, done] = arguments;
            (async () => {
              await caches.delete(name);
              const answer = await fetch("samples/sunset.pal");
              return [answer.status, (await answer.arrayBuffer()).byteLength];
            })().then(done, (e) => done(String(e)));""", name)
        self.assertEqual(status, [200, 768])
        self.assertEqual(self.caches(), {})
        # And the next build installs as ever.
        _, new = self.new_build(73)
        self.assertEqual(self.update_worker(), "activated")
        self.assertTrue(wait_until(lambda: list(self.caches()) == [new], 20),
                        f"caches: {self.caches()}")


class FromDiskTests(AppCase):
    def test_page_from_the_disk_says_how_to_serve_it(self):
        index = os.path.join(self.site.root, "index.html")
        self.browser.open("file://" + index)
        self.assertTrue(self.page_ready())
        state = self.browser.js("return document.getElementById('state').textContent")
        self.assertIn("must be served", state)
        self.assertIn(f"python3 -m http.server -d '{self.site.root}'", state)
        self.assertIn("http://localhost:8000/", state)
        # A sample link from there says the same, not a fetch error.
        self.browser.open("file://" + index + "?palette=samples/grey.pal")
        self.assertTrue(self.page_ready())
        self.assertIn("must be served",
                      self.browser.js("return document.getElementById('state').textContent"))
        self.assertEqual(self.browser.stats()["runs"], 0)


# Screens: (name, CSS width, height, touch, device pixels per CSS pixel). 200% zoom is a
# 1280 x 800 window at twice the pixels per CSS pixel.
LAYOUTS = [
    ("phone portrait", 412, 915, True, 1),
    ("phone landscape", 915, 412, True, 1),
    ("320 portrait", 320, 640, True, 1),
    ("320 landscape", 640, 320, True, 1),
    ("200% zoom", 640, 400, False, 2),
    ("200% zoom, narrow window", 480, 360, False, 2),
    ("desktop", 1024, 808, False, 1),
]


def dark_table(seed):
    """768 bytes, every one at most 63: as a .act, an 8-bit table with a long conversion note."""
    import random
    rng = random.Random(seed)
    return bytes(rng.randrange(64) for _ in range(768))


class PhoneCase(AppCase):
    def emulate(self, width, height, touch=True, scale=1):
        landscape = width > height
        self.browser.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": touch,
            "screenWidth": width, "screenHeight": height,
            "screenOrientation": {"type": "landscapePrimary" if landscape else "portraitPrimary",
                                  "angle": 90 if landscape else 0}})
        self.browser.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                            {"enabled": touch, "maxTouchPoints": 5 if touch else 1})
        self.browser.driver.execute_cdp_cmd("Emulation.setEmitTouchEventsForMouse",
                                            {"enabled": touch, "configuration": "mobile"})

    def load(self, query):
        self.browser.driver.get(self.site.url + "index.html" + query)

    def tap(self, selector):
        x, y = self.browser.js(
            "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];", selector)
        self.tap_at(x, y)

    def tap_at(self, x, y):
        """A finger down and up, as a touch screen sends it (the browser makes the click)."""
        for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
            self.browser.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                                {"type": kind, "touchPoints": points})

    def buttons(self):
        """Each bar button: label, box, disabled, and whether a tap at its centre reaches it."""
        return self.browser.js("""
            return [...document.querySelectorAll('#bar button')].map((b) => {
              const r = b.getBoundingClientRect();
              const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
              return {label: b.getAttribute('aria-label'), box: [r.left, r.top, r.right, r.bottom],
                      disabled: b.disabled, reached: !!hit && b.contains(hit),
                      visible: getComputedStyle(b).visibility === 'visible' && r.width > 0};
            });""")

    def bar_shown(self):
        return self.browser.js("return getComputedStyle(document.getElementById('bar')).display"
                               " !== 'none'")

    def centre_colours(self):
        """The colour at the middle of each of the 256 blocks: exact whatever the scale."""
        image = self.browser.screenshot()
        x, y, w, h = self.browser.js(
            "const r = document.getElementById('picture').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")
        out = []
        for n in range(256):
            px = int(x + (n % 16 + 0.5) * w / 16)
            py = int(y + (n // 16 + 0.5) * h / 16)
            out.append(image.pixel(px, py))
        return out

    def centre_state(self):
        """The animated entries' phases and pulse level, read at the blocks' middles."""
        problems, phases, level = animated_problems(self.centre_colours())
        return None if problems else (tuple(sorted(phases.items())), level)

    def assert_fixed(self, palette, table):
        want = fixed_colours(palette, table)
        last = []

        def matches():
            got = self.centre_colours()
            last[:] = [(i, got[i], c) for i, c in want.items() if tuple(got[i]) != c]
            return not last

        self.assertTrue(wait_until(matches, 10), f"entries differ: {last[:5]}")


class PhoneTests(PhoneCase):
    def test_every_button_inside_and_reached(self):
        self.site.add("dark.act", dark_table(73))
        for name, width, height, touch, scale in LAYOUTS:
            with self.subTest(layout=name):
                self.emulate(width, height, touch, scale)
                self.load("?palette=files/dark.act")
                self.wait_running()
                least = 44 if touch else 34
                buttons = self.buttons()
                self.assertGreaterEqual(len(buttons), 7)
                boxes = []
                for b in buttons:
                    left, top, right, bottom = b["box"]
                    self.assertTrue(b["visible"], b)
                    self.assertTrue(left >= 0 and top >= 0 and right <= width and
                                    bottom <= height, f"{b['label']} at {b['box']}")
                    self.assertGreaterEqual(min(right - left, bottom - top), least - 0.5, b)
                    self.assertTrue(b["reached"], f"a tap on {b['label']} reaches another element")
                    self.assertFalse(b["disabled"], b)
                    for other in boxes:
                        self.assertFalse(left < other[2] and other[0] < right and
                                         top < other[3] and other[1] < bottom,
                                         f"{b['label']} overlaps another button")
                    boxes.append(b["box"])
                # The note: one line that says it is longer; a tap shows it whole, wrapped,
                # inside the screen, and another folds it again.
                read_note = """const n = document.getElementById('note');
                    const r = n.getBoundingClientRect();
                    return {text: n.textContent, box: [r.left, r.top, r.right, r.bottom],
                            long: n.classList.contains('long'),
                            expanded: n.getAttribute('aria-expanded') === 'true',
                            height: r.height,
                            clipped: n.scrollWidth > n.clientWidth + 1 ||
                                     n.scrollHeight > n.clientHeight + 1};"""
                note = self.browser.js(read_note)
                self.assertTrue(note["text"].startswith("dark.act: converted from act"), note)
                self.assertGreater(len(note["text"]), 120)
                self.assertTrue(note["long"] and not note["expanded"], note)
                one_line = note["height"]
                if touch:
                    self.tap("#note")
                else:
                    self.browser.click("#note")
                self.assertTrue(wait_until(lambda: self.browser.js(read_note)["expanded"], 5))
                note = self.browser.js(read_note)
                self.assertFalse(note["clipped"], note)
                self.assertGreater(note["height"], one_line * 1.5, note)
                left, top, right, bottom = note["box"]
                self.assertTrue(left >= 0 and top >= 0 and right <= width and bottom <= height,
                                note["box"])
                for b in self.buttons():
                    self.assertTrue(b["reached"] and b["box"][3] <= height, b)
                if touch:
                    self.tap("#note")
                else:
                    self.browser.click("#note")
                self.assertTrue(wait_until(
                    lambda: self.browser.js(read_note)["height"] == one_line, 5))
                # The picture is above the bar and not empty.
                picture = self.browser.rect("picture")
                self.assertGreater(picture[2] * picture[3], 0)
                self.assertLessEqual(picture[1] + picture[3], self.browser.rect("bar")[1] + 1)

    def test_viewer_buttons_disabled_without_a_viewer(self):
        self.emulate(412, 915)
        self.load("")
        self.assertTrue(self.page_ready())

        def states():
            return {b["label"]: b["disabled"] for b in self.buttons()}

        idle = states()
        self.assertFalse(idle.pop("Open a palette file"))
        self.assertEqual(set(idle.values()), {True}, idle)
        self.load("?palette=samples/grey.pal")
        self.wait_running()
        self.assertEqual(set(states().values()), {False})
        self.tap("#end")
        self.assertTrue(wait_until(lambda: self.browser.stats()["ended"] == "exit code 0", 10))
        ended = states()
        self.assertFalse(ended.pop("Open a palette file"))
        self.assertEqual(set(ended.values()), {True}, ended)

    def test_taps_change_brightness_and_speed(self):
        palette = random_palette(71)
        self.site.add("tap.pal", palette)
        self.emulate(412, 915)
        self.load("?palette=files/tap.pal")
        self.wait_running()
        self.assert_fixed(palette, IDENTITY)
        for _ in range(6):
            self.tap("#bar button[aria-label='Brighter']")
        self.assert_fixed(palette, brightness_table(exponent_after(["+"] * 6)))
        for _ in range(2):
            self.tap("#bar button[aria-label='Darker']")
        self.assert_fixed(palette, brightness_table(exponent_after(["+"] * 6 + ["-"] * 2)))
        normal = self.draw_rate(RATE_SECONDS)
        for _ in range(4):
            self.tap("#bar button[aria-label='Slower']")
        slow = self.draw_rate(RATE_SECONDS)
        for _ in range(4):
            self.tap("#bar button[aria-label='Faster']")
        again = self.draw_rate(RATE_SECONDS)
        self.assertEqual(speed_problems(normal, slow, again, RATE_SECONDS), [])

    def test_end_button_gives_exit_code_0(self):
        for name, width, height, touch, scale in (LAYOUTS[0], LAYOUTS[1], LAYOUTS[-1]):
            with self.subTest(layout=name):
                self.emulate(width, height, touch, scale)
                self.load("?palette=samples/sunset.pal")
                self.wait_running()
                if touch:
                    self.tap("#end")
                else:
                    self.browser.click("#end")
                self.assertTrue(wait_until(lambda: self.browser.stats()["ended"] is not None, 10))
                self.assertEqual(self.browser.stats()["ended"], "exit code 0")
                self.assertEqual(
                    self.browser.js("return document.getElementById('state').textContent"),
                    "exit code 0")


class FullScreenTests(PhoneCase):
    def setUp(self):
        # Where the lock is asked for, and a browser that refuses it, as many do.
        self.lock_probe = ("window.locks = []; screen.orientation.lock = (how) => {"
                           " locks.push(how); return Promise.reject(new Error('refused')); };")

    def full_screen(self):
        self.browser.js(self.lock_probe)
        self.tap("#full")
        self.assertTrue(wait_until(
            lambda: self.browser.js("return document.fullscreenElement !== null"), 10),
            "no full screen")
        self.addCleanup(lambda: self.browser.js(
            "if (document.fullscreenElement) document.exitFullscreen()"))

    def test_tap_brings_the_bar_back_for_a_while(self):
        palette = random_palette(79)
        self.site.add("full.pal", palette)
        self.emulate(915, 412)
        self.load("?palette=files/full.pal")
        self.wait_running()
        self.full_screen()
        self.assertTrue(wait_until(lambda: not self.bar_shown(), 5), "the bar stays")
        # The lock was asked for and its refusal changed nothing.
        self.assertEqual(self.browser.js("return locks"), ["landscape"])
        self.assertTrue(self.browser.js("return document.fullscreenElement !== null"))
        width, height = self.browser.js("return [innerWidth, innerHeight]")
        self.tap_at(width / 2, height / 3)
        self.assertTrue(wait_until(self.bar_shown, 5), "a tap did not bring the bar")
        for b in self.buttons():
            left, top, right, bottom = b["box"]
            self.assertTrue(b["reached"] and left >= 0 and right <= width and bottom <= height, b)
        self.tap("#bar button[aria-label='Brighter']")
        self.tap("#bar button[aria-label='Brighter']")
        self.assert_fixed(palette, brightness_table(exponent_after(["+"] * 2)))
        # Left alone, the bar goes again after a few seconds.
        self.assertTrue(wait_until(lambda: not self.bar_shown(), 8), "the bar stays up")
        self.assertTrue(self.browser.js("return document.fullscreenElement !== null"))
        # And a touch user can end the viewer from there: the screen is given back.
        self.tap_at(width / 2, height / 3)
        self.assertTrue(wait_until(self.bar_shown, 5))
        self.tap("#end")
        self.assertTrue(wait_until(lambda: self.browser.stats()["ended"] == "exit code 0", 10))
        self.assertTrue(wait_until(
            lambda: self.browser.js("return document.fullscreenElement === null"), 5))

    def test_no_orientation_lock_with_a_mouse(self):
        self.emulate(1024, 808, touch=False)
        self.load("?palette=samples/grey.pal")
        self.wait_running()
        self.browser.js(self.lock_probe)
        self.browser.click("#full")
        self.assertTrue(wait_until(
            lambda: self.browser.js("return document.fullscreenElement !== null"), 10))
        self.addCleanup(lambda: self.browser.js(
            "if (document.fullscreenElement) document.exitFullscreen()"))
        self.assertEqual(self.browser.js("return locks"), [])


class RefusedTests(PhoneCase):
    def test_refused_file_leaves_the_palette_running(self):
        over = self.site.add("over.hex", b"102030\n" * ((4 << 20) // 7 + 1))
        broken = self.site.add("broken.pal", b"JASC-PAL\r\n0100\r\n300\r\n1 2 3\r\n")
        cases = [(over, "over.hex is larger than a palette file can be (more than 4 MB)"),
                 (broken, "broken.pal: not a good jasc palette: ")]
        for path, said in cases:
            with self.subTest(file=os.path.basename(path)):
                self.open("?palette=samples/rainbow.pal")
                self.wait_running()
                self.browser.choose(path)
                self.assertTrue(wait_until(lambda: self.browser.stats()["refused"], 20))
                refused = self.browser.stats()["refused"]
                self.assertTrue(refused.startswith(said), refused)
                self.assertIn(refused, self.browser.js(
                    "return document.getElementById('note').textContent"))
                stats = self.browser.stats()
                self.assertEqual((stats["runs"], stats["ended"]), (1, None))
                # Still the sample, still animating.
                # (The note may wrap and the picture shrink: its blocks are read at their middles.)
                with open(os.path.join(self.site.root, "samples", "rainbow.pal"), "rb") as f:
                    self.assert_fixed(f.read(), IDENTITY)
                seen = set()
                wait_until(lambda: seen.add(self.centre_state()) or len(seen - {None}) >= 3, 10)
                self.assertGreaterEqual(len(seen - {None}), 3, f"states seen: {seen}")

    def test_two_files_dropped_the_first_is_opened(self):
        first, second = random_palette(83), random_palette(89)
        paths = [self.site.add("first.pal", first), self.site.add("second.pal", second)]
        self.open("")
        self.assertTrue(self.page_ready())
        self.browser.drop(*paths)
        self.wait_running()
        self.assert_fixed(first, IDENTITY)
        note = self.browser.js("return document.getElementById('note').textContent")
        self.assertTrue(note.startswith(
            "2 files were dropped: only the first, first.pal, is opened."), note)
        self.assertEqual(self.browser.stats()["runs"], 1)


if __name__ == "__main__":
    test_page.SITE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
