#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ctrl+C for velota-sim.exe, a console program, as Wine delivers it: a
# SIGINT to the program is the console's CTRL_C_EVENT. Ended so while it
# writes a screen a frame, its WAV and its replay, it ends within seconds
# and leaves no temporary file: the screens written by then are whole
# pictures under their names, and the WAV and the replay, which take their
# names only at the end, are not there at all (as on Linux at SIGINT).
# (A window program gets no console event from Wine, and SIGTERM or SIGHUP
# end any Windows program at once, without an event.)
# Usage: tests/windows/ctrl_c_test.sh WINDOWS_BUILD LINUX_BUILD
# (in the Wine prefix VELOTA_WINEPREFIX names, whose server the caller ends)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:?usage: $0 WINDOWS_BUILD LINUX_BUILD}")
linux=$(realpath "${2:?usage: $0 WINDOWS_BUILD LINUX_BUILD}")
work=$build/ctrl-c-test
rm -rf "$work" && mkdir -p "$work/out/screens"
fail() {
  echo "ctrl-c-test: $*" >&2
  exit 1
}
awk -f scripts/compare-sim/long.awk >"$work/keys"
(exec timeout 300 "$PWD/cmake/toolchains/wine-run.sh" "$build/bin/velota-sim.exe" \
  --data "$linux/data" --keys "$work/keys" --frames 30000 --screens "$work/out/screens" \
  --wav "$work/out/sound.wav" --record "$work/out/game.vrec" >/dev/null 2>"$work/said") &
sim=$!
trap 'kill -KILL "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 600); do
  [ "$(find "$work/out/screens" -name 'frame-*.png' | wc -l)" -ge 200 ] && break
  sleep 0.1
done
kill -0 "$sim" 2>/dev/null || fail "velota-sim.exe ended before Ctrl+C"
kill -INT "$sim"
for _ in $(seq 100); do kill -0 "$sim" 2>/dev/null || break; sleep 0.1; done
kill -0 "$sim" 2>/dev/null && fail "velota-sim.exe still runs 10 s after Ctrl+C"
wait "$sim" || true

left=$(find "$work/out" -name '.*' -o -name '*.tmp')
[ -z "$left" ] || fail "Ctrl+C left temporary files: $left"
[ "$(ls -A "$work/out")" = screens ] || fail "Ctrl+C left $(ls -A "$work/out" | tr '\n' ' ')"
count=$(find "$work/out/screens" -name 'frame-*.png' | wc -l)
[ "$count" -lt 30000 ] || fail "the run was not cut short"
for frame in $(find "$work/out/screens" -name 'frame-*.png' | sort | tail -n 3); do
  timeout 20 identify "$frame" >/dev/null 2>&1 || fail "$(basename "$frame") is not a whole picture"
done
echo "ctrl-c-test: velota-sim.exe ended by Ctrl+C after $count screens, no temporary left" >&2
