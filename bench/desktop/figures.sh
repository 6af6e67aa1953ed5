#!/usr/bin/env bash
# The desktop's figures on this machine: builds the figures program and the
# artwork, runs the figures in the artwork's directory and times how fast
# velota ends on Ctrl+C. Without a display it runs on a virtual one (Xvfb)
# with SDL's dummy sound driver. Usage: bench/desktop/figures.sh [seconds]
# (build directory: $VELOTA_BUILD_DIR, default build/figures)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-10}"
build="${VELOTA_BUILD_DIR:-build/figures}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target velota velota-desktop-figures velota-art >/dev/null

xvfb_pid=""
stop_xvfb() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true; }
trap stop_xvfb EXIT
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  command -v Xvfb >/dev/null || { echo "no display and no Xvfb: set DISPLAY" >&2; exit 1; }
  display=":$((90 + RANDOM % 9))"
  Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  export DISPLAY="$display"
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  echo "(virtual display $DISPLAY, sound driver $SDL_AUDIODRIVER)"
fi

cd "$build/data"
../app/velota-desktop-figures --seconds "$seconds"

# Ctrl+C to exit, for the game at play.
../app/velota --mute >/dev/null 2>&1 &
pid=$!
sleep 3
start=$(date +%s%N)
kill -INT "$pid"
wait "$pid" && code=0 || code=$?
end=$(date +%s%N)
printf '%-44s %7.1f ms (exit code %d)\n' "Ctrl+C -> program ended" "$(( (end - start) / 10000 ))e-2" "$code"
