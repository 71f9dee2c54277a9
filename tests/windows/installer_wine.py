"""The Windows installer under Wine, in a prefix of these checks' own: silent installs for this
user and for all users, what they put where (files, the Start menu shortcut, the file types and
their "Open with" entries, the Apps & features entry), palettes opened through the file types
(the viewer full screen with their exact colours, Esc giving 0), an install over an installed
copy, and the silent uninstall leaving nothing of ours (the prefix compared before and after).

Wine facts these rely on (Wine 8):
- every program runs elevated (its token is TokenElevationTypeFull), so the installer's default
  there is the all-users install; the per-user one is asked for with /CurrentUser;
- Wine's HKEY_CLASSES_ROOT is HKLM\\Software\\Classes alone: Windows adds the user's
  HKCU\\Software\\Classes to it, Wine does not, so `wine start` finds the types of an all-users
  install only; a per-user type is opened here by its registered command, as Windows' shell would;
- NSIS's uninstaller runs as a copy in %TEMP%, deleted at the next restart (`wineboot -r`);
- winemenubuilder would copy the shortcuts into this machine's own menus: it is turned off.

Usage: installer_wine.py STATE_DIR INSTALLER32 STAGE32 INSTALLER64 STAGE64 NSIS_SCRIPT
       [--make-prefix | tests...]
STATE_DIR is where wine_prefix.py left target.json (which build runs here, and why); the
installer and its staged files of that build are the ones checked. --make-prefix makes the
checks' prefix afresh.
"""
import getpass
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import e2elib  # noqa: E402
import installer_lib  # noqa: E402
import installer_static  # noqa: E402
import picture_model  # noqa: E402
import winelib  # noqa: E402

SCREEN = e2elib.Geometry(640, 480)
PRODUCT = "Quarnel Pallette Demo"
VERSION = "1.0.0.0"
PUBLISHER = "the Quarnel developers"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quarnel"
# The file types "Open with" offers the viewer for: extension, ProgID, what Explorer calls it.
# .txt (paint.net) is far too general to claim, and image types stay out.
TYPES = [
    (".pal", "Quarnel.pal", "Palette"),
    (".gpl", "Quarnel.gpl", "GIMP palette"),
    (".act", "Quarnel.act", "Adobe Color Table"),
    (".ase", "Quarnel.ase", "Adobe Swatch Exchange"),
    (".aco", "Quarnel.aco", "Photoshop swatches"),
]
OPENER = "quarnel-convertw.exe"
FAILURE_CAPTION = "quarnel-convert"

STATE = INSTALLER = NSIS_SCRIPT = STAGE = TARGET = None


def prefix_dir():
    return os.path.join(STATE, "installer", "prefix")


def dirty_mark():
    return os.path.join(STATE, "installer", "dirty")


def env(display=None):
    e = winelib.wine_env(prefix_dir(), display)
    e["WINEDLLOVERRIDES"] += ";winemenubuilder.exe=d"
    return e


def unix_path(windows_path):
    """A C: path of the prefix on this machine's file system."""
    drive, _, rest = windows_path.partition(":")
    assert drive.upper() == "C", windows_path
    return os.path.join(prefix_dir(), "drive_c", *[p for p in rest.split("\\") if p])


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def say_crashes(what, stderr):
    """Wine's crash handler writes to the crashing program's standard error even with WINEDEBUG
    off; its lines say which program it was, where a later comparison finds only its keys."""
    lines = [l for l in stderr.splitlines()
             if "nhandled" in l or "Backtrace" in l or "winedbg" in l.lower()]
    if lines:
        print("crash reported by Wine while running %s:\n  %s" % (what, "\n  ".join(lines[:20])))


