#!/usr/bin/env bash
# Builds the web page into build/web/site/ with Debian's emscripten. The font
# table and the artwork are made by host programs, so a host build comes
# first: the one named (say build/test), or build/web/host made here.
# Usage: scripts/build-web.sh [HOST_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-build/web/host}
if [ $# -eq 0 ]; then
  cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELOTA_TESTS=OFF \
    -DVELOTA_DESKTOP=OFF >/dev/null
fi
cmake --build "$host" --target velota_platform velota-art velota-web-icons
# Debian's emcc finds the node modules it runs only there.
export NODE_PATH=/usr/share/nodejs
# Debian ships emscripten's system libraries prebuilt (its cache is frozen),
# so no first compile builds them.
emcmake cmake -S . -B build/web/cmake -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELOTA_WERROR="${VELOTA_WERROR:-OFF}" -DVELOTA_HOST_BUILD="$(realpath "$host")" \
  -DVELOTA_WEB_SITE="$PWD/build/web/site" >/dev/null
cmake --build build/web/cmake
