#!/usr/bin/env bash
# The desktop's figures on this machine: builds the figures program and the
# artwork, runs the figures in the artwork's directory and times how fast
# velota ends on Ctrl+C. Without a display it runs on a virtual one (Xvfb)
# with SDL's dummy sound driver. On a virtual display of its own it then
# plays the game as a player does, beside Debian's dosbox idle at its prompt
# in the same run (see play_beside_dosbox below).
# Usage: bench/desktop/figures.sh [seconds] [playing]; "playing" measures
# only the play. (build directory: $VELOTA_BUILD_DIR, default build/figures;
# VELOTA_COMPARE: another build directory, whose velota plays beside)
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/desktop/display.sh
seconds="${1:-10}"
only="${2:-}"
build="${VELOTA_BUILD_DIR:-build/figures}"
case "$build" in
  /*) ;;
  *) build="$(pwd)/$build" ;;
esac
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target velota velota-desktop-figures velota-art velota-latency-probe \
  >/dev/null

xvfb_pid=""
wm_pid=""
stop_xvfb() {
  [ -z "$wm_pid" ] || stop_child "$wm_pid"
  [ -z "$xvfb_pid" ] || stop_child "$xvfb_pid"
}
trap stop_xvfb EXIT
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  command -v Xvfb >/dev/null || { echo "no display and no Xvfb: set DISPLAY" >&2; exit 1; }
  display_dir=$(mktemp -d)
  start_display "$display_dir"
  rm -rf "$display_dir"
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  echo "(virtual display $DISPLAY, sound driver $SDL_AUDIODRIVER)"
fi

root=$(pwd)
# Played as a player plays, under openbox with the X server's auto-repeat
# on (every X server's default): keys held 2.5 s at a time, walking right,
# jumping, walking left, throwing (velota-latency-probe --play), the
# program's CPU, each thread's and the X server's that it adds; beside it,
# in each round, dosbox idle at its prompt (its X server's added CPU too)
# and, with VELOTA_COMPARE, the other build's velota. Medians of the rounds
# ($VELOTA_ROUNDS, default 3) with their spread, and rows for the README.
play_beside_dosbox() {
  local probe="$build/bench/desktop/velota-latency-probe" rounds="${VELOTA_ROUNDS:-3}"
  local work results line
  work=$(mktemp -d /tmp/velota-playing-XXXXXX)
  results="$work/results"
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    sleep 1
  fi
  play() {  # play LABEL PROBE-OPTIONS... -- COMMAND...
    local label=$1
    shift
    if line=$(HOME="$work/home" timeout -k 5 $((3 * seconds + 60)) "$probe" --xserver "$xvfb_pid" \
      "$@" 2>>"$work/errors") && [ -n "$line" ]; then
      echo "$label $line" >>"$results"
    else
      echo "$label: failed" >&2
    fi
  }
  mkdir -p "$work/home"
  for round in $(seq "$rounds"); do
    echo "playing, round $round" >&2
    play velota --seconds "$seconds" --play "$seconds" -- "$build/bin/velota" \
      --data "$build/data"
    if [ -n "${VELOTA_COMPARE:-}" ]; then
      play compared --seconds "$seconds" --play "$seconds" -- "$VELOTA_COMPARE/bin/velota" \
        --data "$VELOTA_COMPARE/data"
    fi
    if command -v dosbox >/dev/null; then
      play dosbox --seconds "$seconds" --end term -- dosbox
    fi
  done
  [ -z "$wm_pid" ] || stop_child "$wm_pid"
  wm_pid=""
  awk -v machine="$(nproc)-core $(uname -m)" "$rounds_awk"'
    { for (i = 2; i + 1 <= NF; i += 2) { key = $1 " " $i; v[key, ++n[key]] = $(i + 1); if (!(key in seen)) { seen[key]; order[++keys] = key } } }
    END {
      for (k = 1; k <= keys; ++k) {
        split(order[k], part, " ")
        if (part[2] ~ /_percent$/) printf "%-10s %-40s %s\n", part[1], part[2], cell(order[k], "%")
      }
      print ""
      print "| What (" machine ", " n["velota playing_cpu_percent"] " rounds) | velota | dosbox idle | ratio |"
      print "|---|---|---|---|"
      printf "| CPU standing at level 1 / with its X server'"'"'s added CPU | %s / %s | %s / %s | %s / %s |\n",
        cell("velota standing_cpu_percent", "%"), cell("velota standing_with_x_percent", "%"),
        cell("dosbox standing_cpu_percent", "%"), cell("dosbox standing_with_x_percent", "%"),
        ratio("velota standing_cpu_percent", "dosbox standing_cpu_percent"),
        ratio("velota standing_with_x_percent", "dosbox standing_with_x_percent")
      printf "| CPU playing, keys held with auto-repeat / with its X server'"'"'s added CPU | %s / %s | | %s / %s |\n",
        cell("velota playing_cpu_percent", "%"), cell("velota playing_with_x_percent", "%"),
        ratio("velota playing_cpu_percent", "dosbox standing_cpu_percent"),
        ratio("velota playing_with_x_percent", "dosbox standing_with_x_percent")
      printf "| playing: the window thread / the game thread / the X server'"'"'s added CPU | %s / %s / %s | | |\n",
        cell("velota playing_thread_velota_percent", "%"), cell("velota playing_thread_velota_game_percent", "%"),
        cell("velota playing_x_added_percent", "%")
      if (n["compared playing_cpu_percent"]) {
        printf "| the compared build: standing / playing, with its X server'"'"'s added CPU | %s / %s | | %s / %s |\n",
          cell("compared standing_with_x_percent", "%"), cell("compared playing_with_x_percent", "%"),
          ratio("compared standing_with_x_percent", "dosbox standing_with_x_percent"),
          ratio("compared playing_with_x_percent", "dosbox standing_with_x_percent")
      }
    }' "$results"
  if [ -s "$work/errors" ]; then
    echo "--- standard error of the runs:" >&2
    grep -v -E 'ALSA|^(DOSBox|Copyright|---|CONFIG|MIXER|MIDI)' "$work/errors" | sort | uniq -c | head -20 >&2 || true
  fi
  rm -rf "$work"
}

if [ "$only" = playing ]; then
  [ -n "$xvfb_pid" ] || { echo "playing is measured on a virtual display of its own: unset DISPLAY" >&2; exit 1; }
  play_beside_dosbox
  exit 0
fi

cd "$build/data"
# The phases take about 3 x seconds + 20 s; far past that something hangs.
limit=$((4 * seconds + 60))
if ! timeout -s INT -k 10 "$limit" ../bin/velota-desktop-figures --seconds "$seconds"; then
  echo "velota-desktop-figures did not finish within $limit s" >&2
  exit 1
fi

# Ctrl+C to exit, for the game at play.
../bin/velota --mute >/dev/null 2>&1 &
pid=$!
sleep 3
start=$(date +%s%N)
kill -INT "$pid"
# A watchdog, so that a program that never ends cannot hang the figures.
(trap 'exit 0' TERM; sleep 10 & wait $!; kill -KILL "$pid" 2>/dev/null) &
watchdog=$!
wait "$pid" && code=0 || code=$?
end=$(date +%s%N)
kill "$watchdog" 2>/dev/null || true
[ "$code" -eq 137 ] && { echo "velota did not end within 10 s of Ctrl+C" >&2; exit 1; }
printf '%-44s %7.1f ms (exit code %d)\n' "Ctrl+C -> program ended" "$(( (end - start) / 10000 ))e-2" "$code"

cd "$root"
[ -z "$xvfb_pid" ] || play_beside_dosbox
