#!/usr/bin/env bash
# Times `voluminar-cli make` against the fastest peer on the shared benchmark inputs, side by
# side (ours, peer, ours, peer ...), page cache warm, and prints median wall seconds, peak
# memory and the ratio.
#   compare-make.sh [-n RUNS] [-i INPUTS] [-w WORKDIR] [-b BUILD] [-k REGEX]
# Inputs come from shared/bench/make-inputs.sh (default /tmp/vbench).
set -euo pipefail

runs=5 inputs=/tmp/vbench work=/tmp/vbench-out build=build filter=.
while getopts n:i:w:b:k: opt; do
  case $opt in
    n) runs=$OPTARG ;; i) inputs=$OPTARG ;; w) work=$OPTARG ;; b) build=$OPTARG ;; k) filter=$OPTARG ;;
    *) exit 2 ;;
  esac
done
cli=$(cd "$build" && pwd)/src/cli/voluminar-cli
[[ -x $cli ]] || { echo "build $cli first (make build)" >&2; exit 1; }
mkdir -p "$work"

# name | our command | peer name | peer command ; OUT is replaced by the output path
cases=(
  "small|$cli make -o OUT $inputs/small/|genisoimage -J|genisoimage -quiet -J -o OUT $inputs/small/"
  "flat|$cli make -o OUT $inputs/flat/|xorriso -as mkisofs -J|xorriso -as mkisofs -quiet -J -o OUT $inputs/flat/"
  "big|$cli make -o OUT $inputs/big/|cat|sh -c 'cat $inputs/big/* > OUT'"
)

# Prints "seconds peak-KiB" of one run; the output is removed outside the timing.
time_one() {
  local command=${1//OUT/$work/out.iso}
  rm -f "$work/out.iso" "$work"/out.*
  sync
  /usr/bin/time -f '%e %M' -o "$work/time.txt" sh -c "$command" >/dev/null 2>"$work/err.txt" ||
    { echo "failed: $command" >&2; cat "$work/err.txt" >&2; exit 1; }
  cat "$work/time.txt"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

printf '%-6s %-26s %9s %9s   %-26s %9s %9s   %s\n' case ours s MiB peer s MiB "ours/peer"
for entry in "${cases[@]}"; do
  IFS='|' read -r name ours peerName peer <<<"$entry"
  [[ $name =~ $filter ]] || continue
  [[ -d $inputs/$name ]] || { echo "no $inputs/$name: run shared/bench/make-inputs.sh" >&2; continue; }
  time_one "$ours" >/dev/null  # warm the page cache
  : >"$work/ours.txt"; : >"$work/peer.txt"
  for ((i = 0; i < runs; i++)); do
    time_one "$ours" >>"$work/ours.txt"
    time_one "$peer" >>"$work/peer.txt"
  done
  os=$(cut -d' ' -f1 "$work/ours.txt" | median); om=$(cut -d' ' -f2 "$work/ours.txt" | median)
  ps=$(cut -d' ' -f1 "$work/peer.txt" | median); pm=$(cut -d' ' -f2 "$work/peer.txt" | median)
  awk -v n="$name" -v pn="$peerName" -v os="$os" -v om="$om" -v ps="$ps" -v pm="$pm" 'BEGIN {
    printf "%-6s %-26s %9.2f %9.1f   %-26s %9.2f %9.1f   %.2f\n", n, "voluminar-cli", os, om / 1024, pn, ps, pm / 1024, os / ps }'
done
rm -f "$work"/out.*
