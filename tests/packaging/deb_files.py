#!/usr/bin/env python3
"""The files of the unpacked .deb as the desktop and the system's tools read them: the desktop
entry, the palette file type, the icons, the manual page, the changelog, the copyright file and
the samples."""
import configparser
import gzip
import os
import re
import shlex
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from debargs import ARGS, parse_args

ICON_SIZES = (16, 32, 48, 64, 128, 256)

# Every text the viewer can show a user: the manual page must explain each one, and the binary
# must hold each one (so the page cannot drift from the program).
MESSAGES = [
    "Tintrel",
    "Warning: Palette file is not specified",
    "Warning: Unable open input file",
    "Warning: Unable read palette from file",
    "Only animated colors will be shown",
    "Quarnel Pallette Demo",
    "Unable register window class",
    "Unable create window",
]
MANUAL_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "FILE FORMAT", "MESSAGES",
                   "EXIT STATUS", "FILES"]


def root(path):
    return os.path.join(ARGS.root, path.lstrip("/"))


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def desktop_entry(name="quarnel.desktop"):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(root("usr/share/applications/" + name), encoding="utf-8")
    return parser["Desktop Entry"]


def entry_types(entry):
    return [t for t in entry.get("MimeType", "").split(";") if t]


class ScratchDesktop:
    """The package's MIME definitions and desktop entries over the system's shared MIME
    database, in a scratch data folder, as GIO reads them after the package's triggers ran."""

    def __init__(self, tmp):
        self.share = os.path.join(tmp, "share")
        packages = os.path.join(self.share, "mime", "packages")
        os.makedirs(packages)
        shutil.copy("/usr/share/mime/packages/freedesktop.org.xml", packages)
        for name in os.listdir(root("usr/share/mime/packages")):
            shutil.copy(root("usr/share/mime/packages/" + name), packages)
        subprocess.run(["update-mime-database", os.path.join(self.share, "mime")],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=True)
        applications = os.path.join(self.share, "applications")
        shutil.copytree(root("usr/share/applications"), applications)
        subprocess.run(["update-desktop-database", applications], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, check=True)
        # GIO passes over an entry whose TryExec program is not on the PATH.
        path = root("usr/bin") + os.pathsep + os.environ.get("PATH", "")
        self.env = dict(os.environ, PATH=path, XDG_DATA_DIRS=self.share,
                        XDG_DATA_HOME=os.path.join(tmp, "home"),
                        XDG_CONFIG_HOME=os.path.join(tmp, "config"), XDG_CONFIG_DIRS=tmp)

    def content_type(self, path):
        out = subprocess.run(["gio", "info", "-a", "standard::content-type", path],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             env=self.env, check=True).stdout
        return re.search(r"standard::content-type: (\S+)", out).group(1)

    def default_application(self, mime_type):
        out = subprocess.run(["gio", "mime", mime_type], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=self.env, check=True).stdout
        found = re.search(r"Default application for .*: (\S+)", out)
        return found.group(1) if found else out


def png_size(path):
    data = read(path)
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", f"{path}: not a PNG"
    return struct.unpack(">II", data[16:24])


def assert_gzip_without_name_or_time(case, path):
    header = read(path)[:10]
    case.assertEqual(header[:3], b"\x1f\x8b\x08", f"{path}: not gzip")
    case.assertEqual(header[3] & 0x08, 0, f"{path}: the gzip header keeps a file name")
    case.assertEqual(header[4:8], b"\0\0\0\0", f"{path}: the gzip header keeps a time")
    case.assertEqual(header[8], 2, f"{path}: not compressed at the highest level")


