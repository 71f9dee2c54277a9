"""The Windows installer as files, checked on any machine (no Windows code runs): it lies in
build/packages beside the zip and is newer than what it packs; it carries the version resource and
one manifest (asInvoker, the supported Windows versions, DPI aware); it installs exactly the zip's
files and the converter Explorer runs, which is a GUI program (no console window opens) of the
same build; and the script it is made from names the file types, never .txt.

Usage: installer_static.py INSTALLER ZIP STAGE_DIR FILES_NSH NSIS_SCRIPT [tests...]
"""
import os
import re
import sys
import unittest
import xml.etree.ElementTree as ET
import zipfile

import check_pe
import pe_file

INSTALLER = ZIP = STAGE = FILES_NSH = NSIS_SCRIPT = None
VERSION = (1, 0, 0, 0)
VERSION_TEXT = "1.0.0.0"
PRODUCT = "Quarnel Pallette Demo"
MACHINES = {"i386": pe_file.MACHINE_I386, "x86-64": pe_file.MACHINE_AMD64,
            "amd64": pe_file.MACHINE_AMD64}


def check_setup_pe(path, machine):
    """The installer's or the uninstaller's PE: a GUI program for the machine, version resource
    and manifest. Returns what is wrong, one line each."""
    failures = []

    def expect(what, seen, wanted):
        if seen != wanted:
            failures.append("%s: %r (expected %r)" % (what, seen, wanted))

    pe = pe_file.read(path)
    expect("machine", hex(pe.machine), hex(MACHINES[machine]))
    expect("subsystem", pe.subsystem, pe_file.SUBSYSTEM_WINDOWS_GUI)
    versions = pe.resources(pe_file.RT_VERSION)
    expect("version resources", len(versions), 1)
    if versions:
        info = pe_file.VersionInfo(versions[0][2])
        expect("FILEVERSION", info.file_version, VERSION)
        expect("PRODUCTVERSION", info.product_version, VERSION)
        expect("string tables", len(info.strings), 1)
        for strings in info.strings.values():
            for name in ("FileVersion", "ProductVersion"):
                expect(name, strings.get(name), VERSION_TEXT)
            expect("ProductName", strings.get("ProductName"), PRODUCT)
    manifests = pe.resources(pe_file.RT_MANIFEST)
    expect("manifest resources (id)", [name for name, _, _ in manifests], [1])
    if manifests:
        try:
            root = ET.fromstring(manifests[0][2])
        except ET.ParseError as e:
            failures.append("manifest: %s" % e)
            return failures
        levels = [(e.get("level"), e.get("uiAccess"))
                  for e in root.iter(check_pe.ASM_V3 + "requestedExecutionLevel")]
        expect("requestedExecutionLevel", levels, [("asInvoker", "false")])
        ids = {e.get("Id", "").lower() for e in root.iter(check_pe.COMPATIBILITY + "supportedOS")}
        expect("supportedOS missing", sorted(check_pe.SUPPORTED_OS - ids), [])
        dpi = [(e.text or "").strip().lower()
               for e in root.iter(check_pe.WINDOWS_SETTINGS_2005 + "dpiAware")]
        expect("dpiAware", dpi, ["true"])
    return failures


def without_time_stamp(data):
    """The file with a PE's time stamp and checksum blanked: strip writes the time it ran in the
    header, and the checksum over it, so the zip's and the installer's copies of one build differ
    in these alone."""
    if data[:2] != b"MZ" or len(data) < 0x40:
        return data
    pe = int.from_bytes(data[0x3C:0x40], "little")
    if data[pe:pe + 4] != b"PE\0\0":
        return data
    checksum = pe + 24 + 64
    return (data[:pe + 8] + bytes(4) + data[pe + 12:checksum] + bytes(4) +
            data[checksum + 4:])


def listed_files(files_nsh):
    with open(files_nsh) as f:
        return sorted(re.findall(r'^\s*!insertmacro \$\{CALL\} "([^"]+)"$', f.read(), re.M))


class InstallerFiles(unittest.TestCase):
    def test_installer_lies_beside_the_zip_and_is_newer_than_its_files(self):
        self.assertEqual(os.path.dirname(INSTALLER), os.path.dirname(ZIP))
        self.assertEqual(os.path.basename(INSTALLER), "quarnel-%s-win32-setup.exe" % VERSION_TEXT)
        for name in ("quarnel.exe", "quarnel-convert.exe", "quarnel-convertw.exe"):
            with self.subTest(file=name):
                self.assertGreaterEqual(os.path.getmtime(INSTALLER),
                                        os.path.getmtime(os.path.join(STAGE, name)),
                                        "scripts/build-win32.sh remakes the installer")

    def test_installer_carries_version_and_manifest(self):
        self.assertEqual(check_setup_pe(INSTALLER, "i386"), [])

    def test_installs_the_zips_files_and_the_gui_converter(self):
        with zipfile.ZipFile(ZIP) as z:
            zipped = sorted(i.filename.replace("/", "\\") for i in z.infolist()
                            if not i.is_dir())
        listed = listed_files(FILES_NSH)
        self.assertEqual(listed, sorted(zipped + ["quarnel-convertw.exe"]))
        staged = sorted(os.path.relpath(os.path.join(root, n), STAGE).replace("/", "\\")
                        for root, _, names in os.walk(STAGE) for n in names)
        self.assertEqual(staged, listed, "the staged files against the list NSIS installs")
        with zipfile.ZipFile(ZIP) as z:
            for name in zipped:
                with self.subTest(file=name):
                    with open(os.path.join(STAGE, *name.split("\\")), "rb") as f:
                        self.assertEqual(without_time_stamp(f.read()),
                                         without_time_stamp(z.read(name.replace("\\", "/"))))

    def test_explorers_converter_is_a_gui_build_of_the_console_one(self):
        gui = pe_file.read(os.path.join(STAGE, "quarnel-convertw.exe"))
        console = pe_file.read(os.path.join(STAGE, "quarnel-convert.exe"))
        self.assertEqual(gui.subsystem, pe_file.SUBSYSTEM_WINDOWS_GUI, "no console window")
        self.assertEqual(console.subsystem, pe_file.SUBSYSTEM_WINDOWS_CUI)
        self.assertEqual(gui.machine, console.machine)
        self.assertEqual(sorted(n.lower() for n in gui.imported_dlls()),
                         sorted(n.lower() for n in console.imported_dlls()))

    def test_the_script_names_the_palette_types_and_not_txt(self):
        with open(NSIS_SCRIPT) as f:
            script = f.read()
        types = re.findall(r'!insertmacro \$\{CALL\} "(\.[a-z]+)" "([^"]+)"', script)
        self.assertEqual([ext for ext, _ in types], [".pal", ".gpl", ".act", ".ase", ".aco"])
        self.assertEqual([progid for _, progid in types],
                         ["Quarnel" + ext for ext, _ in types])
        self.assertNotRegex(script, r'"\.txt"', "a .txt association")


def main():
    global INSTALLER, ZIP, STAGE, FILES_NSH, NSIS_SCRIPT
    INSTALLER, ZIP, STAGE, FILES_NSH, NSIS_SCRIPT = (os.path.abspath(a) for a in sys.argv[1:6])
    for path in (INSTALLER, ZIP, STAGE, FILES_NSH):
        if not os.path.exists(path):
            sys.exit("%s is missing: scripts/build-win32.sh makes it" % path)
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[6:]])


if __name__ == "__main__":
    main()
