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
from test_page import PageCase, random_palette
from weblib import decode_png, wait_until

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
        """{cache name: [paths relative to the site]}."""
        return self.browser.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            (async () => {
              const out = {};
              for (const name of await caches.keys()) {
                const cache = await caches.open(name);
                out[name] = (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1));
              }
              return out;
            })().then(done, (e) => done(String(e)));""")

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
        # A new build: a sample changed, the worker made again by the build's own step.
        changed = random_palette(67)
        with open(os.path.join(self.site.root, "samples", "grey.pal"), "wb") as f:
            f.write(changed)
        subprocess.run(["cmake", f"-DSITE={self.site.root}",
                        f"-DTEMPLATE={os.path.join(WEB, 'service-worker.js')}",
                        "-P", os.path.join(WEB, "worker.cmake")], check=True)
        new = "quarnel-" + self.worker_version()
        self.assertNotEqual(new, old)
        self.browser.driver.refresh()
        self.assertTrue(wait_until(lambda: list(self.caches()) == [new], 20),
                        f"caches: {self.caches()}")
        # The new build's sample, offline.
        self.site.stop()
        self.addCleanup(self.site.serve_again)
        self.open("?palette=samples/grey.pal")
        self.wait_running()
        self.assert_picture(changed)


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


if __name__ == "__main__":
    test_page.SITE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
