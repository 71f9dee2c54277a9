#!/usr/bin/env bash
# How long quarnel-record takes and how large its files are: GIFs of 10 s and 60 s and a PNG,
# on samples/rainbow.pal, the median wall time of five runs each. A measurement, not a test.
# Usage: measure-record.sh [QUARNEL-RECORD]   (default build/quarnel-record)
set -euo pipefail
cd "$(dirname "$0")/.."

tool=$(realpath "${1:-build/quarnel-record}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median_ms() { sort -n | sed -n 3p; }

printf '| recording | time (median of 5) | size |\n|---|---|---|\n'
for what in "still.png 0" "ten.gif 10" "sixty.gif 60"; do
  set -- $what
  for i in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$tool" samples/rainbow.pal "$work/$1" --seconds "$2"
    end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
  done > "$work/times"
  printf '| %s, %s s | %s ms | %s bytes |\n' "${1##*.}" "$2" "$(median_ms < "$work/times")" \
    "$(stat -c %s "$work/$1")"
done
