#!/usr/bin/env python3
"""Runs the package command and unpacks the .deb it must leave, for the checks after it.

Usage: build_deb.py BUILD_DIR DEB ROOT
"""
import glob
import os
import shutil
import subprocess
import sys


def main():
    build, deb, root = sys.argv[1:4]
    # An old package must not pass for a new one.
    for old in glob.glob(os.path.join(os.path.dirname(deb), "quarnel_*.deb")):
        os.remove(old)
    subprocess.run(["cmake", "--build", build, "--target", "package"], check=True)
    made = sorted(glob.glob(os.path.join(os.path.dirname(deb), "*.deb")))
    if made != [deb]:
        sys.exit(f"the package command left {made}, not {deb}")

    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    print(f"{deb} unpacked to {root}")


if __name__ == "__main__":
    main()
