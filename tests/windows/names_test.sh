#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Names in letters that Windows' narrow code page has none for, given on
# the command line as a player on Windows gives them: velota-sim.exe reads
# a key script and the data from folders so named (by --data, and by
# VELOTA_DATA), writes its state, tones, sound and replay there, each file
# under its own name on Linux's side and byte for byte as Linux's
# velota-sim writes them, plays the replay back from there, and names such
# a path in its message in UTF-8; velota-img reads a data file there and
# writes a picture beside it, as Linux's does.
# Usage: tests/windows/names_test.sh WINDOWS_BUILD LINUX_BUILD
# (in the Wine prefix VELOTA_WINEPREFIX names, whose server the caller ends)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:?usage: $0 WINDOWS_BUILD LINUX_BUILD}")
linux=$(realpath "${2:?usage: $0 WINDOWS_BUILD LINUX_BUILD}")
run=$PWD/cmake/toolchains/wine-run.sh
work=$build/names-test
rm -rf "$work"
names="$work/Zürich ä 日本"
data="$names/Daten ö"
mkdir -p "$data" "$work/linux"
cp "$linux/data"/* "$data/"
fail() {
  echo "names-test: $*" >&2
  [ -f "$work/said" ] && sed 's/^/  /' "$work/said" >&2
  exit 1
}
windows() { timeout 120 "$run" "$build/bin/$1.exe" "${@:2}"; }

awk -f scripts/compare-sim/long.awk >"$names/Tasten ß.keys"
windows velota-sim --data "$data" --frames 300 --keys "$names/Tasten ß.keys" \
  --state "$names/Zustand ä.jsonl" --tones "$names/Töne.jsonl" --wav "$names/Klang 音.wav" \
  --record "$names/Spiel 日本.vrec" >/dev/null 2>"$work/said" || fail "velota-sim.exe did not play"
expected=$(printf '%s\n' "Daten ö" "Klang 音.wav" "Spiel 日本.vrec" "Tasten ß.keys" "Töne.jsonl" \
  "Zustand ä.jsonl" | LC_ALL=C sort)
[ "$(cd "$names" && ls -A | LC_ALL=C sort)" = "$expected" ] ||
  fail "the folder holds $(cd "$names" && ls -A | tr '\n' '|'), not each file under its name"
"$linux/bin/velota-sim" --data "$linux/data" --frames 300 --keys "$names/Tasten ß.keys" \
  --state "$work/linux/state.jsonl" --tones "$work/linux/tones.jsonl" \
  --wav "$work/linux/sound.wav" >/dev/null
for pair in "Zustand ä.jsonl:state.jsonl" "Töne.jsonl:tones.jsonl" "Klang 音.wav:sound.wav"; do
  cmp -s "$names/${pair%%:*}" "$work/linux/${pair#*:}" ||
    fail "velota-sim.exe's ${pair%%:*} differs from Linux's ${pair#*:}"
done

VELOTA_DATA=$data windows velota-sim --replay "$names/Spiel 日本.vrec" \
  --state "$work/replayed.jsonl" >/dev/null 2>"$work/said" ||
  fail "the replay in the named folder does not play back on the data VELOTA_DATA names"
cmp -s "$work/replayed.jsonl" "$names/Zustand ä.jsonl" || fail "the replay went otherwise"

status=0
windows velota-sim --data "$data" --replay "$names/fehlt ü.vrec" >/dev/null 2>"$work/said" ||
  status=$?
[ "$status" -eq 5 ] || fail "a missing replay ended with $status, not 5"
grep -qF "$names/fehlt ü.vrec: cannot read it" "$work/said" ||
  fail "the message does not name the missing replay as given"

windows velota-img words "$data/pal" 16 >"$work/words.windows" 2>"$work/said" ||
  fail "velota-img.exe cannot read a data file in the named folder"
"$linux/bin/velota-img" words "$linux/data/pal" 16 >"$work/words.linux"
cmp -s "$work/words.windows" "$work/words.linux" || fail "velota-img.exe read other words"
windows velota-img decode "$data/road" 2601 "$names/Straße 道.png" 2>"$work/said" ||
  fail "velota-img.exe cannot write a picture in the named folder"
"$linux/bin/velota-img" decode "$linux/data/road" 2601 "$work/linux/road.png"
cmp -s "$names/Straße 道.png" "$work/linux/road.png" || fail "velota-img.exe wrote another picture"
echo "names-test: paths in any letters read, written and said under Wine" >&2
