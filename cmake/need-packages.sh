#!/usr/bin/env bash
# Installs the libraries of the build that a fresh machine lacks, when they are missing: the
# JSON library the BK2 reader is built with (Debian's nlohmann-json3-dev, header only), libmd,
# the digests of a ROM (libmd-dev, linked statically), and on x86-64 ISA-L, the fast inflate
# (libisal-dev). Run by the README's build commands; does nothing when all are there.
set -euo pipefail
need=()
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
[ -f /usr/include/md5.h ] && [ -f /usr/include/sha1.h ] || need+=(libmd-dev)
if [ "$(uname -m)" = x86_64 ]; then
  [ -f /usr/include/isa-l/igzip_lib.h ] || need+=(libisal-dev)
fi
[ ${#need[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq "${need[@]}"
