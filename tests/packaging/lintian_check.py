#!/usr/bin/env python3
"""lintian on the .deb: any error fails; warnings and notes are listed (docs/DEVELOPING.md says
why each note stays).

Usage: lintian_check.py DEB
"""
import subprocess
import sys


def main():
    deb = sys.argv[1]
    run = subprocess.run(["lintian", "--pedantic", "--display-info", "--fail-on", "none", deb],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        sys.exit(f"lintian did not run ({run.returncode}): {run.stderr}")
    tags = [line for line in run.stdout.splitlines() if line[:3] in ("E: ", "W: ", "I: ", "P: ")]
    for kind in ("E", "W", "I", "P"):
        lines = [t for t in tags if t.startswith(kind + ": ")]
        print(f"{kind}: {len(lines)}")
        for line in lines:
            print("  " + line)
    errors = [t for t in tags if t.startswith("E: ")]
    if errors:
        sys.exit(f"lintian found {len(errors)} error(s)")


if __name__ == "__main__":
    main()
