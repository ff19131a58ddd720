#!/usr/bin/env bash
# RMS and peak (dBFS) of every clip at the volume the game plays it, and of the music.
# usage: bench/sound/levels.sh [BUILD_DIR]   (needs sox)
set -euo pipefail
build=${1:-build/release}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/bench/flarewisp-sound-levels" "$out"
printf '%-12s %9s %9s\n' clip "RMS dBFS" "peak dBFS"
for f in "$out"/*.wav; do
  stats=$(sox "$f" -n stats 2>&1)
  rms=$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")
  peak=$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")
  printf '%-12s %9s %9s\n' "$(basename "$f" .wav)" "$rms" "$peak"
done
