#!/usr/bin/env python3
"""A build folder that could not make every program of the package (configured as on a machine
without libpng and giflib): its package target refuses and names what to install, the README's
Install line installs that, and its install rules put in no manual page without its program.
And a package whose install leaves out a program of its table is stopped by CPack.

Usage: partial_build.py --build DIR --source DIR --work SCRATCH
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import unittest

ARGS = argparse.Namespace()
# The libraries quarnel-record needs, hidden from the scratch build's configure.
HIDDEN = ("PNG", "GIF")


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          **kwargs)


def files_under(top):
    return sorted(os.path.relpath(os.path.join(d, f), top)
                  for d, _, fs in os.walk(top) for f in fs)


class PartialBuildTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        cls.build = os.path.join(ARGS.work, "build")
        configure = run(["cmake", "-S", ARGS.source, "-B", cls.build, "-DQUARNEL_TESTS=OFF",
                         "-DQUARNEL_BENCH=OFF"] +
                        [f"-DCMAKE_DISABLE_FIND_PACKAGE_{p}=ON" for p in HIDDEN])
        assert configure.returncode == 0, configure.stdout
        cls.package = run(["cmake", "--build", cls.build, "--target", "package"])

    def test_package_target_refuses_and_names_the_missing_libraries(self):
        self.assertNotEqual(self.package.returncode, 0, self.package.stdout)
        self.assertRegex(self.package.stdout, r"quarnel-record: .*libpng-dev.*libgif-dev")
        made = [f for f in files_under(self.build) if f.endswith(".deb")]
        self.assertEqual(made, [], "a package was made all the same")

    def test_readme_install_line_installs_what_the_package_needs(self):
        named = set(re.findall(r"\b(lib[a-z0-9.+]+-dev)\b", self.package.stdout))
        self.assertTrue(named, self.package.stdout)
        with open(os.path.join(ARGS.source, "README.md")) as f:
            lines = [line for line in f if "apt-get install" in line and "-dev" in line]
        self.assertEqual(len(lines), 1, "one Install line with the build's packages")
        self.assertLessEqual(named, set(lines[0].split()))

    def test_no_manual_page_without_its_program(self):
        # The viewer and the converter (which needs no library, so every build has it) are the
        # ones made by the main build: these are the install rules' checks, not the compiler's.
        for program in ("quarnel", "quarnel-convert"):
            shutil.copy2(os.path.join(ARGS.build, program), os.path.join(self.build, program))
        prefix = os.path.join(ARGS.work, "prefix")
        install = run(["cmake", "--install", self.build, "--prefix", prefix])
        self.assertEqual(install.returncode, 0, install.stdout)
        installed = files_under(prefix)
        self.assertEqual([f for f in installed if f.startswith("bin/")],
                         ["bin/quarnel", "bin/quarnel-convert"])
        self.assertEqual([f for f in installed if f.startswith("share/man/")],
                         ["share/man/man1/quarnel-convert.1.gz", "share/man/man1/quarnel.1.gz"])


class StagedProgramsTest(unittest.TestCase):
    def test_a_program_the_install_leaves_out_stops_the_package(self):
        """The last guard: CPack, told the package holds one program more than the install
        stages, makes no package and says which programs it has and which it wants."""
        out = os.path.join(ARGS.work, "cpack")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        cpack = run(["cpack", "--config", os.path.join(ARGS.build, "CPackConfig.cmake"), "-B", out,
                     "-D", "CPACK_QUARNEL_PROGRAMS=quarnel;quarnel-record;quarnel-extra"],
                    cwd=ARGS.work)
        self.assertNotEqual(cpack.returncode, 0, cpack.stdout)
        self.assertIn("the package holds:", cpack.stdout)
        self.assertIn("quarnel-extra", cpack.stdout)
        self.assertEqual([f for f in files_under(out) if f.endswith(".deb")], [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("--build", "--source", "--work"):
        parser.add_argument(name, required=True)
    parser.parse_args(sys.argv[1:], namespace=ARGS)
    unittest.main(argv=[__file__], verbosity=2)
