"""The PE reader against copies of the real quarnel.exe with single fields changed: each change
must show in what the reader returns, so check_pe.py cannot pass on a misread file; and
check_pe.py against copies with one fault each in the manifest or the icon resources.

Usage: test_pe_file.py EXE
"""
import io
import struct
import sys
import unittest
from contextlib import redirect_stdout

import check_pe
import pe_file

EXE = None


def version_record(data):
    """Offset of VS_FIXEDFILEINFO in the file."""
    at = data.find(struct.pack("<I", pe_file.FIXED_FILE_INFO_SIGNATURE))
    assert at > 0 and data.find(struct.pack("<I", pe_file.FIXED_FILE_INFO_SIGNATURE),
                                at + 1) < 0, "no single VS_FIXEDFILEINFO"
    return at


def utf16_offset(data, text):
    at = data.find(text.encode("utf-16-le"))
    assert at > 0, "%r not in the file" % text
    return at


class PeReaderTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE, "rb") as f:
            cls.data = f.read()
        cls.pe = pe_file.PeFile(cls.data)

    def patched(self, offset, new):
        data = bytearray(self.data)
        data[offset:offset + len(new)] = new
        return bytes(data)

    def info_of(self, data):
        [(_, _, resource)] = pe_file.PeFile(data).resources(pe_file.RT_VERSION)
        return pe_file.VersionInfo(resource)

    def test_fixed_versions_are_read_from_their_own_fields(self):
        at = version_record(self.data)
        # Offset in VS_FIXEDFILEINFO, new value (high word first), file and product version.
        cases = [
            ("dwFileVersionMS", 8, 0x00020003, (2, 3, 0, 0), (1, 0, 0, 0)),
            ("dwFileVersionLS", 12, 0x00070009, (1, 0, 7, 9), (1, 0, 0, 0)),
            ("dwProductVersionMS", 16, 0x00040005, (1, 0, 0, 0), (4, 5, 0, 0)),
            ("dwProductVersionLS", 20, 0x00060008, (1, 0, 0, 0), (1, 0, 6, 8)),
        ]
        for field, offset, value, file_version, product_version in cases:
            with self.subTest(field=field):
                info = self.info_of(self.patched(at + offset, struct.pack("<I", value)))
                self.assertEqual(info.file_version, file_version)
                self.assertEqual(info.product_version, product_version)

    def test_version_strings_are_read_from_the_string_table(self):
        at = utf16_offset(self.data, "ProductVersion")
        # The value follows the key's terminator, aligned to 4 bytes from the block's start.
        value = self.data.find("1.0.0.0".encode("utf-16-le"), at)
        info = self.info_of(self.patched(value, "9".encode("utf-16-le")))
        [(table, strings)] = info.strings.items()
        self.assertEqual(strings["ProductVersion"], "9.0.0.0")
        self.assertEqual(strings["FileVersion"], "1.0.0.0")

    def test_machine_and_subsystem(self):
        pe_at = struct.unpack_from("<I", self.data, 0x3C)[0]
        optional = pe_at + 24
        console = self.patched(optional + 68, struct.pack("<H", pe_file.SUBSYSTEM_WINDOWS_CUI))
        self.assertEqual(pe_file.PeFile(console).subsystem, pe_file.SUBSYSTEM_WINDOWS_CUI)
        other = self.patched(pe_at + 4, struct.pack("<H", 0x1C0))
        self.assertEqual(pe_file.PeFile(other).machine, 0x1C0)
        self.assertEqual(self.pe.machine, pe_file.MACHINE_I386)

    def test_imports_follow_the_import_table(self):
        dlls = [d.lower() for d in self.pe.imported_dlls()]
        self.assertIn("ddraw.dll", dlls)
        at = self.data.find(b"ddraw.dll\0")
        self.assertGreater(at, 0)
        renamed = self.patched(at, b"xxraw.dll")
        self.assertIn("xxraw.dll", pe_file.PeFile(renamed).imported_dlls())

    def test_damaged_files_are_refused(self):
        cases = [
            ("truncated after the headers", self.data[:0x200]),
            ("no MZ", b"ZM" + self.data[2:]),
            ("no PE signature", self.patched(struct.unpack_from("<I", self.data, 0x3C)[0],
                                             b"PX")),
        ]
        for what, data in cases:
            with self.subTest(case=what), self.assertRaises(pe_file.PeError):
                pe = pe_file.PeFile(data)
                [(_, _, resource)] = pe.resources(pe_file.RT_VERSION)
                pe_file.VersionInfo(resource)


