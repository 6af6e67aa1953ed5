#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# velota.exe as a player on Windows meets it, under Wine in an Xvfb of the
# test's own (a display number Xvfb finds free itself), in a Wine prefix of
# the test's own whose home is the test's too, its sound through Wine's
# PulseAudio driver into a sink of a server of the test's own: a settings
# file in %APPDATA%\Velota asks for the sharp picture, and the picture held
# still by the game's pause is, sampled at the pixel centres, velota-sim's
# picture of the same frame of the same game; keys from xdotool walk, jump,
# throw, save a screenshot (F12) into the Pictures folder and end the game
# (Escape) with status 0; the game kept in %LOCALAPPDATA%\Velota\last
# replays with Linux's velota-sim to the same end, and the game recorded by
# --record into a folder named in letters beyond Windows' narrow code page
# is there under its name and plays back in velota.exe's replay window;
# its footsteps reach the sink; a failure at start waits in a message box
# and ends with 1; a game played when the session ends (Wine's log-off and
# shut-down) ends with 0 and is kept. Every child ends with a bounded wait, Wine's
# server with the test.
# Usage: tests/windows/desktop_test.sh WINDOWS_BUILD LINUX_BUILD
set -euo pipefail
build=$(realpath "${1:?usage: $0 WINDOWS_BUILD LINUX_BUILD}")
linux=$(realpath "${2:?usage: $0 WINDOWS_BUILD LINUX_BUILD}")
run=$(dirname "$(realpath "$0")")/../../cmake/toolchains/wine-run.sh
work=$build/desktop-test
rm -rf "$work" && mkdir -p "$work/home"
export HOME=$work/home VELOTA_WINEPREFIX=$work/wine WINEPREFIX=$work/wine
unset WAYLAND_DISPLAY

pids=()
finish() {
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  timeout 20 wineserver -k 2>/dev/null || true
  for pid in "${pids[@]}"; do
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
}
trap finish EXIT
fail() {
  echo "desktop-test: $*" >&2
  [ -f "$work/velota.err" ] && sed 's/^/  velota: /' "$work/velota.err" >&2
  [ -f "$work/replay.err" ] && sed 's/^/  velota --replay: /' "$work/replay.err" >&2
  exit 1
}

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 3>"$work/display" &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$work/display")

# A PulseAudio server of the test's own with a sink that plays to nothing,
# recorded at its monitor: Wine's sound driver plays into it.
export XDG_RUNTIME_DIR=$work/run PULSE_SERVER=unix:$work/run/native
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset PIPEWIRE_REMOTE DBUS_SESSION_BUS_ADDRESS SDL_AUDIODRIVER
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L "module-null-sink rate=48000 sink_name=velota_null" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$work/run/native" \
  >"$work/pulseaudio.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -S "$work/run/native" ] && break; sleep 0.05; done
[ -S "$work/run/native" ] || fail "PulseAudio did not start"
parec -d velota_null.monitor --raw --format=s16le --rate=48000 --channels=1 >"$work/sink.raw" &
pids+=($!)

# The prefix made first, so that its folders are there to write into.
timeout 120 "$run" cmd /c exit >/dev/null 2>&1 || true
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
mkdir -p "$user_dir/AppData/Roaming/Velota"
printf 'sharp = yes\n' >"$user_dir/AppData/Roaming/Velota/velota.conf"

named="$work/Spiele ä 日本"
mkdir -p "$named"
# velota.exe started to play in a window of SIZE, its output in NAME.out
# and NAME.err, until its first picture: its process is $playing, its
# window $window.
play() {
  local name=$1 size=$2
  shift 2
  (cd "$work" && VELOTA_TRACE_START=1 exec timeout 120 "$run" "$build/bin/velota.exe" \
    --data "$build/data" --window "$size" "$@" >"$work/$name.out" 2>"$work/$name.err") &
  playing=$!
  pids+=("$playing")
  for _ in $(seq 600); do grep -q "first present" "$work/$name.err" 2>/dev/null && break; sleep 0.1; done
  grep -q "first present" "$work/$name.err" || fail "no first picture within a minute ($name)"
  window=$(timeout 10 xdotool search --name '^Velota$' | head -n 1)
  [ -n "$window" ] || fail "no window named Velota ($name)"
}
play velota 1280x960 --record "$named/Partie ö.vrec"
velota=$playing

key() { timeout 10 xdotool "$@"; }
key mousemove --window "$window" 640 480
key key p
sleep 1.5
timeout 20 import -window "$window" "$work/paused.png"
key key p
key keydown Right && sleep 1 && key keyup Right
key key Up && sleep 0.6 && key key Alt_L && sleep 0.6 && key key F12 && sleep 1
key key Escape
status=0
for _ in $(seq 300); do kill -0 "$velota" 2>/dev/null || break; sleep 0.1; done
wait "$velota" || status=$?
[ "$status" -eq 0 ] || fail "velota.exe ended with $status after Escape"

