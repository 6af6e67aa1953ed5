#!/usr/bin/env bash
# The video's figures on this machine, for the won game of the comparison
# runs (scripts/compare-sim/won.keys) on the game's own artwork: the encode
# time and frames a second on one core and on all of them, the file's size
# a minute of play, and the PSNR of its pictures against the simulator's
# screens of the same moments, for VP9 and AV1.
# Usage: bench/video/figures.sh (a build tree of any type in
# $VELOTA_BUILD_DIR, else a Release build in build/figures; $VELOTA_JOBS
# builds at once, default 4)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${VELOTA_BUILD_DIR:-build/figures}"
[ -n "${VELOTA_BUILD_DIR:-}" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${VELOTA_JOBS:-4}" --target velota-sim velota-video-psnr velota-art >/dev/null
sim="$build/bin/velota-sim"
psnr="$build/bench/video/velota-video-psnr"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run=(--data "$build/data" --keys scripts/compare-sim/won.keys --start-time 43200)
frames=(1 700 1200)
"$sim" "${run[@]}" --state "$work/state.jsonl" --screens "$work/screens" \
  --screen-frames "$(IFS=,; echo "${frames[*]}")" >/dev/null

seconds() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
pictures() { ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets \
  -of csv=p=0 "$1"; }
echo "| codec | cores | encode time (s) | pictures a second | MB a minute of play | PSNR at frames ${frames[*]} (dB) |"
echo "|---|---|---|---|---|---|"
for codec in vp9 av1; do
  for cores in 1 all; do
    pin=()
    [ "$cores" = 1 ] && pin=(taskset -c 0)
    start=$(date +%s.%N)
    if ! "${pin[@]}" "$sim" "${run[@]}" --video "$work/$codec.webm" --video-codec "$codec" \
        >/dev/null 2>"$work/err"; then
      echo "| $codec | $cores | $(cat "$work/err") | | | |"
      continue
    fi
    end=$(date +%s.%N)
    file="$work/$codec.webm"
    awk -v t0="$start" -v t1="$end" -v n="$(pictures "$file")" -v size="$(stat -c %s "$file")" \
        -v play="$(seconds "$file")" -v codec="$codec" -v cores="$cores" \
        -v psnr="$("$psnr" "$file" "$work/screens" "$work/state.jsonl" 43200 "${frames[@]}" |
                   awk '{ printf "%s%s", sep, $2; sep = " / " }')" \
        'BEGIN { printf "| %s | %s | %.1f | %.0f | %.1f | %s |\n", codec, cores, t1 - t0,
                 n / (t1 - t0), size / 1e6 / play * 60, psnr }'
  done
done
