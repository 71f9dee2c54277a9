#!/usr/bin/env python3
"""The unpacked package's desktop entry as a menu or a file manager runs it: its Exec command,
with %f the path of each sample palette the package ships, found on a PATH that starts with the
package's usr/bin. Each sample must show its own colours exactly, and Esc must end it with 0.

Usage: desktop_command.py --viewer ROOT/usr/bin/quarnel --root ROOT
"""
import configparser
import os
import shlex
import shutil
import sys

E2E = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e")
sys.path.insert(0, E2E)

import e2elib  # noqa: E402
import picture_model  # noqa: E402
import viewer_checks as vc  # noqa: E402

ROOT = None


def entry_command(name="quarnel.desktop"):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(os.path.join(ROOT, "usr/share/applications", name), encoding="utf-8")
    return shlex.split(parser["Desktop Entry"]["Exec"])


class DesktopCommandTest(vc.ViewerCase):
    def test_each_sample_opens(self):
        samples_dir = os.path.join(ROOT, "usr/share/quarnel")
        samples = sorted(os.listdir(samples_dir))
        self.assertEqual(len(samples), 3, f"samples in the package: {samples}")
        bin_dir = os.path.join(ROOT, "usr/bin")
        path = bin_dir + os.pathsep + os.environ.get("PATH", "")
        command = entry_command()
        self.assertEqual(shutil.which(command[0], path=path), os.path.join(bin_dir, "quarnel"))

        for name in samples:
            with self.subTest(sample=name), self.scope():
                sample = os.path.join(samples_dir, name)
                with open(sample, "rb") as f:
                    want = picture_model.fixed_colours(f.read())
                server = self.xvfb(640, 480)
                windows_before = e2elib.windows(server.display)
                image_before = e2elib.screenshot(server.display)
                argv = [sample if a == "%f" else a for a in command]
                proc = self.launch(server, command=argv, env=server.env(PATH=path))
                self.wait_picture(server, proc, want)
                self.quit_with_escape(server, proc)
                self.assert_desktop_back(server, windows_before, image_before)

    def test_converter_entry_shows_a_gimp_palette(self):
        """The hidden entry's command on a palette GIMP ships: the viewer beside the converter
        shows it converted by the shift rule, Esc gives 0, and no temporary file is left."""
        bin_dir = os.path.join(ROOT, "usr/bin")
        path = bin_dir + os.pathsep + os.environ.get("PATH", "")
        command = entry_command("quarnel-convert.desktop")
        self.assertEqual(shutil.which(command[0], path=path),
                         os.path.join(bin_dir, "quarnel-convert"))
        gimp = "/usr/share/gimp/2.0/palettes/Ega.gpl"
        colours = []
        with open(gimp) as f:
            for line in f.read().splitlines()[1:]:
                fields = line.split()
                if len(fields) >= 3 and all(v.isdigit() for v in fields[:3]):
                    colours += [min(63, (int(v) + 2) // 4) for v in fields[:3]]
        six_bit = bytes(colours[:768]).ljust(768, b"\0")
        private = os.path.join(self.tmp, "private")
        os.mkdir(private)
        server = self.xvfb(640, 480)
        argv = [gimp if a == "%f" else a for a in command]
        proc = self.launch(server, command=argv, env=server.env(PATH=path, TMPDIR=private))
        self.wait_picture(server, proc, picture_model.fixed_colours(six_bit))
        self.quit_with_escape(server, proc)
        self.assertEqual(os.listdir(private), [])


if __name__ == "__main__":
    if "--root" in sys.argv:
        i = sys.argv.index("--root")
        ROOT = os.path.abspath(sys.argv[i + 1])
        del sys.argv[i:i + 2]
    if not ROOT:
        sys.exit("pass --root UNPACKED_DEB")
    vc.main()
