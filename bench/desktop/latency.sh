#!/usr/bin/env bash
# The desktop as a player meets it, measured from outside the program, next
# to an idle DOS emulator (Debian's dosbox at its prompt, default settings)
# in the same run: start-up to the first drawn pixels, CPU share and
# resident size standing at level 1 (the emulator: at its prompt), key press
# to the first frame that shows it and to its tone, and the speaker's own
# delay. Keys go through the X server's XTEST extension, frames are seen by
# polling the window's pixels, and the sound plays to a PulseAudio null sink
# of a server of our own, recorded with parec on the monotonic clock. Every
# figure is the median of three rounds with their spread; the CPU share is
# also given with SDL's dummy sound driver (no sound server at all).
#
# Usage: bench/desktop/latency.sh [seconds per CPU figure] [key presses]
# (build directory: $VELOTA_BUILD_DIR, default build/figures)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-10}"
presses="${2:-12}"
rounds=3
build="${VELOTA_BUILD_DIR:-build/figures}"
scripts/deps.sh bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target velota velota-art velota-latency-probe velota-tone-latency >/dev/null
root=$(pwd)
probe="$root/$build/bench/desktop/velota-latency-probe"
tone="$root/$build/bench/desktop/velota-tone-latency"
velota=("$root/$build/bin/velota" --data "$root/$build/data")

work=$(mktemp -d)
xvfb_pid=""
pulse_pid=""
# Ends a child with a bounded wait: SIGTERM, then SIGKILL after 3 s (an Xvfb
# has been seen to take its SIGTERM and go on waiting for clients).
stop_child() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 30); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  [ -z "$pulse_pid" ] || stop_child "$pulse_pid"
  [ -z "$xvfb_pid" ] || stop_child "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# A virtual display of our own; Xvfb picks a free number and says which.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

# A sound server of our own with one null sink: a real sound clock, and
# nothing heard.
mkdir -p "$work/pulse" "$work/home"
export XDG_RUNTIME_DIR="$work/pulse" PULSE_SERVER="unix:$work/pulse/native"
HOME="$work/home" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L "module-null-sink sink_name=bench rate=48000" \
  -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
  >"$work/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null || { echo "the sound server did not start" >&2; exit 1; }
echo "(display $DISPLAY, sound server with a null sink, $rounds rounds of ${seconds} s)"

results="$work/results"
run() {  # run LABEL COMMAND...: one line of figures, or a note of what failed
  local label=$1
  shift
  if timeout -k 5 180 "$@" >"$work/line" 2>>"$work/errors" && [ -s "$work/line" ]; then
    echo "$label $(cat "$work/line")" >>"$results"
  else
    echo "$label: failed (see below)" >&2
  fi
}
dosbox_home="$work/home"  # dosbox writes its default settings here on its first run
for round in $(seq "$rounds"); do
  echo "round $round" >&2
  SDL_AUDIODRIVER=pulseaudio run velota "$probe" --seconds "$seconds" --presses "$presses" \
    -- "${velota[@]}"
  HOME="$dosbox_home" SDL_AUDIODRIVER=pulse run dosbox "$probe" --seconds "$seconds" --end term \
    -- dosbox
  SDL_AUDIODRIVER=dummy run velota-dummy-sound "$probe" --seconds "$seconds" -- "${velota[@]}"
  HOME="$dosbox_home" SDL_AUDIODRIVER=dummy run dosbox-dummy-sound "$probe" --seconds "$seconds" \
    --end term -- dosbox
  SDL_AUDIODRIVER=pulseaudio run speaker "$tone" --tones 20
done

# Median and spread over the rounds of every figure (of a latency: of the
# rounds' medians).
awk '
  { for (i = 2; i + 1 <= NF; i += 2) {
      key = $1 " " $i
      if ($(i + 1) == "-") continue
      if (!(key in n)) order[++keys] = key
      v[key, ++n[key]] = $(i + 1)
  } }
  END {
    for (k = 1; k <= keys; ++k) {
      key = order[k]
      if (key ~ /_(min|max|count)$/) continue
      m = n[key]
      for (i = 1; i <= m; ++i) s[i] = v[key, i]
      for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
      split(key, part, " ")
      printf "%-20s %-24s median %10.2f   spread %10.2f .. %-10.2f (%d rounds)\n", part[1], part[2], s[int((m + 1) / 2)], s[1], s[m], m
    }
  }' "$results"
if [ -s "$work/errors" ]; then
  echo "--- standard error of the runs:" >&2
  grep -v -E 'ALSA|^(DOSBox|Copyright|---|CONFIG|MIXER|MIDI)' "$work/errors" | sort | uniq -c | head -20 >&2
fi
