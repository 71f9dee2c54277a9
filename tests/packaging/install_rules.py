#!/usr/bin/env python3
"""cmake --install into a scratch prefix: the same files as the package (which CPack makes from
the same rules with the prefix /usr), and a manual page that names this prefix's samples.

Usage: install_rules.py --build DIR --root UNPACKED_DEB --work SCRATCH
"""
import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import unittest

ARGS = argparse.Namespace()


def files_under(top):
    return sorted(os.path.relpath(os.path.join(d, f), top)
                  for d, _, fs in os.walk(top) for f in fs)


class InstallRulesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        cls.prefix = os.path.join(ARGS.work, "some prefix")
        subprocess.run(["cmake", "--install", ARGS.build, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)

    def test_same_files_as_the_package(self):
        self.assertEqual(files_under(self.prefix), files_under(os.path.join(ARGS.root, "usr")))
        self.assertTrue(os.access(os.path.join(self.prefix, "bin/quarnel"), os.X_OK))

    def test_manual_page_names_this_prefix(self):
        with gzip.open(os.path.join(self.prefix, "share/man/man1/quarnel.1.gz"), "rt") as f:
            page = f.read()
        self.assertNotIn("@", page, "a placeholder left in the page")
        samples = re.findall(r"^\.I (.*\.pal)$", page, re.M)
        self.assertTrue(samples, "the page names no sample")
        for path in samples:
            with self.subTest(sample=path):
                self.assertTrue(path.startswith(self.prefix + "/"), path)
                self.assertTrue(os.path.isfile(path), f"{path} is not installed")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("--build", "--root", "--work"):
        parser.add_argument(name, required=True)
    parser.parse_args(sys.argv[1:], namespace=ARGS)
    unittest.main(argv=[__file__], verbosity=2)
