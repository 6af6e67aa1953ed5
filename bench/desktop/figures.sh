#!/usr/bin/env bash
# The desktop's figures on this machine: builds the figures program and the
# artwork, runs the figures in the artwork's directory and times how fast
# velota ends on Ctrl+C. Without a display it runs on a virtual one (Xvfb)
# with SDL's dummy sound driver. Usage: bench/desktop/figures.sh [seconds]
# (build directory: $VELOTA_BUILD_DIR, default build/figures)
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/desktop/display.sh
seconds="${1:-10}"
build="${VELOTA_BUILD_DIR:-build/figures}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target velota velota-desktop-figures velota-art >/dev/null

xvfb_pid=""
stop_xvfb() { [ -z "$xvfb_pid" ] || stop_child "$xvfb_pid"; }
trap stop_xvfb EXIT
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  command -v Xvfb >/dev/null || { echo "no display and no Xvfb: set DISPLAY" >&2; exit 1; }
  display_dir=$(mktemp -d)
  start_display "$display_dir"
  rm -rf "$display_dir"
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  echo "(virtual display $DISPLAY, sound driver $SDL_AUDIODRIVER)"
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
