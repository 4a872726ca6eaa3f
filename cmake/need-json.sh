#!/usr/bin/env bash
# Installs the JSON library the BK2 reader is built with (Debian's nlohmann-json3-dev, header
# only) when it is missing: the one package of the build that a fresh machine lacks. Run by the
# README's build commands; does nothing when the headers are there.
set -euo pipefail
[ -f /usr/include/nlohmann/json.hpp ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq nlohmann-json3-dev
