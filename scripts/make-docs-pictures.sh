#!/usr/bin/env bash
# Makes the README's pictures with quarnel-record on samples/rainbow.pal: screenshot.png, the
# still at time 0, and cycling.gif, the first five seconds of the animation.
# Usage: make-docs-pictures.sh [QUARNEL-RECORD [FOLDER]]
#   QUARNEL-RECORD  default: the tree's build/quarnel-record
#   FOLDER          where the pictures go; default: the tree's docs/
# Relative paths are taken from the folder the script is run in, whichever that is.
set -euo pipefail
tree=$(cd -P -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)

tool=$(realpath -- "${1:-$tree/build/quarnel-record}")
out=$(realpath -- "${2:-$tree/docs}")
"$tool" "$tree/samples/rainbow.pal" "$out/screenshot.png"
"$tool" "$tree/samples/rainbow.pal" "$out/cycling.gif" --seconds 5
ls -l "$out/screenshot.png" "$out/cycling.gif"
