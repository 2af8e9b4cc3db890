#!/usr/bin/env bash
# Times `voluminar-cli burn` of a ~600 MB .iso onto an emulated recorder at its fastest (no
# simulated delay) against `cp` of the same file, side by side (ours, cp, ours, cp ...), page
# cache warm, and prints median wall seconds, peak memory and the ratio against its bar:
#   cd-r   onto a blank 80-minute CD-R (359,849 blocks; kept as raw 2352-byte sectors)
#   dvd+r  onto a blank DVD+R (kept as 2048-byte blocks)
#   dd40k  no burn: dd of the image in 40 KiB blocks, the burn's unit (20 blocks a write), for
#          reference: cp (coreutils 9) copies inside the kernel, while any program that reads
#          the image and writes it again in such blocks moves every byte twice
#   compare-burn.sh [-n RUNS] [-i INPUTS] [-w WORKDIR] [-b BUILD] [-k REGEX]
# The image (300,000 blocks of an AES-CTR key stream: the same bytes on every machine) is
# made once and kept in INPUTS (default /tmp/bburn). Each burn gets a fresh blank medium,
# made outside the timing.
set -euo pipefail

runs=5 inputs=/tmp/bburn work=/tmp/bburn-out build=build filter=.
while getopts n:i:w:b:k: opt; do
  case $opt in
    n) runs=$OPTARG ;; i) inputs=$OPTARG ;; w) work=$OPTARG ;; b) build=$OPTARG ;; k) filter=$OPTARG ;;
    *) exit 2 ;;
  esac
done
cli=$(cd "$build" && pwd)/src/cli/voluminar-cli
[[ -x $cli ]] || { echo "build $cli first (make build)" >&2; exit 1; }
for tool in openssl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
mkdir -p "$inputs" "$work"

iso=$inputs/source.iso
blocks=300000
if [[ ! -s $iso || $(stat -c %s "$iso") -ne $((blocks * 2048)) ]]; then
  echo "making $iso" >&2
  openssl enc -aes-128-ctr -K 000102030405060708090a0b0c0d0e0f -iv 0 -nosalt -in /dev/zero 2>/dev/null |
    head -c $((blocks * 2048)) >"$iso.part" || true
  [[ $(stat -c %s "$iso.part") -eq $((blocks * 2048)) ]] || { echo "could not make $iso" >&2; exit 1; }
  mv "$iso.part" "$iso"
fi

burn="$cli burn --emulated OUT.medium OUT.medium $iso"
# name | medium create options (none: no medium) | our command | bar of ours/cp (-: none)
cases=(
  "cd-r|--type cd-r --blocks 359849|$burn|1.5"
  "dvd+r|--type dvd+r|$burn|1.5"
  "dd40k||dd if=$iso of=OUT.copy bs=40960 status=none|-"
)

# A fresh blank medium as OUT.medium, its recording removed; the disc is flushed so that
# one run's write-back does not fall into the next one's time.
prepare() {
  rm -f "$work"/out.*
  [[ -z $1 ]] || "$cli" medium create "$work/out.medium" $1 --force >/dev/null
  sync
}

# Prints "seconds peak-KiB" of one run.
time_one() {
  local command=${1//OUT/$work/out}
  /usr/bin/time -f '%e %M' -o "$work/time.txt" sh -c "$command" >/dev/null 2>"$work/err.txt" ||
    { echo "failed: $command" >&2; cat "$work/err.txt" >&2; exit 1; }
  cat "$work/time.txt"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

echo "load: $(uptime)"
printf '%-6s %-14s %8s %8s   %-6s %8s %8s   %9s %5s   %s\n' case ours s MiB peer s MiB ours/cp bar "MiB bar 64"
peer="cp $iso OUT.copy"
for entry in "${cases[@]}"; do
  IFS='|' read -r name create ours bar <<<"$entry"
  [[ $name =~ $filter ]] || continue
  prepare "$create"; time_one "$ours" >/dev/null  # warm the page cache
  : >"$work/ours.txt"; : >"$work/peer.txt"
  for ((i = 0; i < runs; i++)); do
    prepare "$create"; time_one "$ours" >>"$work/ours.txt"
    prepare ""; time_one "$peer" >>"$work/peer.txt"
  done
  os=$(cut -d' ' -f1 "$work/ours.txt" | median); om=$(cut -d' ' -f2 "$work/ours.txt" | sort -g | tail -1)
  ps=$(cut -d' ' -f1 "$work/peer.txt" | median); pm=$(cut -d' ' -f2 "$work/peer.txt" | sort -g | tail -1)
  awk -v n="$name" -v os="$os" -v om="$om" -v ps="$ps" -v pm="$pm" -v bar="$bar" 'BEGIN {
    ratio = os / ps
    who = bar == "-" ? "dd bs=40k" : "voluminar-cli"
    verdict = bar == "-" ? "reference" : (ratio <= bar && om / 1024 <= 64) ? "met" : "NOT MET"
    printf "%-6s %-14s %8.2f %8.1f   %-6s %8.2f %8.1f   %9.2f %5s   %s\n", n, who, os, om / 1024,
           "cp", ps, pm / 1024, ratio, bar, verdict }'
done
echo "load: $(uptime)"
rm -f "$work"/out.*
