#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program of the build (a painter, a test) under Wine, in the
# Wine prefix VELOTA_WINEPREFIX names (else one under the build tree of the
# toolchain's checkout), made on first use without its dialogs, with Wine's
# own messages off. The program's exit status is Wine's.
set -e
here=$(cd "$(dirname "$0")" && pwd)
: "${VELOTA_WINEPREFIX:=$here/../../build/windows/wine}"
export WINEPREFIX="$VELOTA_WINEPREFIX"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko to offer: the programs need neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Made once: the programs a parallel build starts wait for the first. Its
# mark is written when the prefix is whole (Wine writes system.reg early).
made=$WINEPREFIX/.velota-made
if [ ! -f "$made" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$made" ]; then
      if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot --init >/dev/null 2>&1 || true
        wineserver -w 2>/dev/null || true
      fi
      : >"$made"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# A test program (its list of tests or one of them, as CTest asks) has
# now and then been ended by Wine with status 1 before it wrote a line,
# under a loaded build or test run; gtest always writes a line first, so
# that is Wine's, not the test's. Such a run is made again (three tries at
# most), saying so; its output goes through as it comes.
gtest=
for arg in "$@"; do
  case $arg in --gtest_list_tests | --gtest_filter=*) gtest=1 ;; esac
done
[ -n "$gtest" ] || exec wine "$@"
out=$(mktemp)
ended=$(mktemp)
trap 'rm -f "$out" "$ended"' EXIT
try=1
while :; do
  {
    status=0
    wine "$@" || status=$?
    echo "$status" >"$ended"
  } | tee "$out"
  status=$(cat "$ended")
  if [ "$status" -ne 1 ] || [ -s "$out" ] || [ "$try" -ge 3 ]; then
    exit "$status"
  fi
  echo "wine-run: Wine ended $1 with status 1 before it wrote a line (try $try); again" >&2
  try=$((try + 1))
done
