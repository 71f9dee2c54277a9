#!/usr/bin/env bash
# scripts/make-docs-pictures.sh run from a folder outside the tree, with the tool and the output
# folder given relative to that folder: it makes both pictures there, equal to the README's.
# Usage: docs_pictures_elsewhere.sh TREE QUARNEL-RECORD WORK
set -euo pipefail
tree=$1 tool=$2 work=$3

rm -rf "$work"
mkdir -p "$work/here" "$work/out"
cd "$work/here"
"$tree/scripts/make-docs-pictures.sh" "$(realpath --relative-to=. "$tool")" ../out
for picture in screenshot.png cycling.gif; do
  cmp "$work/out/$picture" "$tree/docs/$picture"
done
echo "both pictures made from $work/here, equal to docs/"
