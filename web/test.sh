#!/usr/bin/env bash
# Tests the web page built by web/build.sh in Debian's Chromium, headless, against the console
# programs (reelwright, and reelwright-sync for the page's check; built into build/ when
# missing). Installs Chromium and npm when they are
# missing, and playwright-core from the npm registry (it never downloads a browser).
#
#   bash web/test.sh [test_page.py's options, such as --timing-frames 10000000]
set -euo pipefail
cd "$(dirname "$0")/.."
bash web/install-missing.sh chromium:chromium npm:npm taskset:util-linux
if [ ! -x build/reelwright ] || [ ! -x build/sync/reelwright-sync ] || [ ! -f build/sync/tests/lag_test.nes ]; then
  bash cmake/need-packages.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build build --target reelwright reelwright-sync reelwright_sync_test_rom
fi
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
python3 tests/web/test_page.py --exe build/reelwright --page build-web/page \
  --sync-exe build/sync/reelwright-sync --sync-rom build/sync/tests/lag_test.nes "$@"
