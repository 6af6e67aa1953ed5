#!/usr/bin/env bash
# Plays the same runs on two builds of velota-sim and compares what they
# write: the state and tone logs, the sound, standard output, standard error
# and the exit status byte for byte, the screens as decoded pixels (so that a
# PNG encoded differently but showing the same picture still matches). The
# runs end every way a run can end: won, lost games started again, a failure
# trapped in play, a failure reported at start-up, Escape, a wait given up,
# and a long run of 30,000 frames.
#
# usage: scripts/compare-sim.sh BEFORE_SIM AFTER_SIM [DATA_DIR]
#   DATA_DIR  the pictures (default: the data/ beside AFTER_SIM's bin/)
# Exit status 0 when every output matches; 1 naming each one that differs;
# 2 a usage error. COMPARE_SIM_KEEP=DIR keeps the outputs in DIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  sed -n '10,13s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
before=$(realpath "$1")
after=$(realpath "$2")
data=$(realpath "${3:-$(dirname "$after")/../data}")
for sim in "$before" "$after"; do
  [ -x "$sim" ] || { echo "compare-sim: $sim is not a program" >&2; exit 2; }
done
[ -d "$data" ] || { echo "compare-sim: $data is not a directory" >&2; exit 2; }
command -v compare >/dev/null || { echo "compare-sim: needs ImageMagick's compare" >&2; exit 2; }

if [ -n "${COMPARE_SIM_KEEP:-}" ]; then
  work=$COMPARE_SIM_KEEP
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# The inputs, shared by both builds: the keys, and data directories with a
# picture missing.
mkdir -p "$work/in"
cp "$here/compare-sim/won.keys" "$work/in/won.keys"
awk -f "$here/compare-sim/long.awk" >"$work/in/long.keys"
printf '1-3 right\n4 up\n5 esc\n' >"$work/in/escape.keys"
printf '1-3000 space\n' >"$work/in/lost.keys"
: >"$work/in/none.keys"
cp -r "$data" "$work/in/data"
cp -r "$data" "$work/in/no-egypt" && rm "$work/in/no-egypt/egypt"
cp -r "$data" "$work/in/no-spri" && rm "$work/in/no-spri/spri"

# name|data|keys|options (each run writes state.jsonl and tones.jsonl)
runs=(
  "won|data|won.keys|--start-time 43200 --wav run.wav --screens screens --screen-frames 1-3,370-380,1450-1457"
  "lost|data|lost.keys|--frames 3000 --wav run.wav --screens screens --screen-frames 1-2,150-200"
  "trapped|no-egypt|won.keys|--start-time 43200 --wav run.wav"
  "reported|no-spri|escape.keys|--start-time 3600 --wav run.wav --screens screens"
  "escape|data|escape.keys|--start-time 100 --wav run.wav --screens screens"
  "gave-up|data|none.keys|--max-wait 60 --wav run.wav"
  "long|data|long.keys|--frames 30000 --screens screens --screen-frames 1,9999-10001,30000"
)

# Runs one build in a directory of its own, with paths relative to it, so
# that both builds' messages name the same paths.
play() {
  local sim=$1 dir=$2 in=$3 keys=$4 options=$5 status=0
  mkdir -p "$dir"
  # shellcheck disable=SC2086 # the options are words
  (cd "$dir" && "$sim" --data "$work/in/$in" --keys "$work/in/$keys" \
    --state state.jsonl --tones tones.jsonl $options >stdout 2>stderr) || status=$?
  echo "$status" >"$dir/status"
}

differ=()
for run in "${runs[@]}"; do
  IFS='|' read -r name in keys options <<<"$run"
  play "$before" "$work/before/$name" "$in" "$keys" "$options"
  play "$after" "$work/after/$name" "$in" "$keys" "$options"
  while IFS= read -r file; do
    a="$work/before/$name/$file" b="$work/after/$name/$file"
    if [ ! -e "$a" ] || [ ! -e "$b" ]; then
      differ+=("$name/$file (only $([ -e "$a" ] && echo before || echo after))")
    elif [[ $file == *.png ]]; then
      compare -metric AE "$a" "$b" null: 2>/dev/null || differ+=("$name/$file (pixels)")
    else
      cmp -s "$a" "$b" || differ+=("$name/$file")
    fi
  done < <( (cd "$work/before/$name" && find . -type f; cd "$work/after/$name" && find . -type f) |
    sed 's|^\./||' | sort -u)
  echo "compare-sim: $name: exit $(cat "$work/after/$name/status")," \
    "$(find "$work/after/$name" -type f | wc -l) files" >&2
done

if [ ${#differ[@]} -gt 0 ]; then
  printf 'compare-sim: differs: %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "compare-sim: every output matches" >&2
