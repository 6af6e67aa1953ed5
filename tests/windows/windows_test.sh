#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build as a player on Windows meets it, under Wine: built with
# Debian's mingw-w64 against the libraries scripts/deps.sh windows builds
# (cached in the build folder), its unit tests run by CTest with Wine as
# the emulator, and velota-sim.exe played through scripts/compare-sim's
# runs beside LINUX_BUILD's velota-sim: the state and tone logs, the WAV,
# standard output and the exit status byte for byte, the screens as
# pixels, standard error too once Windows' form of a path (Z:\tmp\x) is
# read as the Linux path it names; and velota.exe played under Wine in a
# window (desktop_test.sh). A fresh Wine prefix in the build folder; its
# server is ended however the script ends.
# Usage: tests/windows/windows_test.sh BUILD_DIR LINUX_BUILD
# Exits 0 with a line on standard error, running nothing, where the cross
# compiler or Wine is not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath -m "${1:?usage: $0 BUILD_DIR LINUX_BUILD}")
linux=$(realpath "${2:?usage: $0 BUILD_DIR LINUX_BUILD}")
for tool in x86_64-w64-mingw32-g++-posix wine wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "windows-test: skipped, $tool is not installed (scripts/deps.sh windows)" >&2
    exit 0
  fi
done
jobs=$(($(nproc) < 4 ? $(nproc) : 4))

scripts/windows-libraries.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVELOTA_TESTS=ON -DVELOTA_WERROR=ON >/dev/null

export VELOTA_WINEPREFIX=$build/wine
rm -rf "$VELOTA_WINEPREFIX"
# Wine's server for this prefix goes with the script, and every program of
# it with the server.
end_wine() { WINEPREFIX=$VELOTA_WINEPREFIX timeout 20 wineserver -k 2>/dev/null || true; }
trap end_wine EXIT
# The prefix made before the build's programs and its test lists need it,
# and its server kept running (until end_wine) with Wine's own services,
# started here on no terminal or pipe of ours: so the many programs the
# build and CTest start at once all find them up, and no test's output is
# held open by a service it started.
"$PWD/cmake/toolchains/wine-run.sh" cmd /c exit >/dev/null 2>&1 </dev/null || true
WINEPREFIX=$VELOTA_WINEPREFIX wineserver -w
WINEPREFIX=$VELOTA_WINEPREFIX wineserver -p
"$PWD/cmake/toolchains/wine-run.sh" cmd /c exit >/dev/null 2>&1 </dev/null || true
nice cmake --build "$build" -j "$jobs"
nice ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300

# velota-sim.exe beside Linux's, on the comparison's runs.
work=$build/compare-sim
rm -rf "$work" && mkdir -p "$work"
cat >"$work/velota-sim-wine" <<SIM
#!/bin/sh
exec "$PWD/cmake/toolchains/wine-run.sh" "$build/bin/velota-sim.exe" "\$@"
SIM
chmod +x "$work/velota-sim-wine"
status=0
COMPARE_SIM_KEEP=$work/outputs scripts/compare-sim.sh "$linux/bin/velota-sim" "$work/velota-sim-wine" \
  "$linux/data" >"$work/said" 2>&1 || status=$?
cat "$work/said" >&2
[ "$status" -le 1 ] || exit "$status"
failed=0
while read -r _ _ output; do
  case "$output" in
    */stderr)
      # Z:\tmp\x\y is /tmp/x/y to Wine.
      if cmp -s "$work/outputs/before/$output" \
        <(perl -pe 's{Z:(\\[^\s:"]*)}{$1 =~ tr|\\|/|r}ge' "$work/outputs/after/$output"); then
        echo "windows-test: $output differs only in how Windows writes the path" >&2
        continue
      fi
      ;;
  esac
  echo "windows-test: velota-sim.exe's $output differs from Linux's" >&2
  failed=1
done < <(grep '^compare-sim: differs: ' "$work/said")
[ "$failed" -eq 0 ] || exit 1

# Paths in any letters, on the command line and in messages
# (tests/windows/names_test.sh), in this prefix.
tests/windows/names_test.sh "$build" "$linux"
# Ctrl+C as Wine delivers it to a console program (tests/windows/ctrl_c_test.sh).
tests/windows/ctrl_c_test.sh "$build" "$linux"

# velota.exe played in a window (tests/windows/desktop_test.sh), with a
# Wine prefix of its own.
end_wine
tests/windows/desktop_test.sh "$build" "$linux"
