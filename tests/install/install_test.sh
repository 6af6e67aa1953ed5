#!/usr/bin/env bash
# Installs the build into a temporary root as a packager would and looks at
# the result with the desktop's own tools: every file in its place, the menu
# entry, the metainfo and the manual pages valid, and the installed
# velota-sim, started elsewhere and told nothing about its data, plays on
# the installed data.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Installed for /usr but into a root of its own: the programs must find
# their data relative to themselves, which is what a moved prefix needs.
DESTDIR=$root/dest cmake --install "$build" --prefix /usr >"$root/install.log"
usr=$root/dest/usr
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
games=$usr/$(cache_value VELOTA_INSTALL_GAMESDIR)

expected=(
  "$games/velota" "$games/velota-sim" "$usr/bin/velota-img"
  "$usr/share/applications/org.velota.Velota.desktop"
  "$usr/share/metainfo/org.velota.Velota.metainfo.xml"
  "$usr/share/man/man6/velota.6.gz" "$usr/share/man/man6/velota-sim.6.gz"
  "$usr/share/man/man1/velota-img.1.gz"
  "$usr/share/doc/velota/copyright" "$usr/share/doc/velota/changelog.gz"
)
for name in spri spri2 mask taxi2 taxim2 burn2 burnm mol2 molm2 road roa roa2 \
            acropo egypt YORK tropic outro.bas pal; do
  expected+=("$usr/share/games/velota/$name")
done
for path in "${expected[@]}"; do
  [ -s "$path" ] || fail "not installed: ${path#"$root"/dest}"
done
for program in "$games/velota" "$games/velota-sim" "$usr/bin/velota-img"; do
  [ -x "$program" ] || fail "not executable: ${program#"$root"/dest}"
done

# Icons at the theme's sizes, each a PNG of the size its folder names.
for size in 16 22 24 32 48 64 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/velota.png
  if ! file "$icon" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA"; then
    fail "icon ${size}x${size}: $(file -b "$icon" 2>&1)"
  fi
done

desktop-file-validate "$usr/share/applications/org.velota.Velota.desktop" ||
  fail "desktop-file-validate"
grep -qx 'Categories=Game;ArcadeGame;' "$usr/share/applications/org.velota.Velota.desktop" ||
  fail "the menu entry is not in Game and ArcadeGame"
appstreamcli validate --no-net "$usr/share/metainfo/org.velota.Velota.metainfo.xml" \
  >"$root/appstream.log" 2>&1 || { cat "$root/appstream.log" >&2; fail "appstreamcli validate"; }
# The licence, where a software centre and Debian look for it.
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$usr/share/metainfo/org.velota.Velota.metainfo.xml" || fail "the metainfo names no licence"
copyright=$usr/share/doc/velota/copyright
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" &&
  grep -qx 'License: GPL-3.0-or-later' "$copyright" ||
  fail "the copyright file is not DEP-5 with GPL-3.0-or-later"
for page in "$usr"/share/man/man*/*.gz; do
  warnings=$(zcat "$page" | groff -ww -z -man 2>&1) || fail "groff on ${page##*/}"
  [ -z "$warnings" ] || fail "groff warns on ${page##*/}: $warnings"
  ! zgrep -q '@[A-Z_]*@' "$page" || fail "${page##*/} has a placeholder left"
done

# The installed game, from another directory, without --data or VELOTA_DATA.
mkdir "$root/elsewhere"
printf '1-4 right\n6 up\n' >"$root/keys.txt"
status=0
(cd "$root/elsewhere" && env -u VELOTA_DATA "$games/velota-sim" --keys "$root/keys.txt" \
  --frames 12 --state "$root/state.jsonl" >"$root/sim.out" 2>"$root/sim.err") || status=$?
[ "$status" -eq 0 ] || fail "installed velota-sim exited $status: $(cat "$root/sim.err")"
[ "$(tail -n 1 "$root/state.jsonl" 2>/dev/null)" = '{"end":"escape","frame":12}' ] ||
  fail "installed velota-sim did not end with escape: $(tail -n 1 "$root/state.jsonl" 2>&1)"
[ ! -s "$root/sim.out" ] || fail "installed velota-sim reported: $(cat "$root/sim.out")"
[ -z "$(ls -A "$root/elsewhere")" ] || fail "velota-sim wrote into its working directory"

version=$("$games/velota" --version) || fail "installed velota --version"
[[ $version == "velota "* ]] || fail "velota --version said: $version"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "installed and checked: ${#expected[@]} files, 8 icons"
