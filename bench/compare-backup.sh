#!/usr/bin/env bash
# Times `voluminar-cli backup` of a ~600 MB data CD in the emulated drive against dd of the
# medium's data file, side by side (ours, dd, dd, ours ...), page cache warm, and prints median
# wall seconds, peak memory and the ratio against its bar:
#   iso  backup -o OUT.iso (2048-byte blocks)       vs  dd bs=1M of the data file   bar 1.2
#   raw  backup -o OUT.cue (2352-byte raw sectors)  vs  the same dd                 bar 2.0
# and the same against dd bs=256k (iso-256k, raw-256k): on the virtual machines measured,
# dd bs=1M took from one to four times as long as bs=256k, from one run of this script to the
# next, while bs=256k held steady; these rows show the margin against the steady peer.
#   compare-backup.sh [-n RUNS] [-i INPUTS] [-w WORKDIR] [-b BUILD] [-k REGEX] [-d]
# The disc (an .iso made with `voluminar-cli make` from 572 MiB of AES-CTR keystream, the same
# bytes as shared/bench/make-inputs.sh's big/ part 1 and the head of part 2) and its medium file
# are made once and kept in INPUTS (default /tmp/bbench). Every command reads the medium from a
# warm page cache (one untimed run first); -d (root) drops the cache before every run instead,
# which on a shared machine slows everyone else and times the disk more than the tools.
set -euo pipefail

runs=5 inputs=/tmp/bbench work=/tmp/bbench-out build=build filter=. drop=0
while getopts n:i:w:b:k:d opt; do
  case $opt in
    n) runs=$OPTARG ;; i) inputs=$OPTARG ;; w) work=$OPTARG ;; b) build=$OPTARG ;; k) filter=$OPTARG ;; d) drop=1 ;;
    *) exit 2 ;;
  esac
done
cli=$(cd "$build" && pwd)/src/cli/voluminar-cli
[[ -x $cli ]] || { echo "build $cli first (make build)" >&2; exit 1; }
for tool in openssl dd /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
if ((drop)) && ! [[ -w /proc/sys/vm/drop_caches ]]; then
  echo "-d needs root (/proc/sys/vm/drop_caches)" >&2
  exit 1
fi
mkdir -p "$inputs" "$work"

# The keystream of make-inputs.sh's big/ file number $1: taken from /tmp/vbench when it is
# there, made here otherwise; $2 bytes of it go to $3.
keystream() {
  local made=/tmp/vbench/big/"Disc Image Part $1.bin"
  if [[ -s $made ]]; then
    head -c "$2" "$made" >"$3"
  else
    { openssl enc -aes-128-ctr -nosalt -K "$(printf '%032x' $((0x5eed0000 + $1)))" \
        -iv 00000000000000000000000000000000 -in /dev/zero 2>/dev/null || true; } | head -c "$2" >"$3"
  fi
  [[ $(stat -c %s "$3") -eq $2 ]] || { echo "short keystream in $3" >&2; exit 1; }
}

make_inputs() {
  [[ -s $inputs/disc.medium && -s $inputs/disc.iso ]] && return
  echo "making $inputs/disc.iso" >&2
  rm -rf "$inputs/tree"; mkdir -p "$inputs/tree"
  keystream 1 $((512 << 20)) "$inputs/tree/part1.bin"
  keystream 2 $((60 << 20)) "$inputs/tree/part2.bin"
  touch -d '2020-01-02 03:04:05 UTC' "$inputs/tree"/*
  "$cli" make --volume-id BACKUP_BENCH -o "$inputs/disc.part.iso" "$inputs/tree/" >/dev/null
  mv "$inputs/disc.part.iso" "$inputs/disc.iso"
  rm -rf "$inputs/tree"
  "$cli" medium create "$inputs/disc.medium" --type cd-rom --from "$inputs/disc.iso" --force >/dev/null
}
make_inputs
medium=$inputs/disc.medium
data=$inputs/disc.iso  # the medium's data file: a pressed disc reads its image in place

# name | our command | peer name | peer command | bar of ours/peer ; OUT is the output's base
cases=(
  "iso|$cli backup --emulated $medium $medium -o OUT.iso|dd bs=1M|dd if=$data of=OUT.dd bs=1M|1.20"
  "raw|$cli backup --emulated $medium $medium -o OUT.cue|dd bs=1M|dd if=$data of=OUT.dd bs=1M|2.00"
  "iso-256k|$cli backup --emulated $medium $medium -o OUT.iso|dd bs=256k|dd if=$data of=OUT.dd bs=256k|1.20"
  "raw-256k|$cli backup --emulated $medium $medium -o OUT.cue|dd bs=256k|dd if=$data of=OUT.dd bs=256k|2.00"
)

# Prints "seconds peak-KiB" of one run; the outputs are removed outside the timing. The pause
# lets every run start from the same memory: on a virtual machine that hands freed pages back
# to its host (after about 2 s), a run that follows a short one writes into pages still mapped
# and takes a fifth of the time of one that does not.
time_one() {
  local command=${1//OUT/$work/out}
  rm -f "$work"/out.*
  sync
  if ((drop)); then echo 3 >/proc/sys/vm/drop_caches; fi
  sleep 3
  /usr/bin/time -f '%e %M' -o "$work/time.txt" sh -c "$command" >/dev/null 2>"$work/err.txt" ||
    { echo "failed: $command" >&2; cat "$work/err.txt" >&2; exit 1; }
  cat "$work/time.txt"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

cache=warm; if ((drop)); then cache="dropped before every run"; fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg); page cache $cache; $runs rounds, medians"
printf '%-8s %-14s %8s %8s   %-12s %8s %8s   %9s %5s   %s\n' case ours s MiB peer s MiB ours/peer bar "MiB bar 64"
for entry in "${cases[@]}"; do
  IFS='|' read -r name ours peerName peer bar <<<"$entry"
  [[ $name =~ $filter ]] || continue
  time_one "$ours" >/dev/null  # warm the page cache
  : >"$work/ours.txt"; : >"$work/peer.txt"
  # Rounds start with each tool in turn: whoever runs right after a large delete pays for it.
  for ((i = 0; i < runs; i++)); do
    if ((i % 2)); then time_one "$peer" >>"$work/peer.txt"; fi
    time_one "$ours" >>"$work/ours.txt"
    if ((i % 2 == 0)); then time_one "$peer" >>"$work/peer.txt"; fi
  done
  os=$(cut -d' ' -f1 "$work/ours.txt" | median); om=$(cut -d' ' -f2 "$work/ours.txt" | sort -g | tail -1)
  ps=$(cut -d' ' -f1 "$work/peer.txt" | median); pm=$(cut -d' ' -f2 "$work/peer.txt" | sort -g | tail -1)
  awk -v n="$name" -v pn="$peerName" -v os="$os" -v om="$om" -v ps="$ps" -v pm="$pm" -v bar="$bar" 'BEGIN {
    ratio = os / ps
    printf "%-8s %-14s %8.2f %8.1f   %-12s %8.2f %8.1f   %9.2f %5.2f   %s\n", n, "voluminar-cli", os, om / 1024,
           pn, ps, pm / 1024, ratio, bar, (ratio <= bar && om / 1024 <= 64) ? "met" : "NOT MET" }'
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -f "$work"/out.*
