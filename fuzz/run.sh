#!/usr/bin/env bash
# Runs every fuzz program of a VOL_FUZZ build for SECONDS each over its corpus.
# Usage: fuzz/run.sh BUILD_DIR SECONDS
# The seeds are copied into BUILD_DIR/fuzz/corpus/<name>, where the inputs found earlier stay;
# a crashing input lands in BUILD_DIR/fuzz/artifacts/<name>/ and fails the run.
set -euo pipefail

build=$(cd "$1" && pwd)
seconds=$2
list="$build/fuzz/fuzz_targets.txt"
[[ -f "$list" ]] || { echo "no fuzz programs in $build (configure with -DVOL_FUZZ=ON)" >&2; exit 1; }

status=0
while read -r name program seeds; do
  [[ -n "$name" ]] || continue
  corpus="$build/fuzz/corpus/$name"
  artifacts="$build/fuzz/artifacts/$name/"
  log="$build/fuzz/$name.log"
  mkdir -p "$corpus" "$artifacts"
  if [[ -d "$seeds" ]]; then
    find "$seeds" -maxdepth 1 -type f -exec cp -f -t "$corpus" {} +
  fi
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$artifacts" "$corpus" >"$log" 2>&1; then
    echo "$name: $(grep -m1 -E '^Done [0-9]+ runs' "$log" || echo done), corpus $(ls "$corpus" | wc -l) inputs"
  else
    echo "$name: FAILED (log: $log, inputs: $artifacts)" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
done <"$list"
exit $status
