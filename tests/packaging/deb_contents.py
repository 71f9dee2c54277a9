#!/usr/bin/env python3
"""The .deb's file list (dpkg -c) against the table of what it must hold, its control fields, its
dependencies against the libraries the viewer loads, and the stripped binary."""
import os
import re
import subprocess
import unittest

from debargs import ARGS, parse_args

EXEC = "-rwxr-xr-x"
DATA = "-rw-r--r--"
ICON_SIZES = (16, 32, 48, 64, 128, 256)

# What the package must hold: path and mode, every file owned by root. The check that nothing
# else is in it reads the same table, so a new installed file is one more line here.
CONTENTS = [
    ("usr/bin/quarnel", EXEC),
    ("usr/bin/quarnel-record", EXEC),
    ("usr/bin/quarnel-convert", EXEC),
    ("usr/share/applications/quarnel.desktop", DATA),
    ("usr/share/applications/quarnel-convert.desktop", DATA),
    ("usr/share/mime/packages/quarnel.xml", DATA),
    ("usr/share/man/man1/quarnel.1.gz", DATA),
    ("usr/share/man/man1/quarnel-record.1.gz", DATA),
    ("usr/share/man/man1/quarnel-convert.1.gz", DATA),
    ("usr/share/doc/quarnel/changelog.gz", DATA),
    ("usr/share/doc/quarnel/copyright", DATA),
    ("usr/share/doc/quarnel/README.md", DATA),
    ("usr/share/doc/quarnel/docs/screenshot.png", DATA),
    ("usr/share/doc/quarnel/docs/cycling.gif", DATA),
    ("usr/share/doc/quarnel/docs/DEVELOPING.md", DATA),
    ("usr/share/metainfo/io.github.quarnel.quarnel.metainfo.xml", DATA),
    ("usr/share/quarnel/grey.pal", DATA),
    ("usr/share/quarnel/rainbow.pal", DATA),
    ("usr/share/quarnel/sunset.pal", DATA),
] + [(f"usr/share/icons/hicolor/{n}x{n}/apps/quarnel.png", DATA) for n in ICON_SIZES]


class Entry:
    def __init__(self, line):
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        self.mode, self.owner = mode, owner
        self.path = path.split(" -> ")[0].removeprefix("./").rstrip("/")


def deb_entries():
    out = subprocess.run(["dpkg-deb", "-c", ARGS.deb], stdout=subprocess.PIPE, text=True,
                         check=True).stdout
    return [Entry(line) for line in out.splitlines() if line.strip()]


def control_fields():
    out = subprocess.run(["dpkg-deb", "-f", ARGS.deb], stdout=subprocess.PIPE, text=True,
                         check=True).stdout
    fields, name = {}, None
    for line in out.splitlines():
        if line.startswith(" ") and name:
            fields[name] += "\n" + line
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


class ContentsTest(unittest.TestCase):
    def setUp(self):
        self.entries = {e.path: e for e in deb_entries()}

    def test_every_listed_file_with_its_mode_and_owner(self):
        for path, mode in CONTENTS:
            with self.subTest(path=path):
                self.assertIn(path, self.entries, "not in the package")
                self.assertEqual(self.entries[path].mode, mode)
                self.assertEqual(self.entries[path].owner, "root/root")

    def test_nothing_else_and_no_empty_folders(self):
        listed = {path for path, _ in CONTENTS}
        extra = [p for p, e in self.entries.items() if not e.mode.startswith("d") and
                 p not in listed]
        self.assertEqual(extra, [], "files in the package that the table does not list")
        for path, e in self.entries.items():
            if e.mode.startswith("d"):
                with self.subTest(folder=path):
                    self.assertEqual((e.mode, e.owner), ("drwxr-xr-x", "root/root"))
                    self.assertTrue(any(p.startswith(path + "/") for p in listed),
                                    "a folder that holds none of the package's files")


