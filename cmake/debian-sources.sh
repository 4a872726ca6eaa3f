#!/usr/bin/env bash
# Downloads Debian's source packages PACKAGE... into FOLDER and unpacks their upstream tarballs
# there as they are. apt checks each file against the archive's signed index. A deb-src entry
# for Debian's archive is added when apt has none. Used by the web page's build (zlib, libmd)
# and by reelwright-sync's (fceux).
#
#   bash cmake/debian-sources.sh FOLDER PACKAGE...
set -euo pipefail
folder=${1:?usage: cmake/debian-sources.sh FOLDER PACKAGE...}
shift
[ $# -gt 0 ] || { echo "usage: cmake/debian-sources.sh FOLDER PACKAGE..." >&2; exit 2; }
mkdir -p "$folder"
cd "$folder"
sudo=""
if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
if ! grep -rqs "^Types:.*deb-src\|^deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" | $sudo tee /etc/apt/sources.list.d/reelwright-sources.sources >/dev/null
  $sudo apt-get update
fi
# Download only: unpacking with dpkg-source would need dpkg-dev and would apply Debian's
# patches, which touch only the packages' builds; the upstream tarballs are unpacked as they are.
apt-get source --download-only "$@"
for package in "$@"; do
  for tarball in "${package}"_*.orig.tar.*; do
    case $tarball in *.asc) ;; *) tar xf "$tarball" ;; esac
  done
done
