#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing, through
# sudo when not root. Usage: scripts/deps.sh play|test|bench
set -euo pipefail

play_packages=(cmake ninja-build g++ pkgconf libsdl2-dev libpng-dev zlib1g-dev console-setup-linux)
test_packages=("${play_packages[@]}" clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox xdotool imagemagick libx11-dev libxtst-dev)
# bench/desktop/latency.sh: a sound server, its recorder, and the emulator it compares with.
bench_packages=("${test_packages[@]}" pulseaudio pulseaudio-utils dosbox)

case "${1:-play}" in
  play) wanted=("${play_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  bench) wanted=("${bench_packages[@]}") ;;
  *) echo "usage: $0 play|test|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null; then
  echo "velota: these packages are missing and this is not a Debian system: ${missing[*]}" >&2
  exit 1
fi
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "velota: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
echo "velota: installing ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