class ControlTest(unittest.TestCase):
    def setUp(self):
        self.fields = control_fields()

    def test_fields(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE,
                              text=True, check=True).stdout.strip()
        for name, want in [("Package", "quarnel"), ("Version", ARGS.version),
                           ("Architecture", arch), ("Section", "graphics"),
                           ("Priority", "optional")]:
            with self.subTest(field=name):
                self.assertEqual(self.fields.get(name), want)
        self.assertRegex(self.fields.get("Maintainer", ""), r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
        self.assertEqual(os.path.basename(ARGS.deb), f"quarnel_{ARGS.version}_{arch}.deb")

    def test_summary_and_description(self):
        lines = self.fields.get("Description", "").split("\n")
        summary, body = lines[0], [line[1:] for line in lines[1:]]
        self.assertTrue(0 < len(summary) <= 80, f"summary: {summary!r}")
        self.assertFalse(summary.endswith("."), "a summary is not a sentence")
        self.assertGreaterEqual(len([b for b in body if b.strip() not in ("", ".")]), 3,
                                "the description is a summary alone")

    def test_dependencies_cover_every_library_the_programs_load(self):
        depends = self.fields.get("Depends", "")
        names = {re.match(r"\s*([a-z0-9.+-]+)", d).group(1) for d in depends.split(",")}
        self.assertFalse([n for n in names if n.endswith("-dev")], f"Depends: {depends}")
        for program in programs():
            for soname in needed_libraries(program):
                with self.subTest(program=os.path.basename(program), library=soname):
                    package = owning_package(soname)
                    self.assertIn(package, names, f"{soname} comes from {package}; "
                                                  f"Depends: {depends}")


def programs():
    """Every program the package puts in usr/bin."""
    bin_dir = os.path.join(ARGS.root, "usr/bin")
    found = sorted(os.path.join(bin_dir, f) for f in os.listdir(bin_dir))
    assert found, "no programs in the package"
    return found


def needed_libraries(binary):
    out = subprocess.run(["readelf", "-d", binary], stdout=subprocess.PIPE, text=True,
                         check=True).stdout
    found = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)
    assert found, f"no NEEDED entries in {binary}"
    return found


def owning_package(soname):
    """The Debian package of the library the dynamic linker would load for soname here."""
    cache = subprocess.run(["ldconfig", "-p"], stdout=subprocess.PIPE, text=True,
                           check=True).stdout
    for line in cache.splitlines():
        m = re.match(r"\s*(\S+) \(([^)]*)\) => (\S+)$", line)
        if m and m.group(1) == soname and "x86-64" in m.group(2):
            path = os.path.realpath(m.group(3))
            owner = subprocess.run(["dpkg", "-S", path], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
            if owner.returncode != 0:  # merged /usr: dpkg knows the /lib path
                owner = subprocess.run(["dpkg", "-S", path.removeprefix("/usr")],
                                       stdout=subprocess.PIPE, text=True, check=True)
            return owner.stdout.split(":")[0]
    raise AssertionError(f"{soname} is not in the linker's cache")


class BinaryTest(unittest.TestCase):
    def test_stripped(self):
        for program in programs():
            with self.subTest(program=os.path.basename(program)):
                out = subprocess.run(["readelf", "-S", "-W", program], stdout=subprocess.PIPE,
                                     text=True, check=True).stdout
                sections = re.findall(r"\]\s+(\.\S+)", out)
                self.assertIn(".text", sections, "readelf listed no sections")
                left = [s for s in sections
                        if s in (".symtab", ".comment") or s.startswith(".debug")]
                self.assertEqual(left, [], "symbols, debug information or notes left")

    def test_linked_as_debian_links(self):
        for program in programs():
            with self.subTest(program=os.path.basename(program)):
                out = subprocess.run(["readelf", "-d", "-l", "-W", program],
                                     stdout=subprocess.PIPE, text=True, check=True).stdout
                self.assertIn("GNU_RELRO", out)
                self.assertRegex(out, r"\(FLAGS_1\).*\bNOW\b")
                self.assertRegex(out, r"\(FLAGS_1\).*\bPIE\b")


if __name__ == "__main__":
    parse_args()
    unittest.main(argv=[__file__], verbosity=2)
