#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing, through
# sudo when not root; for windows, then the libraries built for Windows
# (scripts/windows-libraries.sh). Usage: scripts/deps.sh play|deb|test|web|bench|windows
set -euo pipefail

# libpulse-dev and libpipewire-0.3-dev: the sound servers' own protocols
# (a build without them plays through SDL's output); FFmpeg's libraries for
# a replay made into a video (a build without them makes none).
play_packages=(cmake ninja-build g++ pkgconf libsdl2-dev libx11-dev libpng-dev zlib1g-dev console-setup-linux
               libpulse-dev libpipewire-0.3-dev libavcodec-dev libavformat-dev libavutil-dev)
# The install test and the package check use the desktop's and Debian's own
# tools: the validators, groff for the manual pages, dpkg-shlibdeps and file
# for the package's dependencies, lintian.
install_packages=(desktop-file-utils appstream groff-base gzip file dpkg-dev lintian)
# `cmake --workflow --preset deb`: the build, and what CPack runs to find the
# package's dependencies (dpkg-shlibdeps; file to tell the programs).
deb_packages=("${play_packages[@]}" dpkg-dev file)
# The web page, as ./play-web builds and serves it: the host programs that
# make the font table and the artwork, emscripten, node (its build and the
# page's server). Its tests drive two browsers besides (Firefox through npm's
# puppeteer-core, tests/web/package.json).
web_packages=(cmake ninja-build g++ pkgconf libpng-dev zlib1g-dev console-setup-linux emscripten
              nodejs python3)
web_test_packages=("${web_packages[@]}" chromium firefox-esr)
# clang-format: the format check of ./run-tests; ffmpeg: ffprobe and the
# decoder the video tests read a video with. The sound outputs' tests
# run private sound servers: PulseAudio, and PipeWire with its session
# manager, its PulseAudio layer and a session bus; parec records the sink.
sound_server_packages=(pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon)
# The Windows build: Debian's mingw-w64 (POSIX threads) with its zlib, the
# tools that fetch and unpack Debian's source packages of the libraries it
# builds for Windows (scripts/windows-libraries.sh), and Wine, which runs
# the build's own programs and the tests.
windows_packages=(cmake ninja-build pkgconf g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev xz-utils
                  wine wine64 console-setup-linux)
# weston: the window on Wayland, weston on its X11 backend inside Xvfb.
test_packages=("${play_packages[@]}" clang clang-format libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox xdotool x11-utils x11-apps imagemagick libx11-dev libxtst-dev weston ffmpeg
  "${install_packages[@]}" "${windows_packages[@]}" "${web_test_packages[@]}" "${sound_server_packages[@]}")
# bench/desktop/latency.sh: the sound servers (plain PulseAudio, PipeWire),
# the recorder, and the emulator it compares with; perf for profiling
# (docs/hacking.md); strace for the start-up's trace (startup.sh --trace).
bench_packages=("${test_packages[@]}" libxdamage-dev "${sound_server_packages[@]}" dosbox linux-perf strace)

case "${1:-play}" in
  play) wanted=("${play_packages[@]}") ;;
  deb) wanted=("${deb_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  bench) wanted=("${bench_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  *) echo "usage: $0 play|deb|test|web|bench|windows" >&2; exit 2 ;;
esac

missing=()
# npm (for the page's tests) comes with some builds of nodejs, else in a
# package of its own.
case "${1:-play}" in
  test | bench) command -v npm >/dev/null || missing+=(npm) ;;
esac
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The libraries for Windows, once their packages are there.
libraries() {
  if [ "${1:-play}" = windows ]; then
    "$(dirname "$0")/windows-libraries.sh"
  fi
}
if [ ${#missing[@]} -eq 0 ]; then
  libraries "${1:-play}"
  exit 0
fi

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
libraries "${1:-play}"
