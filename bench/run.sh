#!/usr/bin/env bash
# Runs every benchmark program of a bench build and prints its figures.
set -uo pipefail
build=${1:-build/bench}
status=0
for program in "$build"/bench/bench_*; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" || { echo "($(basename "$program") failed)"; status=1; }
done
exit $status
