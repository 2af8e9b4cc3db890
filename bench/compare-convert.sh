#!/usr/bin/env bash
# Times `voluminar-cli convert` copying a data track against bchunk and dd on the same ~700 MB
# image, side by side (each round starts with the next tool), page cache warm, and prints
# median wall seconds, median peak memory and the ratio ours/peer.
#   compare-convert.sh [-n RUNS] [-w WORKDIR] [-b BUILD] [-m MIB]
# The input is made once in WORKDIR: MIB MiB of random bytes in one file, put into an .iso by
# genisoimage, and that .iso as MODE1/2352 raw sectors in game.bin + game.cue.
set -euo pipefail

runs=5 work=/tmp/vbench-convert build=build mib=600
while getopts n:w:b:m: opt; do
  case $opt in
    n) runs=$OPTARG ;; w) work=$OPTARG ;; b) build=$OPTARG ;; m) mib=$OPTARG ;;
    *) exit 2 ;;
  esac
done
cli=$(cd "$build" && pwd)/src/cli/voluminar-cli
[[ -x $cli ]] || { echo "build $cli first (make build)" >&2; exit 1; }
for tool in bchunk genisoimage; do
  command -v $tool >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done
mkdir -p "$work"
iso=$work/game.iso bin=$work/game.bin cue=$work/game.cue
if [[ ! -s $cue ]]; then
  echo "making $iso and $cue" >&2
  mkdir -p "$work/tree"
  head -c $((mib << 20)) /dev/urandom >"$work/tree/data.bin"
  genisoimage -quiet -o "$iso" "$work/tree"
  rm -rf "$work/tree"
  "$cli" convert "$iso" "$cue" 2>/dev/null
fi
echo "input: $(stat -c %s "$bin") bytes of MODE1/2352 sectors, $(stat -c %s "$iso") bytes of blocks" >&2

# name | our command | peer name | peer command [| peer name | peer command ...]
# OUT is replaced by an output name that does not exist when the command starts.
cases=(
  "bin-to-iso|$cli convert $cue OUT.iso|bchunk|bchunk $bin $cue OUT|dd bs=1M (raw)|dd if=$bin of=OUT.bin bs=1M status=none"
  "iso-to-iso|$cli convert $iso OUT.iso|dd bs=1M|dd if=$iso of=OUT.iso bs=1M status=none|cp|cp $iso OUT.iso"
  "iso-to-cue|$cli convert $iso OUT.cue|dd bs=1M (raw)|dd if=$bin of=OUT.bin bs=1M status=none"
)

clean() { rm -f "$work"/out*; }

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

# The copy must be what bchunk cuts, or the timing compares different work.
time_one "$cli convert $cue $work/check.iso" >/dev/null
time_one "bchunk $bin $cue OUT" >/dev/null
cmp "$work/check.iso" "$work/out01.iso" && cmp "$work/check.iso" "$iso" || { echo "the copy is not bchunk's" >&2; exit 1; }
rm -f "$work/check.iso"

printf '%-12s %-16s %9s %9s   %s\n' case tool s MiB "ours/tool"
for entry in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$entry"
  name=${fields[0]}
  names=("voluminar-cli") commands=("${fields[1]}")
  for ((f = 2; f + 1 < ${#fields[@]}; f += 2)); do names+=("${fields[f]}"); commands+=("${fields[f + 1]}"); done

  time_one "${commands[0]}" >/dev/null  # warm the page cache
  for ((t = 0; t < ${#commands[@]}; t++)); do : >"$work/times.$t"; done
  for ((i = 0; i < runs; i++)); do
    for ((k = 0; k < ${#commands[@]}; k++)); do
      t=$(((i + k) % ${#commands[@]}))
      time_one "${commands[t]}" >>"$work/times.$t"
    done
  done

  ours=$(cut -d' ' -f1 "$work/times.0" | median)
  for ((t = 0; t < ${#commands[@]}; t++)); do
    s=$(cut -d' ' -f1 "$work/times.$t" | median); m=$(cut -d' ' -f2 "$work/times.$t" | median)
    awk -v n="$name" -v tool="${names[t]}" -v s="$s" -v m="$m" -v o="$ours" -v t="$t" 'BEGIN {
      printf "%-12s %-16s %9.2f %9.1f   %s\n", n, tool, s, m / 1024, t ? sprintf("%.2f", s > 0 ? o / s : 0) : "" }'
  done
  echo
done
clean
rm -f "$work"/times.* "$work/time.txt" "$work/err.txt"
