#!/usr/bin/env bash
# Every C and C++ file of the tree against the checked-in .clang-format, with Debian's
# clang-format 14: other versions lay out some constructs differently.
# Usage: check_format.sh SOURCE_DIR
set -euo pipefail
cd "$1"

format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ] || ! "$format" --version | grep -q 'version 14\.'; then
    echo "check_format: needs clang-format 14 (found: ${format:-none})" >&2
    exit 1
fi

# The files git tracks, and new ones not ignored, so that a file is checked before it is added.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' listed < <(git ls-files -z --cached --others --exclude-standard -- \
        '*.c' '*.cpp' '*.h')
else
    mapfile -d '' listed < <(find . -mindepth 1 \( -name 'build*' -o -name '.*' \) -prune -o \
        -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0)
fi
files=()
for f in "${listed[@]}"; do
    [ -f "$f" ] && files+=("$f") # a tracked file deleted in the work tree is not there to check
done
if [ ${#files[@]} -eq 0 ]; then
    echo "check_format: no C or C++ files found in $PWD" >&2
    exit 1
fi

"$format" --dry-run --Werror "${files[@]}"
echo "${#files[@]} files conform to .clang-format ($("$format" --version))"
