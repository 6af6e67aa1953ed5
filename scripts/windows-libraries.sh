#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libraries the Windows build links, for x86_64-w64-mingw32, from
# Debian's own source packages, the versions the Linux build uses where the
# archive still has them: SDL2, libpng and GoogleTest (zlib is Debian's
# libz-mingw-w64-dev). The sources come through an APT configuration of
# its own under DIR: a sources list with the deb-src lines of this
# machine's Debian release, its own package lists and cache. The machine's
# APT configuration is never changed. The libraries go to DIR/prefix; one
# built before (its stamp there) is not built again.
# Usage: scripts/windows-libraries.sh [DIR]   (default build/windows-deps)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath -m "${1:-build/windows-deps}")
prefix=$dir/prefix
toolchain=$PWD/cmake/toolchains/mingw-w64.cmake
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
# Source package, the Linux build's binary package of it.
libraries=("libsdl2 libsdl2-dev" "libpng1.6 libpng-dev" "googletest libgtest-dev")

stamp() { echo "$prefix/.built-$1"; }
todo=()
for entry in "${libraries[@]}"; do
  read -r source _ <<<"$entry"
  [ -f "$(stamp "$source")" ] || todo+=("$entry")
done
[ ${#todo[@]} -eq 0 ] && exit 0

# The private APT configuration: Debian's entries of the machine's sources
# (those of its release), as deb-src.
apt=$dir/apt
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
touch "$apt/status"
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
{
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v rel="$release" 'BEGIN { RS = ""; ORS = "\n\n" }
      { keep = 0; n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) if (lines[i] ~ /^Suites:/) {
          m = split(lines[i], suites, /[ \t]+/)
          for (j = 2; j <= m; j++) if (suites[j] == rel || index(suites[j], rel "-") == 1) keep = 1
        }
        if (keep) { sub(/Types:[^\n]*/, "Types: deb-src"); print } }' "$f"
  done
} >"$apt/sources.list.d/release.sources"
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v rel="$release" '$1 == "deb" {
        for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /=/ && $i !~ /\]$/) break
        suite = $(i + 1)
        if (suite == rel || index(suite, rel "-") == 1) { $1 = "deb-src"; print } }' "$f"
  done
} >"$apt/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Dir::State::status=$apt/status"
  -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
echo "velota: the source packages' lists, for $release" >&2
apt-get -qq "${apt_options[@]}" update >&2

mkdir -p "$dir/sources" "$dir/build" "$prefix"
for entry in "${todo[@]}"; do
  read -r source binary <<<"$entry"
  # The Linux build's version where the lists still have it, else theirs.
  version=$(dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null || true)
  work=$dir/sources/$source
  rm -rf "$work" && mkdir -p "$work"
  echo "velota: $source ${version:-at the archive version} for Windows" >&2
  (cd "$work" && { [ -n "$version" ] && apt-get -qq "${apt_options[@]}" source "$source=$version" >/dev/null 2>&1 ||
    apt-get -qq "${apt_options[@]}" source "$source" >/dev/null; })
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  case "$source" in
    libsdl2) options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF) ;;
    libpng1.6) options=(-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF) ;;
    googletest) options=(-DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_force_shared_crt=ON) ;;
  esac
  build=$dir/build/$source
  rm -rf "$build"
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DVELOTA_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >"$build.log" 2>&1 ||
    { tail -n 30 "$build.log" >&2; exit 1; }
  { nice cmake --build "$build" -j "$jobs" && cmake --install "$build"; } >>"$build.log" 2>&1 ||
    { tail -n 30 "$build.log" >&2; exit 1; }
  sed -n 's/^Version: //p' "$work"/*.dsc >"$(stamp "$source")"
done
