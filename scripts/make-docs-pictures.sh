#!/usr/bin/env bash
# Makes the README's pictures with quarnel-record on samples/rainbow.pal: docs/screenshot.png, the
# still at time 0, and docs/cycling.gif, the first five seconds of the animation.
# Usage: make-docs-pictures.sh [QUARNEL-RECORD]   (default build/quarnel-record)
set -euo pipefail
cd "$(dirname "$0")/.."

tool=${1:-build/quarnel-record}
"$tool" samples/rainbow.pal docs/screenshot.png
"$tool" samples/rainbow.pal docs/cycling.gif --seconds 5
ls -l docs/screenshot.png docs/cycling.gif
