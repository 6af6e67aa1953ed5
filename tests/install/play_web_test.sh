#!/usr/bin/env bash
# ./play-web as a player meets it, run as it is beside stand-ins for the
# install and the build (which record that they ran): --help answers on
# standard output with status 0, a bad port is one line naming --port
# before anything is installed or built, and --build installs the page's
# own list and builds.
# Usage: play_web_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/play-web" "$work/play-web"
mkdir -p "$work/scripts" "$work/build/web/site"
printf '#!/bin/sh\necho "deps $*" >>"%s/ran"\n' "$work" >"$work/scripts/deps.sh"
printf '#!/bin/sh\necho "build $*" >>"%s/ran"\n' "$work" >"$work/scripts/build-web.sh"
chmod +x "$work/scripts/deps.sh" "$work/scripts/build-web.sh"

status=0
# Arguments | exit status | a word standard output holds ("-": none) |
# one on standard error ("-": none) | what ran, in order.
while IFS='|' read -r args expected out err ran; do
  rm -f "$work/ran"
  touch "$work/ran"
  code=0
  # shellcheck disable=SC2086 # the arguments are words
  timeout 60 "$work/play-web" $args >"$work/out" 2>"$work/err" || code=$?
  what="./play-web $args"
  [ "$code" -eq "$expected" ] || { echo "FAIL: $what: exit $code, not $expected"; status=1; }
  if [ "$out" != - ] && ! grep -q -- "$out" "$work/out"; then
    echo "FAIL: $what: standard output lacks '$out': $(cat "$work/out")"
    status=1
  fi
  if [ "$err" != - ] && { ! grep -q -- "$err" "$work/err" || [ "$(wc -l <"$work/err")" -gt 2 ]; }; then
    echo "FAIL: $what: standard error is not one line with '$err': $(cat "$work/err")"
    status=1
  fi
  [ "$(tr '\n' ';' <"$work/ran")" = "$ran" ] || {
    echo "FAIL: $what ran '$(tr '\n' ';' <"$work/ran")', not '$ran'"
    status=1
  }
done <<'CASES'
--help|0|--port|-|
-h|0|--build|-|
--port abc|2|-|--port|
--port 99999|2|-|--port|
--port|2|-|--port|
--bogus|2|-|--help|
--build|0|-|-|deps web;build ;
CASES
[ "$status" -eq 0 ] && echo "ok: ./play-web answers --help and a bad port before it installs or builds"
exit "$status"
