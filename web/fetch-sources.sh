#!/usr/bin/env bash
# Downloads Debian's source packages of zlib and libmd into FOLDER and unpacks them there, for
# the web page's build. apt checks each file against the archive's signed index. A deb-src
# entry for Debian's archive is added when apt has none.
#
#   bash web/fetch-sources.sh FOLDER
set -euo pipefail
folder=${1:?usage: web/fetch-sources.sh FOLDER}
mkdir -p "$folder"
cd "$folder"
if ls zlib-*/inflate.c libmd-*/src/md5.c >/dev/null 2>&1; then exit 0; fi
sudo=""
if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
if ! grep -rqs "^Types:.*deb-src\|^deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" | $sudo tee /etc/apt/sources.list.d/reelwright-sources.sources >/dev/null
  $sudo apt-get update
fi
# Download only: unpacking with dpkg-source would need dpkg-dev; the upstream tarballs are
# unpacked as they are (Debian's patches touch only zlib's build and minizip; libmd has none).
apt-get source --download-only zlib libmd
for tarball in zlib_*.orig.tar.* libmd_*.orig.tar.*; do
  case $tarball in *.asc) ;; *) tar xf "$tarball" ;; esac
done
