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
# A test program's list of its tests cannot fail for any reason of the
# program's own, yet under a loaded build Wine has once ended one with
# status 1 and no output. The list is asked for again (three times at
# most), and what Wine said of a failed try is shown.
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] || continue
  said=$(mktemp)
  trap 'rm -f "$said"' EXIT
  try=1
  while :; do
    status=0
    list=$(wine "$@" 2>"$said") || status=$?
    if [ "$status" -eq 0 ] || [ "$try" -ge 3 ]; then
      cat "$said" >&2
      printf '%s\n' "$list"
      exit "$status"
    fi
    echo "wine-run: $1 gave no list of its tests (status $status) on try $try; trying again" >&2
    sed 's/^/wine-run:   /' "$said" >&2
    try=$((try + 1))
  done
done
exec wine "$@"