kept=("$user_dir"/AppData/Local/Velota/last/*.vrec)
[ -f "${kept[0]}" ] || fail "no game kept in %LOCALAPPDATA%\\Velota\\last"
mkdir -p "$work/screens"
timeout 120 "$linux/bin/velota-sim" --data "$build/data" --replay "${kept[0]}" \
  --screens "$work/screens" --state "$work/state.jsonl" >/dev/null ||
  fail "the kept game does not replay with Linux velota-sim"
grep -q '"jump_phase":1' "$work/state.jsonl" || fail "Up did not jump"
grep -q '"shot_x":\[[0-9,]*[1-9]' "$work/state.jsonl" || fail "Alt threw nothing"

# The game recorded under a name in any letters, and played back from it.
[ "$(ls -A "$named")" = "Partie ö.vrec" ] || fail "--record wrote $(ls -A "$named"), not its name"
(cd "$work" && exec timeout 120 "$run" "$build/bin/velota.exe" --data "$build/data" \
  --replay "$named/Partie ö.vrec" >"$work/replay.out" 2>"$work/replay.err") &
replayed=$!
pids+=($replayed)
status=0
wait "$replayed" || status=$?
[ "$status" -eq 0 ] || fail "velota.exe --replay of the named file ended with $status"
grep -q "The replay agrees with its recording" "$work/replay.out" ||
  fail "velota.exe's replay of the named file did not agree with its recording"

# The paused window, sampled at the centres of the page's pixels.
timeout 20 convert "$work/paused.png" -filter point -resize '640x350!' "PNG24:$work/sampled.png"
shown=""
for frame in "$work/screens"/frame-*.png; do
  if [ "$(timeout 20 compare -metric AE "$frame" "$work/sampled.png" null: 2>&1)" = 0 ]; then
    shown=$frame
    break
  fi
done
[ -n "$shown" ] || fail "the paused window shows none of velota-sim's frames of its game"
echo "desktop-test: the paused window is velota-sim's $(basename "$shown")" >&2

# The footsteps' tones reached the sink: some of its samples are not silence.
[ "$(tr -d '\0' <"$work/sink.raw" | head -c 1000 | wc -c)" -gt 0 ] ||
  fail "no tone reached PulseAudio's sink"

pictures=("$user_dir"/Pictures/velota-*.png)
[ -f "${pictures[0]}" ] || fail "F12 saved nothing into the Pictures folder"
grep -q "screenshot saved to" "$work/velota.err" || fail "F12's screenshot was not announced"
# A failure at start, with no console: the report waits in a message box
# until it is dismissed, then the program ends with 1.
mkdir -p "$work/no-data"
(cd "$work" && exec timeout 60 "$run" "$build/bin/velota.exe" --data "$work/no-data" \
  >"$work/failed.out" 2>"$work/failed.err") &
failed=$!
pids+=($failed)
sleep 3
kill -0 "$failed" 2>/dev/null || fail "the failure's report did not wait in a message box"
key key Return
status=0
for _ in $(seq 100); do kill -0 "$failed" 2>/dev/null || break; sleep 0.1; done
wait "$failed" || status=$?
[ "$status" -eq 1 ] || fail "velota.exe ended with $status after its failure's box"
grep -q 'cannot read "spri"' "$work/failed.err" || fail "the failure's line is not on standard error"

# Logging off, then shutting down, while a game is played: Wine's end of
# the session reaches the program's top-level windows, and the game ends
# as at SIGTERM on Linux, with status 0 and the game kept, which replays
# with Linux's velota-sim.
# (Wine's --shutdown alone sends the program nothing: it plays on.)
for ending in log-off shut-down; do
  case $ending in
    log-off) how=(--end-session) ;;
    shut-down) how=(--end-session --shutdown) ;;
  esac
  ls "$user_dir/AppData/Local/Velota/last" >"$work/kept-before"
  play "$ending" 640x480
  ended=$playing
  key mousemove --window "$window" 320 240
  key keydown Right && sleep 1 && key keyup Right
  WINEDEBUG=-all timeout 60 wineboot "${how[@]}" >"$work/wineboot.log" 2>&1 ||
    fail "wineboot ${how[*]} failed: $(cat "$work/wineboot.log")"
  status=0
  for _ in $(seq 100); do kill -0 "$ended" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$ended" 2>/dev/null && fail "velota.exe still plays 10 s after the $ending"
  wait "$ended" || status=$?
  [ "$status" -eq 0 ] || fail "velota.exe ended with $status at the $ending"
  new_game=$(ls "$user_dir/AppData/Local/Velota/last" | comm -13 "$work/kept-before" -)
  [ -n "$new_game" ] || fail "the game played at the $ending was not kept"
  timeout 120 "$linux/bin/velota-sim" --data "$build/data" \
    --replay "$user_dir/AppData/Local/Velota/last/$new_game" --state "$work/$ending.jsonl" \
    >/dev/null || fail "the game kept at the $ending does not replay with Linux velota-sim"
  grep -q '"end":"closed"' "$work/$ending.jsonl" || fail "the game kept at the $ending did not end closed"
done
echo "desktop-test: velota.exe played under Wine" >&2
