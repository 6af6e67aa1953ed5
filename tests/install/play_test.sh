#!/usr/bin/env bash
# ./play's standard output is the game's alone: the build's lines go to
# standard error, so `./play --version | ...` sees only the version. The
# script runs as it is, with the real cmake and ninja, on a small project
# beside it that builds as fast as it can (and, as the game's does, checks
# its globbed folders at every build); the package check is left out.
# Usage: play_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$source_dir/play" "$work/play"
mkdir -p "$work/scripts" "$work/src"
printf '#!/bin/sh\nexit 0\n' >"$work/scripts/deps.sh"
chmod +x "$work/scripts/deps.sh"
touch "$work/src/a.txt"
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(play_fixture NONE)
file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.txt)
set(game ${CMAKE_BINARY_DIR}/bin/velota)
add_custom_command(OUTPUT ${game}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/game.sh ${game}
  DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/game.sh VERBATIM)
add_custom_target(velota DEPENDS ${game})
add_custom_target(velota-sim COMMAND ${CMAKE_COMMAND} -E echo simulating VERBATIM)
add_custom_target(velota-img COMMAND ${CMAKE_COMMAND} -E echo converting VERBATIM)
add_custom_target(velota-art COMMAND ${CMAKE_COMMAND} -E echo painting VERBATIM)
CMAKE
printf '#!/bin/sh\necho "velota 1.2.3 $*"\n' >"$work/game.sh"
chmod +x "$work/game.sh"

status=0
# The first run builds everything, the second only checks.
for round in first second; do
  if ! out=$(timeout 120 "$work/play" --version 2>"$work/err"); then
    echo "FAIL: the $round ./play --version failed: $(cat "$work/err")"
    status=1
    continue
  fi
  if [ "$out" != "velota 1.2.3 --version" ]; then
    echo "FAIL: the $round ./play --version printed more than the game's line:"
    printf '%s\n' "$out"
    status=1
  fi
  grep -q . "$work/err" || { echo "FAIL: the $round build said nothing on standard error"; status=1; }
done
[ "$status" -eq 0 ] && echo "ok: ./play keeps the build's output off standard output"
exit "$status"