def run(args, display=None, timeout=120):
    """A Windows program in the prefix to its end, then the prefix's own processes too (so that
    the registry files are written); its exit code."""
    done = subprocess.run([TARGET.loader, *args], env=env(display), timeout=timeout,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    winelib.wait_for_wineserver(prefix_dir())
    say_crashes(args, done.stderr.decode("utf-8", "replace"))
    return done.returncode


def restart():
    """Wine's restart: what programs left to be deleted at the next one goes now."""
    run(["wineboot", "-r"])


def make_prefix():
    prefix = prefix_dir()
    winelib.make_prefix(prefix)
    restart()


def random_six_bit_palette(seed):
    rng = random.Random(seed)
    return bytes(rng.randint(0, 63) for _ in range(768))


def gimp_palette(six_bit):
    """The same colours as a GIMP palette, 8-bit values that the viewer's rule (v x 4) gives back
    exactly."""
    lines = ["GIMP Palette", "Name: installer check", "Columns: 16", "#"]
    for n in range(256):
        r, g, b = (4 * v for v in six_bit[3 * n:3 * n + 3])
        lines.append("%3d %3d %3d\tcolour %d" % (r, g, b, n))
    return ("\n".join(lines) + "\n").encode("ascii")


class InstallerUnderWine(unittest.TestCase):
    def setUp(self):
        print("\n%s\ninstaller %s" % (TARGET.describe(), INSTALLER))
        # A check that failed half-way may have left an install behind: start again from a new
        # prefix rather than from its leftovers. The mark goes when a check finds the prefix as
        # it was.
        if os.path.exists(dirty_mark()) or not os.path.exists(os.path.join(prefix_dir(),
                                                                             "system.reg")):
            make_prefix()
        with open(dirty_mark(), "w"):
            pass
        self.before = installer_lib.Snapshot(prefix_dir())
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.user = getpass.getuser()

    # ---- helpers ----

    def install(self, *options, installer=None):
        code = run([installer or INSTALLER, "/S", *options])
        self.assertEqual(code, 0, "installer exit code with %s" % (options,))

    def registry(self, hive):
        return installer_lib.parse_reg(os.path.join(prefix_dir(), hive))

    def entry(self, hive):
        """The Apps & features entry's values, from wherever this build's view keeps it."""
        keys = self.registry(hive)
        for key in (UNINSTALL_KEY, UNINSTALL_KEY.replace("Software\\", "Software\\Wow6432Node\\")):
            if key.lower() in keys:
                return keys[key.lower()][1]
        return None

    def user_profile(self, *parts):
        return "C:\\users\\%s\\%s" % (self.user, "\\".join(parts))

    def uninstall_quietly(self, hive):
        """Runs the entry's QuietUninstallString as Apps & features would, then restarts."""
        values = self.entry(hive)
        self.assertIsNotNone(values, "no Apps & features entry in %s" % hive)
        command = installer_lib.split_command(
            installer_lib.reg_string(values["quietuninstallstring"]))
        self.assertEqual(command[1:], ["/S"])
        self.assertEqual(run(command), 0, "uninstaller exit code")
        restart()

    def assert_prefix_as_before(self, what):
        differences = self.before.differences(installer_lib.Snapshot(prefix_dir()))
        self.assertEqual(differences, [], "%s: the prefix differs from before the install" % what)
        os.remove(dirty_mark())

    def check_installed(self, hive, install_dir, start_menu):
        """Files, shortcut, file types and the Apps & features entry of an install into
        install_dir whose registry is the hive's Software\\Classes."""
        folder = unix_path(install_dir)
        stage = installer_lib.files(STAGE)
        installed = installer_lib.files(folder)
        uninstaller = installed.pop("uninstall.exe", None)
        self.assertIsNotNone(uninstaller, "no uninstall.exe in %s" % install_dir)
        self.assertEqual(installer_lib.file_differences(stage, installed), [],
                         "installed files against the staged ones")
        self.assertEqual(installer_static.check_setup_pe(os.path.join(folder, "uninstall.exe"),
                                                         TARGET.machine), [],
                         "the uninstaller's version resource and manifest")

        link = installer_lib.read_shortcut(os.path.join(unix_path(start_menu),
                                                        PRODUCT + ".lnk"))
        viewer = install_dir + "\\quarnel.exe"
        self.assertEqual(link["target"].lower(), viewer.lower())
        self.assertEqual(link["arguments"].lower(),
                         ('"%s\\samples\\rainbow.pal"' % install_dir).lower())
        self.assertEqual((link["icon_location"].lower(), link["icon_index"]), (viewer.lower(), 0))
        self.assertEqual(link["working_dir"].lower(), install_dir.lower())

        keys = self.registry(hive)

        def value(key, name="@"):
            found = keys.get(("Software\\Classes\\" + key).lower())
            self.assertIsNotNone(found, "no key Software\\Classes\\%s in %s" % (key, hive))
            return installer_lib.reg_string(found[1].get(name.lower()))

        opener = '"%s\\%s" --view "%%1"' % (install_dir, OPENER)
        for ext, progid, text in TYPES:
            with self.subTest(type=ext):
                self.assertEqual(value(progid), text)
                self.assertEqual(value(progid + "\\DefaultIcon"), '"%s",0' % viewer)
                self.assertEqual(value(progid + "\\shell\\open\\command"), opener)
                self.assertEqual(value(ext + "\\OpenWithProgids", progid), "")
                # Nothing claimed these types in the fresh prefix: the viewer's are the default.
                self.assertEqual(value(ext), progid)
                self.assertEqual(value("Applications\\%s\\SupportedTypes" % OPENER, ext), "")
        self.assertEqual(value("Applications\\" + OPENER, "FriendlyAppName"), PRODUCT)
        self.assertEqual(value("Applications\\%s\\shell\\open\\command" % OPENER), opener)

        values = self.entry(hive)
        self.assertIsNotNone(values, "no Apps & features entry in %s" % hive)
        uninstaller_path = install_dir + "\\uninstall.exe"
        strings = {
            "DisplayName": PRODUCT,
            "DisplayVersion": VERSION,
            "Publisher": PUBLISHER,
            "DisplayIcon": '"%s",0' % viewer,
            "InstallLocation": install_dir,
            "UninstallString": '"%s"' % uninstaller_path,
            "QuietUninstallString": '"%s" /S' % uninstaller_path,
        }
        for name, want in strings.items():
            with self.subTest(value=name):
                self.assertEqual(installer_lib.reg_string(values.get(name.lower())), want)
        for name in ("NoModify", "NoRepair"):
            self.assertEqual(installer_lib.reg_dword(values.get(name.lower())), 1, name)
        # In KiB; NSIS rounds each file up.
        total = sum(os.path.getsize(os.path.join(root, n))
                    for root, _, names in os.walk(folder) for n in names)
        size = installer_lib.reg_dword(values.get("estimatedsize"))
        self.assertIsNotNone(size, "EstimatedSize")
        self.assertLessEqual(abs(size - total / 1024), len(installed) + 1,
                             "EstimatedSize %s KiB for %d bytes" % (size, total))

    def added_keys(self, hive):
        before = self.before.system if hive == "system.reg" else self.before.user
        return installer_lib.reg_differences(before, self.registry(hive))

    # ---- opening palettes ----

    def write_palettes(self, seed):
        palette = random_six_bit_palette(seed)
        pal = os.path.join(self.tmp.name, "mine.pal")
        gpl = os.path.join(self.tmp.name, "mine.gpl")
        with open(pal, "wb") as f:
            f.write(palette)
        with open(gpl, "wb") as f:
            f.write(gimp_palette(palette))
        return palette, pal, gpl

    def show_and_escape(self, command, palette):
        """Runs command on a 640 x 480 screen: the viewer's window covers it, its picture holds
        the palette's colours exactly, no other window (a console) shows, and Esc ends the
        command with 0."""
        with e2elib.Xvfb(640, 480, 24) as x:
            process = e2elib.Process([TARGET.loader, *command], env=env(x.display))
            try:
                window = e2elib.wait_until(
                    lambda: e2elib.find_window(x.display, e2elib.VIEWER_TITLE) or
                    not process.running(), 60)
                self.assertTrue(process.running(), "ended early: %s" % process.stderr()[-400:])
                self.assertIsNotNone(window, "no viewer window")
                self.assertEqual((window.w, window.h), (640, 480), "viewer window size")
                e2elib.move_pointer(x.display, *window.centre())
                state = {}

                def exact():
                    state["image"] = e2elib.screenshot(x.display)
                    state["bad"] = picture_model.picture_mismatches(
                        state["image"], picture_model.fixed_colours(palette), SCREEN, limit=10)
                    return not state["bad"]

                if not e2elib.wait_until(exact, 20, interval=0.2):
                    self.fail("the colours were never exact:\n  " + "\n  ".join(state["bad"]))
                others = [w for w in e2elib.windows(x.display)
                          if w.name not in (None, e2elib.VIEWER_TITLE) and w.w > 1 and w.h > 1]
                self.assertEqual(others, [], "windows beside the viewer")
                e2elib.key(x.display, "Escape")
                self.assertEqual(process.wait(30), 0, "exit code after Esc")
            finally:
                winelib.wait_for_wineserver(prefix_dir(), timeout=30)
                say_crashes(command, process.stderr())
                process.end()

    def refused_in_a_box(self, command):
        """A broken palette: no viewer, the converter's failure box, Return ends it with 3."""
        with e2elib.Xvfb(640, 480, 24) as x:
            process = e2elib.Process([TARGET.loader, *command], env=env(x.display))
            try:
                box = e2elib.wait_until(lambda: e2elib.find_window(x.display, FAILURE_CAPTION),
                                        60)
                self.assertIsNotNone(box, "no failure box: %s" % process.stderr()[-400:])
                self.assertIsNone(e2elib.find_window(x.display, e2elib.VIEWER_TITLE))
                self.assertTrue(e2elib.dismiss_box(x.display, FAILURE_CAPTION), "box stays")
                self.assertEqual(process.wait(30), 3, "exit code after the box")
            finally:
                winelib.wait_for_wineserver(prefix_dir(), timeout=30)
                say_crashes(command, process.stderr())
                process.end()

    def registered_command(self, hive, ext, path):
        """The command Windows' shell runs to open path: the type's default ProgID's open
        command with %1 replaced."""
        keys = self.registry(hive)
        progid = installer_lib.reg_string(keys[("Software\\Classes\\" + ext).lower()][1]["@"])
        command = installer_lib.reg_string(
            keys[("Software\\Classes\\%s\\shell\\open\\command" % progid).lower()][1]["@"])
        return [a.replace("%1", windows_path(path))
                for a in installer_lib.split_command(command)]

    # ---- checks ----

    def test_per_user_install_puts_everything_in_place_and_nothing_outside(self):
        self.install("/CurrentUser")
        install_dir = self.user_profile("AppData", "Local", "Programs", "Quarnel")
        start_menu = self.user_profile("AppData", "Roaming", "Microsoft", "Windows",
                                       "Start Menu", "Programs")
        self.check_installed("user.reg", install_dir, start_menu)
        self.assertIsNone(self.entry("system.reg"), "an all-users entry from a per-user install")
        # Nothing outside the user's hive and folder: no machine key, no file elsewhere.
        self.assertEqual(self.added_keys("system.reg"), [], "machine keys written")
        profile = os.path.join("users", self.user) + os.sep
        outside = [line for line in installer_lib.file_differences(
            self.before.files, installer_lib.files(os.path.join(prefix_dir(), "drive_c")))
            if not line.startswith(profile)]
        self.assertEqual(outside, [], "files written outside the user's folder")
        self.uninstall_quietly("user.reg")
        self.assert_prefix_as_before("after the uninstall")

    def test_per_user_palettes_open_in_the_viewer_through_their_types(self):
        self.install("/CurrentUser")
        seed = random.randrange(1 << 30)
        print("palette seed %d" % seed)
        palette, pal, gpl = self.write_palettes(seed)
        for path in (pal, gpl):
            with self.subTest(file=os.path.basename(path)):
                self.show_and_escape(self.registered_command("user.reg",
                                                             os.path.splitext(path)[1], path),
                                     palette)
        broken = os.path.join(self.tmp.name, "broken.gpl")
        with open(broken, "wb") as f:
            f.write(b"GIMP Palette\n 12 34\n")
        self.refused_in_a_box(self.registered_command("user.reg", ".gpl", broken))
        self.uninstall_quietly("user.reg")
        self.assert_prefix_as_before("after the uninstall")

    def test_uninstall_leaves_the_users_own_palettes(self):
        self.install("/CurrentUser")
        install_dir = self.user_profile("AppData", "Local", "Programs", "Quarnel")
        mine = {"samples\\kept.pal": b"\x01\x02\x03" * 256, "my.gpl": b"GIMP Palette\n1 2 3\n"}
        for name, data in mine.items():
            with open(unix_path(install_dir + "\\" + name), "wb") as f:
                f.write(data)
        self.uninstall_quietly("user.reg")
        after = installer_lib.Snapshot(prefix_dir())
        left = installer_lib.file_differences(self.before.files, after.files)
        base = os.path.relpath(unix_path(install_dir), os.path.join(prefix_dir(), "drive_c"))
        want = sorted([os.path.dirname(base), base, os.path.join(base, "samples")] +
                      [os.path.join(base, *name.split("\\")) for name in mine])
        self.assertEqual(sorted(line.split(":")[0] for line in left), want,
                         "what the uninstall left: %s" % left)
        for name, data in mine.items():
            with open(unix_path(install_dir + "\\" + name), "rb") as f:
                self.assertEqual(f.read(), data, name)
        shutil.rmtree(unix_path(install_dir))
        os.rmdir(os.path.dirname(unix_path(install_dir)))
        self.assert_prefix_as_before("after the uninstall and the user's own files removed")

    def test_a_type_another_program_claims_keeps_its_default(self):
        for hive in ("HKCU", "HKLM"):
            self.assertEqual(run(["reg", "add", hive + "\\Software\\Classes\\.gpl", "/ve", "/d",
                                  "Other.Palette", "/f"]), 0)
        claimed = installer_lib.Snapshot(prefix_dir())
        self.install("/CurrentUser")
        keys = self.registry("user.reg")
        gpl = keys["software\\classes\\.gpl"][1]
        self.assertEqual(installer_lib.reg_string(gpl["@"]), "Other.Palette")
        self.assertEqual(installer_lib.reg_string(
            keys["software\\classes\\.gpl\\openwithprogids"][1].get("quarnel.gpl")), "")
        self.assertEqual(installer_lib.reg_string(keys["software\\classes\\.pal"][1]["@"]),
                         "Quarnel.pal", "an unclaimed type")
        self.uninstall_quietly("user.reg")
        self.assertEqual(claimed.differences(installer_lib.Snapshot(prefix_dir())), [],
                         "the other program's default after the uninstall")
        for hive in ("HKCU", "HKLM"):
            self.assertEqual(run(["reg", "delete", hive + "\\Software\\Classes\\.gpl", "/f"]), 0)
        # A fresh Wine prefix's user hive has no Software\Classes: the other program made it.
        if "software\\classes" not in self.before.user:
            self.assertEqual(run(["reg", "delete", "HKCU\\Software\\Classes", "/f"]), 0)
        self.assert_prefix_as_before("after the other program's keys went too")

    def test_install_over_an_installed_copy_replaces_it(self):
        older = self.older_installer()
        self.install("/CurrentUser", installer=older)
        install_dir = self.user_profile("AppData", "Local", "Programs", "Quarnel")
        self.assertTrue(os.path.isfile(unix_path(install_dir + "\\obsolete.txt")))
        self.assertEqual(installer_lib.reg_string(self.entry("user.reg")["displayversion"]),
                         "0.9.0.0")
        start_menu = self.user_profile("AppData", "Roaming", "Microsoft", "Windows",
                                       "Start Menu", "Programs")
        self.install("/CurrentUser")
        self.check_installed("user.reg", install_dir, start_menu)
        first = installer_lib.Snapshot(prefix_dir())
        # The same version again: the same files and keys.
        self.install("/CurrentUser")
        again = installer_lib.Snapshot(prefix_dir())
        self.assertEqual(first.differences(again), [], "installed again over the same version")
        self.uninstall_quietly("user.reg")
        self.assert_prefix_as_before("after the uninstall")

    def older_installer(self):
        """This installer as an older version that had a file this one no longer has."""
        stage = os.path.join(self.tmp.name, "stage")
        shutil.copytree(STAGE, stage)
        with open(os.path.join(stage, "obsolete.txt"), "w") as f:
            f.write("a file the next version drops\n")
        names = sorted(os.path.relpath(os.path.join(root, n), stage).replace("/", "\\")
                       for root, _, files in os.walk(stage) for n in files)
        files_nsh = os.path.join(self.tmp.name, "files.nsh")
        with open(files_nsh, "w") as f:
            f.write("!macro QUARNEL_EACH_FILE CALL\n")
            for name in names:
                f.write('  !insertmacro ${CALL} "%s"\n' % name)
            f.write("!macroend\n")
        out = os.path.join(self.tmp.name, "older-setup.exe")
        icon = os.path.join(os.path.dirname(NSIS_SCRIPT), "..", "icons", "quarnel.ico")
        target = "x86-unicode" if TARGET.machine == "i386" else "amd64-unicode"
        subprocess.run(["makensis", "-V2", "-NOCD", "-DVERSION=0.9.0.0",
                        "-DPUBLISHER=" + PUBLISHER, "-DSTAGE=" + stage, "-DFILES=" + files_nsh,
                        "-DICON=" + icon, "-DOUTFILE=" + out, "-DTARGET=" + target,
                        NSIS_SCRIPT], check=True, stdout=subprocess.DEVNULL)
        return out

    def test_all_users_install_opens_palettes_through_the_shell(self):
        self.install("/AllUsers")
        values = self.entry("system.reg")
        self.assertIsNotNone(values, "no all-users Apps & features entry")
        install_dir = installer_lib.reg_string(values["installlocation"])
        self.assertRegex(install_dir, r"^C:\\Program Files( \(x86\))?\\Quarnel$")
        self.check_installed("system.reg", install_dir,
                             "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs")
        self.assertEqual(self.added_keys("user.reg"), [], "the user's keys changed")
        seed = random.randrange(1 << 30)
        print("palette seed %d" % seed)
        palette, pal, gpl = self.write_palettes(seed)
        for path in (pal, gpl):
            with self.subTest(file=os.path.basename(path)):
                # start finds the program through the file's type, as a double-click does;
                # /wait gives its exit code.
                self.show_and_escape(["start", "/wait", "/unix", path], palette)
        self.uninstall_quietly("system.reg")
        self.assert_prefix_as_before("after the uninstall")

    def test_elevated_without_options_installs_for_all_users(self):
        # Wine runs every program elevated, as "Run as administrator" would on Windows.
        self.install()
        self.assertIsNone(self.entry("user.reg"), "a per-user entry from an elevated install")
        values = self.entry("system.reg")
        self.assertIsNotNone(values, "no all-users Apps & features entry")
        self.assertRegex(installer_lib.reg_string(values["installlocation"]),
                         r"^C:\\Program Files( \(x86\))?\\Quarnel$")
        self.uninstall_quietly("system.reg")
        self.assert_prefix_as_before("after the uninstall")


def main():
    global STATE, INSTALLER, NSIS_SCRIPT, STAGE, TARGET
    (STATE, installer32, stage32, installer64, stage64,
     NSIS_SCRIPT) = (os.path.abspath(a) for a in sys.argv[1:7])
    TARGET = winelib.Target.load(os.path.join(STATE, winelib.TARGET_FILE))
    INSTALLER, STAGE = ((installer32, stage32) if TARGET.machine == "i386" else
                        (installer64, stage64))
    print(TARGET.describe())
    os.makedirs(os.path.join(STATE, "installer"), exist_ok=True)
    for path in (INSTALLER, STAGE):
        if not os.path.exists(path):
            sys.exit("%s is missing: scripts/build-win32.sh makes it" % path)
    if sys.argv[7:] == ["--make-prefix"]:
        make_prefix()
        if os.path.exists(dirty_mark()):
            os.remove(dirty_mark())
        print("prefix %s made" % prefix_dir())
        return
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[7:]])


if __name__ == "__main__":
    main()
