"""The Windows zip as a user gets it: extracted into the state folder (where zip_checks.py runs
its exe under Wine), then checked: exactly the files a user needs and nothing else, no folder
above them, README.txt and LICENSE.txt with CRLF line ends and the text of their sources, the
sample palettes as committed, and an exe that passes the PE checks.

Usage: zip_contents.py ZIP BUILT_EXE STATE_DIR
"""
import io
import os
import shutil
import sys
import unittest
import zipfile
from contextlib import redirect_stdout

import check_pe
import pe_file

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
VERSION = "1.0.0.0"
ZIP = BUILT_EXE = STATE = None

# Every file the zip must hold, and where its content comes from.
CONTENTS = {
    "quarnel.exe": "the 32-bit viewer",
    "quarnel-convert.exe": "the 32-bit palette converter",
    "README.txt": "packaging/windows/README.txt.in",
    "LICENSE.txt": "LICENSE",
    "samples/grey.pal": "samples/grey.pal",
    "samples/rainbow.pal": "samples/rainbow.pal",
    "samples/sunset.pal": "samples/sunset.pal",
}
# What README.txt must tell a user who has nothing else (compared with spaces for line ends).
README_MUST_SAY = [
    "quarnel.exe palette.pal",
    "Drop a palette file on quarnel.exe in Explorer",
    "first argument",
    "Double-clicking quarnel.exe",
    "only the animated colours",
    "Esc quits",
    "Page Up",
    "Page Down",
    "keypad +",
    "keypad -",
    "quarnel-convert.exe --view palette.gpl",
    "quarnel-convert.exe palette.gpl palette.pal",
]
# Notepad does not wrap by default.
README_WIDTH = 79


def extracted_dir(state):
    return os.path.join(state, "zip", "extracted")


def source_text(relative):
    with open(os.path.join(SOURCE, relative), "rb") as f:
        return f.read()


class ZipContentsTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip = zipfile.ZipFile(ZIP)
        cls.files = {i.filename: i for i in cls.zip.infolist() if not i.is_dir()}

    @classmethod
    def tearDownClass(cls):
        cls.zip.close()

    def read(self, name):
        return self.zip.read(self.files[name])

    def test_zip_is_newer_than_the_exe_it_packs(self):
        self.assertGreaterEqual(os.path.getmtime(ZIP), os.path.getmtime(BUILT_EXE),
                                "%s is older than %s: scripts/build-win32.sh remakes it" % (
                                    ZIP, BUILT_EXE))

    def test_exactly_the_files_a_user_needs(self):
        self.assertEqual(sorted(self.files), sorted(CONTENTS))
        for info in self.zip.infolist():
            with self.subTest(entry=info.filename):
                parts = info.filename.split("/")
                self.assertNotIn("..", parts)
                self.assertFalse(info.filename.startswith("/") or "\\" in info.filename)
                if info.is_dir():
                    self.assertIn(info.filename, {"samples/"})
        self.assertIsNone(self.zip.testzip(), "an entry fails its CRC")

    def test_texts_have_crlf_line_ends_and_their_sources_text(self):
        cases = [
            ("README.txt", source_text(CONTENTS["README.txt"]).replace(
                b"@PROJECT_VERSION@", VERSION.encode())),
            ("LICENSE.txt", source_text(CONTENTS["LICENSE.txt"])),
        ]
        for name, source in cases:
            with self.subTest(file=name):
                data = self.read(name)
                lf = data.count(b"\n")
                self.assertGreater(lf, 10)
                self.assertEqual(data.count(b"\r\n"), lf, "lines ending in a bare LF")
                self.assertEqual(data.count(b"\r"), lf, "a CR that ends no line")
                self.assertTrue(data.endswith(b"\r\n"), "last line without its end")
                self.assertEqual(data, source.replace(b"\n", b"\r\n"))

    def test_readme_tells_how_to_use_it(self):
        text = self.read("README.txt").decode("ascii")
        self.assertTrue(text.startswith("Quarnel Pallette Demo %s\r\n" % VERSION), text[:60])
        self.assertNotIn("@", text)
        words = " ".join(text.split())
        for phrase in README_MUST_SAY:
            with self.subTest(phrase=phrase):
                self.assertIn(phrase, words)
        wide = [n + 1 for n, line in enumerate(text.split("\r\n")) if len(line) > README_WIDTH]
        self.assertEqual(wide, [], "lines wider than %d columns" % README_WIDTH)

    def test_samples_are_the_committed_palettes(self):
        for name, source in CONTENTS.items():
            if name.startswith("samples/"):
                with self.subTest(sample=name):
                    self.assertEqual(self.read(name), source_text(source))

    def test_converter_is_a_32_bit_console_program_without_dlls(self):
        pe = pe_file.read(os.path.join(extracted_dir(STATE), "quarnel-convert.exe"))
        self.assertEqual(hex(pe.machine), hex(pe_file.MACHINE_I386))
        self.assertEqual(pe.subsystem, pe_file.SUBSYSTEM_WINDOWS_CUI)
        dlls = {name.lower() for name in pe.imported_dlls()}
        self.assertEqual(
            sorted(dlls - {"kernel32.dll", "msvcrt.dll", "user32.dll", "ole32.dll"}), [])
        # user32 for the box that shows --view's failures when no console is there to read them;
        # ole32 for the Windows Imaging Component, which decodes a PNG strip's pixels.
        self.assertIn("user32.dll", dlls)
        self.assertIn("ole32.dll", dlls)

    def test_exe_passes_the_pe_checks(self):
        out = io.StringIO()
        with redirect_stdout(out):
            path = os.path.join(extracted_dir(STATE), "quarnel.exe")
            failures = check_pe.check(path, "i386")
        print(out.getvalue())
        self.assertEqual(failures, [])


def extract():
    target = extracted_dir(STATE)
    if os.path.exists(target):
        shutil.rmtree(target)
    os.makedirs(target)
    with zipfile.ZipFile(ZIP) as z:
        z.extractall(target)
    print("extracted %s to %s" % (ZIP, target))


def main():
    global ZIP, BUILT_EXE, STATE
    ZIP, BUILT_EXE, STATE = (os.path.abspath(a) for a in sys.argv[1:4])
    if not os.path.isfile(ZIP):
        sys.exit("%s is missing: scripts/build-win32.sh makes it" % ZIP)
    extract()
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)


if __name__ == "__main__":
    main()
