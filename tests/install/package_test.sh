#!/usr/bin/env bash
# Checks the Debian package that `cmake --workflow --preset deb` built:
# lintian finds no error or warning in it, its dependencies come from the libraries
# the programs link, and it puts the game on the PATH and into the menu.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
shopt -s nullglob
debs=("$1"/velota_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one velota_*.deb in $1, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# lintian fails on errors and warnings; notes are printed for the reader.
lintian --info --fail-on error,warning "$deb" || fail "lintian found errors or warnings"

depends=$(dpkg-deb --field "$deb" Depends)
# The sound servers' client libraries are there when the build found them,
# as the package's build does (scripts/deps.sh deb).
for library in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6 libpulse0 libpipewire-0.3-0; do
  [[ $depends == *"$library "* || $depends == *"$library," || $depends == *"$library" ]] ||
    fail "Depends lacks $library: $depends"
done
# FFmpeg's libraries for the videos, as the package's build finds them,
# whatever their sonames' numbers in this release.
for library in libavcodec libavformat libavutil; do
  [[ $depends =~ (^|[ ,])$library[0-9]+ ]] || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb --field "$deb" Section)" = games ] || fail "not in the games section"

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in ./usr/games/velota ./usr/games/velota-sim ./usr/games/velota-img \
            ./usr/share/games/velota/acropo ./usr/share/applications/org.velota.Velota.desktop \
            ./usr/share/icons/hicolor/256x256/apps/velota.png ./usr/share/man/man6/velota.6.gz; do
  grep -qx -- "$path" <<<"$contents" || fail "not in the package: $path"
done

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "checked $(basename "$deb")"
