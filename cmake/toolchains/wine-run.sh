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
# Made once: the programs a parallel build starts wait for the first.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot --init >/dev/null 2>&1 || true
      wineserver -w 2>/dev/null || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
