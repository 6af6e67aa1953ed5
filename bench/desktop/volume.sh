#!/usr/bin/env bash
# The volume through the whole program: velota plays for a few seconds with
# SDL's disk audio driver, which writes every sample into a file, at the
# default level and at --volume 50; the loudest sample of each run, and the
# ratio of the medians. What the game sounds differs from run to run (the
# random taxis and hazards), so each level is played several times.
# Usage: bench/desktop/volume.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/test}
runs=${2:-5}
velota="$build/bin/velota"
[ -x "$velota" ] || { echo "no $velota: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

loudest() {  # options...
  local file="$work/sound.raw"
  rm -f "$file"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$file" \
    XDG_CONFIG_HOME="$work" timeout -s INT 3 "$velota" --data "$build/data" "$@" || true
  od -An -v -td2 -w2 "$file" | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

full=()
half=()
for _ in $(seq "$runs"); do
  full+=("$(loudest)")
  half+=("$(loudest --volume 50)")
done
full_median=$(printf '%s\n' "${full[@]}" | median)
half_median=$(printf '%s\n' "${half[@]}" | median)
echo "loudest sample, default level: ${full[*]} (median $full_median)"
echo "loudest sample, --volume 50:   ${half[*]} (median $half_median)"
awk -v a="$half_median" -v b="$full_median" 'BEGIN { printf "ratio of the medians: %.3f\n", a / b }'
