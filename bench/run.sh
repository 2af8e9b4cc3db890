#!/usr/bin/env bash
# Runs every Google Benchmark program of a build folder.
set -euo pipefail
build=${1:-build}
for program in "$build"/bench/*_bench; do
  [[ -x "$program" ]] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_repetitions="${REPS:-3}" --benchmark_report_aggregates_only=true
done
