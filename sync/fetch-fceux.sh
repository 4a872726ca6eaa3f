#!/usr/bin/env bash
# Downloads Debian's source package of FCEUX (fceux 2.6.5+dfsg1) into FOLDER and unpacks it
# there, for reelwright-sync's build, which compiles its core from it unmodified. Does nothing
# when it is there already.
#
#   bash sync/fetch-fceux.sh FOLDER
set -euo pipefail
folder=${1:?usage: sync/fetch-fceux.sh FOLDER}
if [ -f "$folder/fceux-2.6.5/src/fceu.cpp" ]; then exit 0; fi
bash "$(dirname "$0")/../cmake/debian-sources.sh" "$folder" fceux
# The version the build expects: another one may need other driver functions.
[ -f "$folder/fceux-2.6.5/src/fceu.cpp" ] ||
  { echo "Debian's fceux source is not version 2.6.5: reelwright-sync is written for 2.6.5" >&2; exit 1; }
