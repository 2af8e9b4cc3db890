#!/usr/bin/env bash
# Times reading images with voluminar-cli (ls -l, extract, convert) against other people's
# tools on the same images, side by side (ours, peer ..., then peer ..., ours), page cache warm,
# and prints median wall seconds, median peak memory and the ratio ours/peer.
#   compare-read.sh [-n RUNS] [-i INPUTS] [-w WORKDIR] [-b BUILD] [-k REGEX]
# The images are made once with `voluminar-cli make` from shared/bench/make-inputs.sh's
# small/ and big/ trees (default /tmp/vbench) and kept in WORKDIR.
set -euo pipefail

runs=5 inputs=/tmp/vbench work=/tmp/vbench-read build=build filter=.
while getopts n:i:w:b:k: opt; do
  case $opt in
    n) runs=$OPTARG ;; i) inputs=$OPTARG ;; w) work=$OPTARG ;; b) build=$OPTARG ;; k) filter=$OPTARG ;;
    *) exit 2 ;;
  esac
done
cli=$(cd "$build" && pwd)/src/cli/voluminar-cli
[[ -x $cli ]] || { echo "build $cli first (make build)" >&2; exit 1; }
mkdir -p "$work"

for name in small big; do
  [[ -s $work/$name.iso ]] && continue
  [[ -d $inputs/$name ]] || { echo "no $inputs/$name: run shared/bench/make-inputs.sh" >&2; exit 1; }
  echo "making $work/$name.iso" >&2
  "$cli" make -o "$work/$name.iso" "$inputs/$name/" 2>/dev/null
done
small=$work/small.iso big=$work/big.iso

# name | our command | peer name | peer command [| peer name | peer command ...]
# OUT is replaced by an output folder (or file) that does not exist when the command starts.
cases=(
  "ls-small|$cli ls -l $small|isoinfo -J -l|isoinfo -J -l -i $small"
  "extract-small|$cli extract $small -C OUT|7z x|7z x -y -bd -oOUT $small|bsdtar -xf|mkdir OUT && bsdtar -xf $small -C OUT|xorriso -extract|xorriso -osirrox on -indev $small -extract / OUT"
  "extract-big|$cli extract $big -C OUT|bsdtar -xf|mkdir OUT && bsdtar -xf $big -C OUT"
  "convert-big|$cli convert $big OUT.iso|cat|cat $big > OUT.iso"
)

clean() {
  chmod -R u+w "$work/out" 2>/dev/null || true
  rm -rf "$work/out" "$work/out.iso" "$work/out.bin" "$work/out.cue"
}

# Prints "seconds peak-KiB" of one run; the output is removed outside the timing.
time_one() {
  local command=${1//OUT/$work/out}
  clean
  sync
  /usr/bin/time -f '%e %M' -o "$work/time.txt" sh -c "$command" >/dev/null 2>"$work/err.txt" ||
    { echo "failed: $command" >&2; cat "$work/err.txt" >&2; exit 1; }
  cat "$work/time.txt"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

printf '%-14s %-18s %9s %9s   %s\n' case tool s MiB "ours/tool"
for entry in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$entry"
  name=${fields[0]}
  [[ $name =~ $filter ]] || continue
  names=("voluminar-cli") commands=("${fields[1]}")
  for ((f = 2; f + 1 < ${#fields[@]}; f += 2)); do names+=("${fields[f]}"); commands+=("${fields[f + 1]}"); done

  time_one "${commands[0]}" >/dev/null  # warm the page cache
  for ((t = 0; t < ${#commands[@]}; t++)); do : >"$work/times.$t"; done
  # Each round starts with the next tool: whoever runs right after a large delete pays for it.
  for ((i = 0; i < runs; i++)); do
    for ((k = 0; k < ${#commands[@]}; k++)); do
      t=$(((i + k) % ${#commands[@]}))
      time_one "${commands[t]}" >>"$work/times.$t"
    done
  done

  ours=$(cut -d' ' -f1 "$work/times.0" | median)
  fastest=
  for ((t = 0; t < ${#commands[@]}; t++)); do
    s=$(cut -d' ' -f1 "$work/times.$t" | median); m=$(cut -d' ' -f2 "$work/times.$t" | median)
    if ((t > 0)) && { [[ -z $fastest ]] || awk -v a="$s" -v b="$fastest" 'BEGIN {exit !(a < b)}'; }; then
      fastest=$s
    fi
    awk -v n="$name" -v tool="${names[t]}" -v s="$s" -v m="$m" -v o="$ours" -v t="$t" 'BEGIN {
      printf "%-14s %-18s %9.2f %9.1f   %s\n", n, tool, s, m / 1024, t ? sprintf("%.2f", o / s) : "" }'
  done
  awk -v n="$name" -v o="$ours" -v f="$fastest" 'BEGIN { printf "%-14s ours / fastest peer: %.2f\n\n", n, o / f }'
done
clean
rm -f "$work"/times.* "$work/time.txt" "$work/err.txt"