class DesktopEntryTest(unittest.TestCase):
    def test_valid(self):
        run = subprocess.run(["desktop-file-validate",
                              root("usr/share/applications/quarnel.desktop")],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual((run.returncode, run.stdout), (0, ""))

    def test_menu_command_and_icon(self):
        entry = desktop_entry()
        self.assertEqual(entry.get("Type"), "Application")
        self.assertEqual(entry.get("Terminal"), "false")
        self.assertIn("Graphics", entry.get("Categories", "").split(";"))
        command = shlex.split(entry.get("Exec", ""))
        self.assertEqual(command[1:], ["%f"], "one file, passed as the first argument")
        for program in (command[0], entry.get("TryExec")):
            self.assertTrue(os.access(root("usr/bin/" + program), os.X_OK),
                            f"{program} is not a program in the package's usr/bin")
        icon = entry.get("Icon", "")
        for n in ICON_SIZES:
            with self.subTest(size=n):
                path = root(f"usr/share/icons/hicolor/{n}x{n}/apps/{icon}.png")
                self.assertEqual(png_size(path), (n, n))
                self.assertEqual(read(path), read(os.path.join(
                    ARGS.source, f"packaging/icons/hicolor/{n}x{n}/apps/quarnel.png")))

    def test_opens_palette_files(self):
        """The entry's types are defined by the package, and the system's database made from
        its definition gives a .pal file that type."""
        types = [t for t in desktop_entry().get("MimeType", "").split(";") if t]
        self.assertTrue(types, "the entry opens no file type")
        with tempfile.TemporaryDirectory() as tmp:
            mime = os.path.join(tmp, "mime")
            shutil.copytree(root("usr/share/mime"), mime)
            subprocess.run(["update-mime-database", mime], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, check=True)
            globs = read(os.path.join(mime, "globs2"), "r")
            pal_types = re.findall(r"^\d+:([^:]+):\*\.pal$", globs, re.M)
            # The other types that glob *.pal are the converter's, told apart by their magic.
            converter_types = entry_types(desktop_entry("quarnel-convert.desktop"))
            self.assertEqual(sorted(set(pal_types) - set(converter_types)), types[:1],
                             f"globs2: {globs}")
            for t in types:
                self.assertTrue(os.path.exists(os.path.join(mime, t + ".xml")),
                                f"{t} is not defined by the package")


class ConverterEntryTest(unittest.TestCase):
    """The converter's hidden entry: valid, not in the menu, --view on one file, for the types of
    the other palette formats, defined by the package only where the shared database lacks them;
    and the file types a file manager finds for real palettes, with the entry each opens in."""
    name = "quarnel-convert.desktop"

    def test_valid_hidden_and_its_command(self):
        run = subprocess.run(["desktop-file-validate", root("usr/share/applications/" + self.name)],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual((run.returncode, run.stdout), (0, ""))
        entry = desktop_entry(self.name)
        self.assertEqual(entry.get("NoDisplay"), "true")
        self.assertEqual(shlex.split(entry.get("Exec", "")), ["quarnel-convert", "--view", "%f"])
        self.assertTrue(os.access(root("usr/bin/" + entry.get("TryExec")), os.X_OK))
        self.assertEqual(entry.get("Icon"), desktop_entry().get("Icon"))

    def test_types_defined_only_where_the_shared_database_lacks_them(self):
        shared = read("/usr/share/mime/packages/freedesktop.org.xml", "r")
        defined = ElementTree.parse(root("usr/share/mime/packages/quarnel.xml")).getroot()
        namespace = "{http://www.freedesktop.org/standards/shared-mime-info}"
        ours = [t.get("type") for t in defined.iter(namespace + "mime-type")]
        types = entry_types(desktop_entry(self.name))
        self.assertEqual(sorted(ours), sorted(types + entry_types(desktop_entry())))
        for t in ours:
            with self.subTest(type=t):
                self.assertNotIn(f'type="{t}"', shared)

    def test_palettes_get_their_types_and_open_in_their_entries(self):
        with tempfile.TemporaryDirectory() as tmp:
            desktop = ScratchDesktop(tmp)
            files = os.path.join(tmp, "files")
            os.mkdir(files)
            convert = root("usr/bin/quarnel-convert")
            gimp = os.path.join(files, "Ega.gpl")
            shutil.copy("/usr/share/gimp/2.0/palettes/Ega.gpl", gimp)
            made = {"jasc.pal": "jasc", "riff.pal": "riff", "table.act": "act",
                    "swatch.ase": "ase", "swatch.aco": "aco", "bom.pal": None}
            for name, to in made.items():
                if to:
                    subprocess.run([convert, gimp, os.path.join(files, name), "--to", to],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            with open(os.path.join(files, "bom.pal"), "wb") as f:
                f.write(b"\xef\xbb\xbfJASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n")
            shutil.copy(root("usr/share/quarnel/rainbow.pal"), os.path.join(files, "six.pal"))
            expected = {
                "Ega.gpl": ("application/x-gimp-palette", self.name),
                "jasc.pal": ("application/x-jasc-palette", self.name),
                "bom.pal": ("application/x-jasc-palette", self.name),
                "riff.pal": ("application/x-riff-palette", self.name),
                "table.act": ("application/x-adobe-color-table", self.name),
                "swatch.ase": ("application/x-adobe-swatch-exchange", self.name),
                "swatch.aco": ("application/x-photoshop-color-swatch", self.name),
                # The viewer's own file has no magic: a .pal that is none of the others.
                "six.pal": ("application/x-quarnel-palette", "quarnel.desktop"),
            }
            for name, (mime_type, entry) in expected.items():
                with self.subTest(file=name):
                    self.assertEqual(desktop.content_type(os.path.join(files, name)), mime_type)
                    self.assertEqual(desktop.default_application(mime_type), entry)


class ManualPageTest(unittest.TestCase):
    page = "usr/share/man/man1/quarnel.1.gz"
    sections = MANUAL_SECTIONS

    def rendered(self):
        env = dict(os.environ, LANG="C", LC_ALL="C", MANWIDTH="1000")
        env.pop("MAN_KEEP_FORMATTING", None)
        run = subprocess.run(["man", "-l", root(self.page)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=env)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        return run.stdout

    def test_groff_finds_nothing_to_warn_about(self):
        source = gzip.decompress(read(root(self.page)))
        run = subprocess.run(["groff", "-man", "-ww", "-z"], input=source,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual((run.returncode, run.stderr.decode()), (0, ""))
        assert_gzip_without_name_or_time(self, root(self.page))

    def test_sections_and_version(self):
        text = self.rendered()
        headings = re.findall(r"^([A-Z][A-Z ]+)$", text, re.M)
        for section in self.sections:
            self.assertIn(section, headings)
        self.assertRegex(text.splitlines()[-1], rf"^quarnel {re.escape(ARGS.version)}\s")

    def test_every_message_the_viewer_shows(self):
        text = " ".join(self.rendered().split())
        binary = read(root("usr/bin/quarnel"))
        for message in MESSAGES:
            with self.subTest(message=message):
                self.assertIn(message.encode(), binary, "the viewer does not show this")
                self.assertTrue(message in text, "the manual page does not explain this")

    def test_files_are_the_packages_samples(self):
        text = self.rendered()
        files = text[text.index("\nFILES\n"):]
        named = set(re.findall(r"(/\S+\.pal)\b", files))
        shipped = {"/" + os.path.relpath(os.path.join(d, f), ARGS.root)
                   for d, _, fs in os.walk(root("usr/share/quarnel")) for f in fs}
        self.assertEqual(named, shipped)


class ViewerPageTextTest(unittest.TestCase):
    """What the viewer's page tells a Linux user beyond the form the checks above read."""
    page = ManualPageTest.page
    rendered = ManualPageTest.rendered

    def section(self, name):
        text = self.rendered()
        start = text.index(f"\n{name}\n")
        end = re.search(r"^[A-Z][A-Z ]+$", text[start + len(name) + 2:], re.M)
        return " ".join(text[start:start + len(name) + 2 + (end.start() if end else 0)].split())

    def test_options_print_and_exit_and_double_dash_opens_a_file(self):
        synopsis = self.section("SYNOPSIS")
        self.assertIn("quarnel --help | --version", synopsis)
        options = self.section("OPTIONS")
        for words in ("--help Print a short usage on standard output and exit with status 0",
                      f"--version Print quarnel {ARGS.version} on standard output and exit "
                      "with status 0", "without a window",
                      "quarnel -- --help opens a file named --help"):
            with self.subTest(words=words):
                self.assertIn(words, options)

    def test_warning_caption_and_texts_are_the_programs_own(self):
        messages = self.section("MESSAGES")
        self.assertIn("caption Tintrel, the viewer's own name for its warning box", messages)
        self.assertIn("Every text below is the viewer's own", messages)


class RecordManualPageTest(ManualPageTest):
    """The recording tool's page: the same checks of form, and every option its usage names."""
    page = "usr/share/man/man1/quarnel-record.1.gz"
    sections = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "MESSAGES", "EXIT STATUS", "FILES"]

    def test_every_message_the_viewer_shows(self):
        text = " ".join(self.rendered().split())
        usage = subprocess.run([root("usr/bin/quarnel-record"), "--help"], stdout=subprocess.PIPE,
                               text=True, check=True).stdout
        options = set(re.findall(r"--[a-z]+", usage))
        self.assertGreaterEqual(options, {"--seconds", "--brighter", "--slower", "--scale"})
        for option in options:
            with self.subTest(option=option):
                self.assertIn(option, text)
        for status in re.findall(r"\b(\d) (?:recorded|usage|the recording)", usage):
            with self.subTest(status=status):
                self.assertRegex(text, rf"EXIT STATUS.* {status} [A-Z]")

    def test_files_are_the_packages_samples(self):
        files = self.rendered()
        files = files[files.index("\nFILES\n"):]
        self.assertIn("/usr/share/quarnel/", files)
        self.assertTrue(os.path.isdir(root("usr/share/quarnel")))


class ConvertManualPageTest(ManualPageTest):
    """The converter's page: the same checks of form, every option and format its help names,
    and every exit status."""
    page = "usr/share/man/man1/quarnel-convert.1.gz"
    sections = ["NAME", "SYNOPSIS", "DESCRIPTION", "FORMATS", "OPTIONS", "MESSAGES",
                "EXIT STATUS", "FILES"]

    def test_every_message_the_viewer_shows(self):
        text = " ".join(self.rendered().split())
        usage = subprocess.run([root("usr/bin/quarnel-convert"), "--help"],
                               stdout=subprocess.PIPE, text=True, check=True).stdout
        options = set(re.findall(r"--[a-z]+", usage))
        self.assertGreaterEqual(options, {"--from", "--to", "--depth", "--name", "--view"})
        for option in options:
            with self.subTest(option=option):
                self.assertIn(option, text)
        written, read_only = re.search(r"formats: ([a-z ]+); ([a-z ]+)", usage).groups()
        formats = written.split() + read_only.split()
        self.assertGreaterEqual(set(written.split()), {"vga", "gpl", "act", "ase", "aco", "txt"})
        self.assertGreaterEqual(set(read_only.split()), {"png", "gif", "strip", "pcx", "bmp"})
        for name in formats:
            with self.subTest(format=name):
                self.assertRegex(text, rf"FORMATS.* {name} ")
        for status in "0123":
            with self.subTest(status=status):
                self.assertRegex(text, rf"EXIT STATUS.* {status} [A-Z]")

    test_files_are_the_packages_samples = RecordManualPageTest.test_files_are_the_packages_samples


class DocumentsTest(unittest.TestCase):
    doc = "usr/share/doc/quarnel"

    def test_changelog(self):
        path = root(self.doc + "/changelog.gz")
        assert_gzip_without_name_or_time(self, path)
        with tempfile.NamedTemporaryFile() as plain:
            plain.write(gzip.decompress(read(path)))
            plain.flush()
            run = subprocess.run(["dpkg-parsechangelog", "-l", plain.name],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(run.stderr, "")
        fields = dict(line.split(": ", 1) for line in run.stdout.splitlines() if ": " in line
                      and not line.startswith(" "))
        self.assertEqual((fields.get("Source"), fields.get("Version")), ("quarnel", ARGS.version))

    def test_copyright_is_machine_readable_and_holds_the_licence(self):
        text = read(root(self.doc + "/copyright"), "r")
        paragraphs = [p for p in text.split("\n\n") if p.strip()]
        self.assertEqual(paragraphs[0].splitlines()[0],
                         "Format: https://www.debian.org/doc/packaging-manuals/"
                         "copyright-format/1.0/")
        files = [p for p in paragraphs if p.startswith("Files: *\n")]
        self.assertEqual(len(files), 1, "one paragraph for every file")
        name = re.search(r"^License: (\S+)$", files[0], re.M).group(1)
        self.assertRegex(files[0], r"(?m)^Copyright: .*the Quarnel developers$")
        body = [p for p in paragraphs if p.startswith(f"License: {name}\n")]
        self.assertEqual(len(body), 1, f"no text for the licence {name}")
        text_lines = ["" if line == " ." else line[1:] for line in body[0].splitlines()[1:]]
        licence = read(os.path.join(ARGS.source, "LICENSE"), "r")
        self.assertEqual("\n".join(text_lines).strip(),
                         licence[licence.index("Permission is hereby granted"):].strip())

    def test_paths_in_the_readme_are_in_the_package(self):
        readme = read(os.path.join(ARGS.source, "README.md"), "r")
        paths = set(re.findall(r"/usr/(?:bin|share)/[A-Za-z0-9_.<>/-]*[A-Za-z0-9_/]", readme))
        self.assertIn("/usr/share/quarnel/rainbow.pal", paths)
        for path in sorted(p for p in paths if "<" not in p):
            with self.subTest(path=path):
                self.assertTrue(os.path.exists(root(path)), "named in the README, not packaged")

    def test_links_in_the_documents_resolve(self):
        """Every relative link and picture of the installed documents, and of the same documents
        in the source tree, names a file that is there, and a heading where it names one."""
        for top in (os.path.normpath(root(self.doc)), os.path.normpath(ARGS.source)):
            for name in ("README.md", "docs/DEVELOPING.md"):
                path = os.path.join(top, name)
                for target in markdown_links(read(path, "r")):
                    with self.subTest(document=path, link=target):
                        file_part, _, anchor = target.partition("#")
                        linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part))
                        self.assertTrue(os.path.isfile(linked), f"{linked} is not there")
                        self.assertTrue(linked.startswith(top + os.sep), "outside the tree")
                        if anchor:
                            self.assertIn(anchor, heading_anchors(read(linked, "r")))

    def test_readme_is_for_users(self):
        """The README keeps to what a user needs; what developers need is one link away."""
        readme = read(root(self.doc + "/README.md"), "r")
        headings = re.findall(r"^##+ (.*)$", readme, re.M)
        for heading in ("Install", "Debian and Ubuntu", "Windows", "Use", "Keys", "Recording",
                        "The two commands"):
            with self.subTest(heading=heading):
                self.assertIn(heading, headings)
        for command in ("./run.sh [palette-file]", "./test.sh"):
            self.assertIn(command, readme)
        pictures = re.findall(r"!\[[^\]]*\]\(([^)]+)\)", readme)
        self.assertEqual(pictures, ["docs/screenshot.png", "docs/cycling.gif"])
        self.assertIn("docs/DEVELOPING.md", markdown_links(readme))
        for developer_matter in ("Benchmarks", "Tests", "Layout", "Processor use"):
            with self.subTest(heading=developer_matter):
                self.assertNotIn(developer_matter, headings)
        notes = re.findall(r"^##+ (.*)$", read(root(self.doc + "/docs/DEVELOPING.md"), "r"),
                           re.M)
        for heading in ("Layout", "Tests", "Benchmarks", "Processor use",
                        "Presenting and waiting", "The package"):
            with self.subTest(notes=heading):
                self.assertIn(heading, notes)

    def test_documents_and_samples_as_in_the_source(self):
        for name in ("README.md", "docs/DEVELOPING.md", "docs/screenshot.png",
                     "docs/cycling.gif"):
            with self.subTest(document=name):
                self.assertEqual(read(root(self.doc + "/" + name)),
                                 read(os.path.join(ARGS.source, name)))
        source = sorted(f for f in os.listdir(os.path.join(ARGS.source, "samples"))
                        if f.endswith(".pal"))
        self.assertEqual(sorted(os.listdir(root("usr/share/quarnel"))), source)
        for name in source:
            with self.subTest(sample=name):
                self.assertEqual(read(root("usr/share/quarnel/" + name)),
                                 read(os.path.join(ARGS.source, "samples", name)))


def markdown_links(text):
    """The relative targets of a Markdown text's links and pictures (code spans left out)."""
    text = re.sub(r"`[^`\n]*`", "", re.sub(r"(?m)^    .*$", "", text))
    targets = re.findall(r"\]\(([^)\s]+)\)", text)
    return [t for t in targets if not re.match(r"[a-z]+:", t) and not t.startswith("#")]


def heading_anchors(text):
    """The anchors a Markdown renderer gives the headings: lower case, spaces to hyphens, other
    punctuation dropped."""
    return {re.sub(r"[^a-z0-9 _-]", "", h.strip().lower()).replace(" ", "-")
            for h in re.findall(r"^#+ (.*)$", text, re.M)}


class MetainfoTest(unittest.TestCase):
    """The software centres' listing: valid for AppStream's own validator, and naming the
    package's desktop entry, program, file type and version."""
    path = "usr/share/metainfo/io.github.quarnel.quarnel.metainfo.xml"

    def test_valid(self):
        for command in (["validate", "--pedantic", root(self.path)],
                        ["validate-tree", "--pedantic", ARGS.root]):
            with self.subTest(command=command[0]):
                run = subprocess.run(["appstreamcli"] + command + ["--no-net"],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True)
                self.assertEqual(run.returncode, 0, run.stdout)
                issues = [line for line in run.stdout.splitlines() if re.match(r"[EWIP]: ", line)]
                self.assertEqual(issues, [])

    def test_names_what_the_package_holds(self):
        component = ElementTree.parse(root(self.path)).getroot()
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertEqual(component.findtext("id") + ".metainfo.xml", os.path.basename(self.path))
        entry = desktop_entry()
        self.assertEqual(component.findtext("name"), entry.get("Name"))
        launchable = component.findtext("launchable[@type='desktop-id']")
        self.assertTrue(os.path.isfile(root("usr/share/applications/" + launchable)))
        for binary in component.iterfind("provides/binary"):
            self.assertTrue(os.access(root("usr/bin/" + binary.text), os.X_OK), binary.text)
        self.assertEqual([m.text for m in component.iterfind("provides/mediatype")],
                         [t for t in entry.get("MimeType").split(";") if t])
        self.assertEqual([r.get("version") for r in component.iterfind("releases/release")][:1],
                         [ARGS.version])


if __name__ == "__main__":
    parse_args()
    unittest.main(argv=[__file__], verbosity=2)
