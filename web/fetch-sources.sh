#!/usr/bin/env bash
# Downloads Debian's source packages of zlib and libmd into FOLDER and unpacks them there, for
# the web page's build (Debian's patches touch only zlib's build and minizip; libmd has none),
# and for the page's check in FCEUX's core those of zstd (libzstd), libpng (libpng1.6) and FCEUX.
#
#   bash web/fetch-sources.sh FOLDER
set -euo pipefail
folder=${1:?usage: web/fetch-sources.sh FOLDER}
if ! ls "$folder"/zlib-*/inflate.c "$folder"/libmd-*/src/md5.c "$folder"/zstd-*/lib/zstd.h \
  "$folder"/libpng-*/png.c >/dev/null 2>&1; then
  bash "$(dirname "$0")/../cmake/debian-sources.sh" "$folder" zlib libmd libzstd libpng1.6
fi
exec bash "$(dirname "$0")/../sync/fetch-fceux.sh" "$folder"
