#!/usr/bin/env bash
# Builds the web page into build-web/page (index.html, page.css, page.js, worker.js,
# reelwright.js and reelwright.wasm: one folder any static web host serves) and zips it as
# build-web/reelwright-VERSION-web.zip. Installs Emscripten first when it is missing, and fetches
# the sources of zlib and libmd it compiles for the page.
#
#   bash web/build.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash web/install-missing.sh emcc:emscripten cmake:cmake ninja:ninja-build \
  /usr/include/nlohmann/json.hpp:nlohmann-json3-dev
bash web/fetch-sources.sh build-web/sources
# Debian's Emscripten runs its JavaScript tools with Debian's Node.js modules (acorn).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DREELWRIGHT_WEB_SOURCES="$PWD/build-web/sources" >/dev/null
cmake --build build-web
cmake --build build-web --target web_zip
echo "The page is in build-web/page; its zip is $(ls build-web/reelwright-*-web.zip)"