class ManifestAndIconFaultTests(unittest.TestCase):
    """Each copy carries one fault a Windows user would meet; check_pe must name it."""

    @classmethod
    def setUpClass(cls):
        with open(EXE, "rb") as f:
            cls.data = f.read()
        pe = pe_file.PeFile(cls.data)
        [(_, _, cls.group)] = pe.resources(pe_file.RT_GROUP_ICON)
        cls.icons = {name: data for name, _, data in pe.resources(pe_file.RT_ICON)}
        cls.resource_root = pe.offset_of(pe.directories[2][0])

    def failures_of(self, data):
        with redirect_stdout(io.StringIO()):
            return check_pe.check_pe(pe_file.PeFile(data), "i386")

    def replaced(self, old, new):
        self.assertEqual(len(old), len(new))
        self.assertEqual(self.data.count(old), 1, "%r is not in the file exactly once" % old)
        return self.data.replace(old, new)

    def at(self, blob, offset, new):
        start = self.data.find(blob)
        self.assertGreater(start, 0)
        data = bytearray(self.data)
        data[start + offset:start + offset + len(new)] = new
        return bytes(data)

    def manifest_type_renumbered(self):
        named, numbered = struct.unpack_from("<HH", self.data, self.resource_root + 12)
        for i in range(named + numbered):
            entry = self.resource_root + 16 + 8 * i
            if struct.unpack_from("<I", self.data, entry)[0] == pe_file.RT_MANIFEST:
                data = bytearray(self.data)
                struct.pack_into("<I", data, entry, 25)
                return bytes(data)
        self.fail("no RT_MANIFEST entry in the resource directory")

    def test_each_fault_is_named(self):
        # What is wrong, the faulty copy, the checks that must fail.
        cases = [
            ("unmanifested (type renumbered)", self.manifest_type_renumbered,
             {"manifest resources (id)"}),
            ("elevation asked for", lambda: self.replaced(b'"asInvoker"', b'"requireAd"'),
             {"requestedExecutionLevel"}),
            ("Windows 10 GUID mistyped", lambda: self.replaced(b"8e0f7a12", b"8e0f7a13"),
             {"supportedOS entries"}),
            ("not DPI aware", lambda: self.replaced(b">true</dpiAware>", b">fals</dpiAware>"),
             {"dpiAware"}),
            ("dpiAware in a namespace Windows ignores",
             lambda: self.replaced(b"SMI/2005/WindowsSettings", b"SMI/2006/WindowsSettings"),
             {"dpiAware", "dpiAware in its place"}),
            ("manifest for another processor", lambda: self.replaced(b'"x86"', b'"x64"'),
             {"manifest identity"}),
            ("manifest not well-formed", lambda: self.replaced(b"</assembly>", b"</assembly/"),
             {"manifest is well-formed XML"}),
            ("16 px entry says 17", lambda: self.at(self.group, 6, b"\x11\x11"),
             {"icon sizes", "icon 17 px: same as quarnel.ico"}),
            ("a pixel of the 32 px image changed",
             lambda: self.at(self.icons[2], 40 + 4 * 100, b"\x01\x02\x03"),
             {"icon 32 px: same as quarnel.ico"}),
            ("16 px entry names the 32 px image",
             lambda: self.at(self.group, 6 + 12, struct.pack("<H", 2)),
             {"icon 16 px: size in the group", "icon 16 px: same as quarnel.ico"}),
        ]
        self.assertEqual(self.failures_of(self.data), [], "the unchanged file must pass")
        for what, make, wanted in cases:
            with self.subTest(fault=what):
                self.assertEqual(set(self.failures_of(make())), wanted)


if __name__ == "__main__":
    EXE = sys.argv.pop(1)
    unittest.main(verbosity=2)
