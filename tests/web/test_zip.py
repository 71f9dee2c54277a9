"""The web zip as a user gets it: one folder holding the site, the same files as the build's
site, and served from where it was extracted, the viewer shows a sample exactly.

Usage: test_zip.py ZIP SITE_DIR
"""
import os
import shutil
import sys
import tempfile
import unittest
import zipfile

import test_page
from test_page import PageCase

ZIP = SITE = None


class ZipTests(PageCase):
    @classmethod
    def setUpClass(cls):
        cls.unpacked = tempfile.mkdtemp(prefix="quarnel-web-zip-")
        with zipfile.ZipFile(ZIP) as z:
            z.extractall(cls.unpacked)
        test_page.SITE = os.path.join(cls.unpacked, os.path.basename(ZIP)[:-len(".zip")])
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.unpacked, ignore_errors=True)

    def test_one_folder_with_the_site(self):
        self.assertEqual(os.listdir(self.unpacked), [os.path.basename(ZIP)[:-len(".zip")]])
        folder = test_page.SITE
        for name in ("index.html", "quarnel.js", "quarnel.wasm", "quarnel-decide.js",
                     "quarnel-decide.wasm", "quarnel-page.js", "share.js", "quarnel.css",
                     "quarnel.png", "manifest.webmanifest", "icon-192.png", "icon-512.png",
                     "service-worker.js", "samples/rainbow.pal", "samples/sunset.pal",
                     "samples/grey.pal"):
            with self.subTest(file=name):
                with open(os.path.join(folder, name), "rb") as a, \
                        open(os.path.join(SITE, name), "rb") as b:
                    self.assertEqual(a.read(), b.read())

    def test_sample_shown_exactly(self):
        with open(os.path.join(SITE, "samples", "sunset.pal"), "rb") as f:
            palette = f.read()
        self.open("?palette=samples/sunset.pal")
        self.wait_running()
        self.assert_picture(palette)


if __name__ == "__main__":
    ZIP, SITE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    del sys.argv[1:3]
    unittest.main()
