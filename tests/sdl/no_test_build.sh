#!/bin/sh
# Usage: no_test_build.sh TEST_BINARY PROGRAM...
# The SDL device's test build (read-backs, live-object counts, per-present reports) is in the
# test binary and in none of the programs that ship.
set -u
pattern='sdl::(LiveObjects|CountObject|ReadDisplay|LastPresent)\(|sdl::screen::(read_pixels|last_present)\('
tests=$1
shift
# The names as spelled here are those of the test build, or the checks below prove nothing.
if ! nm -C "$tests" | grep -qE "$pattern"; then
    echo "no test build symbols in $tests: the pattern is out of date" >&2
    exit 1
fi
for program in "$@"; do
    symbols=$(nm -C "$program") || exit 1
    if ! printf '%s\n' "$symbols" | grep -q 'WinMain'; then
        echo "$program: no symbols to look at" >&2
        exit 1
    fi
    if printf '%s\n' "$symbols" | grep -E "$pattern"; then
        echo "$program carries the test build" >&2
        exit 1
    fi
done
