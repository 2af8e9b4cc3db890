#!/usr/bin/env bash
# Times `voluminar-cli audio` against the plain work of the same bytes, side by side (ours,
# peer, ours, peer ...), page cache warm, and prints median wall seconds, peak memory and the
# ratio against its bar:
#   mp3  an image from 10 MP3 tracks of 4 minutes   vs  mpg123 -w of each, one after another
#   wav  an image from the 10 WAV tracks they came  vs  cat of the same WAV files into one file
#   flac an image from those tracks as FLAC         vs  flac -d of each, one after another, then cat
#   hires an image from 10 WAVs of 24-bit 96 kHz    vs  sox making each CD audio, one after another
#   compare-audio.sh [-n RUNS] [-i INPUTS] [-w WORKDIR] [-b BUILD] [-k REGEX]
# The tracks are made once (sox, lame, flac) and kept in INPUTS (default /tmp/abench).
set -euo pipefail

runs=5 inputs=/tmp/abench work=/tmp/abench-out build=build filter=.
while getopts n:i:w:b:k: opt; do
  case $opt in
    n) runs=$OPTARG ;; i) inputs=$OPTARG ;; w) work=$OPTARG ;; b) build=$OPTARG ;; k) filter=$OPTARG ;;
    *) exit 2 ;;
  esac
done
cli=$(cd "$build" && pwd)/src/cli/voluminar-cli
[[ -x $cli ]] || { echo "build $cli first (make build)" >&2; exit 1; }
for tool in sox lame mpg123 flac /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
mkdir -p "$inputs" "$work"

# Ten tracks of 4 minutes: a sweep on the left, pink noise on the right, each track its own
# range, so that neither lame nor the page cache finds them trivial.
make_inputs() {
  local i wav mp3
  for i in 01 02 03 04 05 06 07 08 09 10; do
    wav=$inputs/track$i.wav mp3=$inputs/track$i.mp3
    [[ -s $wav && -s $mp3 ]] && continue
    echo "making $mp3" >&2
    sox -n -r 44100 -c 2 -b 16 "$wav.part.wav" synth 240 sine $((100 * 10#$i))-$((1500 + 300 * 10#$i)) pinknoise \
      vol 0.5
    mv "$wav.part.wav" "$wav"
    lame --quiet -V 2 "$wav" "$mp3.part"
    mv "$mp3.part" "$mp3"
  done
  for i in 01 02 03 04 05 06 07 08 09 10; do
    wav=$inputs/track$i.wav
    [[ -s $inputs/track$i.flac ]] || { flac --silent -o "$inputs/part.flac" "$wav" && mv "$inputs/part.flac" "$inputs/track$i.flac"; }
    # A minute each at 96 kHz: the same sweep and noise, 24 bits wide.
    [[ -s $inputs/hires$i.wav ]] && continue
    echo "making $inputs/hires$i.wav" >&2
    sox -n -r 96000 -c 2 -b 24 "$inputs/part.wav" synth 60 sine $((100 * 10#$i))-$((1500 + 300 * 10#$i)) pinknoise \
      vol 0.5
    mv "$inputs/part.wav" "$inputs/hires$i.wav"
  done
}
make_inputs
mp3s=$(printf '%s ' "$inputs"/track??.mp3)
wavs=$(printf '%s ' "$inputs"/track??.wav)
flacs=$(printf '%s ' "$inputs"/track??.flac)
hires=$(printf '%s ' "$inputs"/hires??.wav)

# name | our command | peer name | peer command | bar of ours/peer ; OUT is the output's base
cases=(
  "mp3|$cli audio -o OUT.cue $mp3s|mpg123 -w, in turn|for f in $mp3s; do mpg123 -q -w OUT.\$(basename \$f).wav \$f; done|0.75"
  "wav|$cli audio -o OUT.cue $wavs|cat|cat $wavs > OUT.bin|1.10"
  "flac|$cli audio -o OUT.cue $flacs|flac -d in turn, cat|for f in $flacs; do flac -s -d -o OUT.\$(basename \$f).wav \$f; done; cat OUT.*.wav > OUT.bin|0.75"
  "hires|$cli audio -o OUT.cue $hires|sox in turn|for f in $hires; do sox \$f -b 16 OUT.\$(basename \$f) rate 44100; done|1.00"
)

# Prints "seconds peak-KiB" of one run; the outputs are removed outside the timing.
time_one() {
  local command=${1//OUT/$work/out}
  rm -f "$work"/out.*
  sync
  /usr/bin/time -f '%e %M' -o "$work/time.txt" sh -c "$command" >/dev/null 2>"$work/err.txt" ||
    { echo "failed: $command" >&2; cat "$work/err.txt" >&2; exit 1; }
  cat "$work/time.txt"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

printf '%-5s %-14s %8s %8s   %-18s %8s %8s   %9s %5s   %s\n' case ours s MiB peer s MiB ours/peer bar "MiB bar 64"
for entry in "${cases[@]}"; do
  IFS='|' read -r name ours peerName peer bar <<<"$entry"
  [[ $name =~ $filter ]] || continue
  time_one "$ours" >/dev/null  # warm the page cache
  : >"$work/ours.txt"; : >"$work/peer.txt"
  for ((i = 0; i < runs; i++)); do
    time_one "$ours" >>"$work/ours.txt"
    time_one "$peer" >>"$work/peer.txt"
  done
  os=$(cut -d' ' -f1 "$work/ours.txt" | median); om=$(cut -d' ' -f2 "$work/ours.txt" | sort -g | tail -1)
  ps=$(cut -d' ' -f1 "$work/peer.txt" | median); pm=$(cut -d' ' -f2 "$work/peer.txt" | sort -g | tail -1)
  awk -v n="$name" -v pn="$peerName" -v os="$os" -v om="$om" -v ps="$ps" -v pm="$pm" -v bar="$bar" 'BEGIN {
    ratio = os / ps
    printf "%-5s %-14s %8.2f %8.1f   %-18s %8.2f %8.1f   %9.2f %5.2f   %s\n", n, "voluminar-cli", os, om / 1024,
           pn, ps, pm / 1024, ratio, bar, (ratio <= bar && om / 1024 <= 64) ? "met" : "NOT MET" }'
done
rm -f "$work"/out.*
