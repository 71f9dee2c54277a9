"""Static checks of a built quarnel.exe: a GUI program for the expected machine, importing only
system DLLs (both run-times linked in), carrying version 1.0.0.0 in its version resource, one
application manifest (asInvoker, the supported Windows versions, DPI aware) and the file icon
made from packaging/icons/quarnel.ico.

Usage: check_pe.py EXE i386|amd64
"""
import os
import sys
import xml.etree.ElementTree as ET

import pe_file

# Machine, optional header magic, and the processor the manifest names.
MACHINES = {
    "i386": (pe_file.MACHINE_I386, 0x10B, "x86"),
    "amd64": (pe_file.MACHINE_AMD64, 0x20B, "amd64"),
}
ICON_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                         "icons", "quarnel.ico")
ICON_SIZES = [16, 32, 48, 256]
# The compatibility GUIDs Windows defines for Vista, 7, 8, 8.1 and 10/11.
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
EXPECTED_VERSION = (1, 0, 0, 0)
EXPECTED_VERSION_TEXT = "1.0.0.0"
# What Windows itself provides; a mingw run-time DLL here would make the exe fail on a bare system.
SYSTEM_DLLS = {"ddraw.dll", "kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}
REQUIRED_DLLS = {"ddraw.dll", "user32.dll", "gdi32.dll"}


def check(exe, machine_name):
    return check_pe(pe_file.read(exe), machine_name)


def check_pe(pe, machine_name):
    failures = []

    def expect(what, seen, wanted):
        ok = seen == wanted
        print("%s %s: %r%s" % ("ok  " if ok else "FAIL", what, seen,
                                "" if ok else " (expected %r)" % (wanted,)))
        if not ok:
            failures.append(what)

    machine, magic, manifest_arch = MACHINES[machine_name]
    expect("machine", hex(pe.machine), hex(machine))
    expect("optional header magic", hex(pe.magic), hex(magic))
    expect("subsystem", pe.subsystem, pe_file.SUBSYSTEM_WINDOWS_GUI)
    expect("is a DLL", bool(pe.characteristics & pe_file.FILE_DLL), False)

    dlls = {name.lower() for name in pe.imported_dlls()}
    expect("imports outside the system's DLLs", sorted(dlls - SYSTEM_DLLS), [])
    expect("missing imports", sorted(REQUIRED_DLLS - dlls), [])

    versions = pe.resources(pe_file.RT_VERSION)
    expect("version resources", len(versions), 1)
    if versions:
        info = pe_file.VersionInfo(versions[0][2])
        expect("FILEVERSION", info.file_version, EXPECTED_VERSION)
        expect("PRODUCTVERSION", info.product_version, EXPECTED_VERSION)
        expect("string tables", sorted(info.strings), ["040904E4"])
        for table, strings in sorted(info.strings.items()):
            for name in ("FileVersion", "ProductVersion"):
                expect("%s %s" % (table, name), strings.get(name), EXPECTED_VERSION_TEXT)
            expect("%s ProductName" % table, strings.get("ProductName"), "Quarnel Pallette Demo")

    # The loader reads a program's manifest from RT_MANIFEST id 1; a second one (a default the
    # linker might add) would mean one of them is ignored.
    manifests = pe.resources(pe_file.RT_MANIFEST)
    expect("manifest resources (id)", [name for name, _, _ in manifests], [1])
    if manifests:
        check_manifest(manifests[0][2], manifest_arch, expect)

    groups = pe.resources(pe_file.RT_GROUP_ICON)
    expect("icon groups", len(groups), 1)
    if groups:
        check_icons(pe, pe_file.icon_group(groups[0][2]), expect)
    return failures


def check_manifest(data, manifest_arch, expect):
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        expect("manifest is well-formed XML", str(e), "")
        return
    expect("manifest root", root.tag, ASM_V1 + "assembly")
    identity = root.find(ASM_V1 + "assemblyIdentity")
    expect("manifest identity", None if identity is None else (
        identity.get("version"), identity.get("processorArchitecture"), identity.get("type")),
        (EXPECTED_VERSION_TEXT, manifest_arch, "win32"))
    levels = [(e.get("level"), e.get("uiAccess"))
              for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
    expect("requestedExecutionLevel", levels, [("asInvoker", "false")])
    ids = [e.get("Id", "").lower() for e in root.iter(COMPATIBILITY + "supportedOS")]
    expect("supportedOS entries", sorted(ids), sorted(SUPPORTED_OS))
    dpi = [(e.text or "").strip().lower() for e in root.iter(WINDOWS_SETTINGS_2005 + "dpiAware")]
    expect("dpiAware", dpi, ["true"])
    # Where the elements sit matters as much as their names: Windows ignores them elsewhere.
    paths = {
        "requestedExecutionLevel": ASM_V3 + "trustInfo/" + ASM_V3 + "security/" + ASM_V3 +
        "requestedPrivileges/" + ASM_V3 + "requestedExecutionLevel",
        "supportedOS": COMPATIBILITY + "compatibility/" + COMPATIBILITY + "application/" +
        COMPATIBILITY + "supportedOS",
        "dpiAware": ASM_V3 + "application/" + ASM_V3 + "windowsSettings/" +
        WINDOWS_SETTINGS_2005 + "dpiAware",
    }
    for name, path in paths.items():
        expect("%s in its place" % name, len(root.findall(path)) > 0, True)


def check_icons(pe, group, expect):
    """The group lists 16, 32, 48 and 256 px, and each entry's RT_ICON is the icon file's image
    of that size, byte for byte."""
    expect("icon sizes", [(w, h) for w, h, _, _, _ in group], [(s, s) for s in ICON_SIZES])
    icons = {name: data for name, _, data in pe.resources(pe_file.RT_ICON)}
    expect("icon images", len(icons), len(ICON_SIZES))
    with open(ICON_FILE, "rb") as f:
        images = {w: (bits, data) for w, _, bits, data in pe_file.ico_images(f.read())}
    for width, _, bits, size, icon_id in group:
        data = icons.get(icon_id)
        expect("icon %d px: size in the group" % width, size, None if data is None else len(data))
        expect("icon %d px: same as %s" % (width, os.path.basename(ICON_FILE)),
               (bits, data) == images.get(width), True)


def main():
    exe, machine_name = sys.argv[1], sys.argv[2]
    print("checking %s as %s" % (exe, machine_name))
    failures = check(exe, machine_name)
    print("%d failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
