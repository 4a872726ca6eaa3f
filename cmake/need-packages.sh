#!/usr/bin/env bash
# Installs the libraries of the build that a fresh machine lacks, when they are missing: the
# JSON library the BK2 reader is built with (Debian's nlohmann-json3-dev, header only), libmd,
# the digests of a ROM (libmd-dev, linked statically), and on x86-64 ISA-L, the fast inflate
# (libisal-dev); and for reelwright-sync, Debian's cc65 (its test ROM), libzstd-dev (a
# TAStudio project's lag record) and libpng-dev (its pictures), then FCEUX's source, into
# .sources/ (sync/fetch-fceux.sh). Run by the README's build commands; does nothing when all are
# there.
set -euo pipefail
need=()
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
[ -f /usr/include/md5.h ] && [ -f /usr/include/sha1.h ] || need+=(libmd-dev)
if [ "$(uname -m)" = x86_64 ]; then
  [ -f /usr/include/isa-l/igzip_lib.h ] || need+=(libisal-dev)
fi
command -v ca65 >/dev/null && command -v ld65 >/dev/null || need+=(cc65)
[ -f /usr/include/zstd.h ] || need+=(libzstd-dev)
[ -f /usr/include/png.h ] || need+=(libpng-dev)
if [ ${#need[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq "${need[@]}"
fi
bash "$(dirname "$0")/../sync/fetch-fceux.sh" "$(dirname "$0")/../.sources"
