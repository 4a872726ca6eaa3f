#!/usr/bin/env bash
# Installs each Debian package whose command or file is missing, for the web page's scripts.
#
#   bash web/install-missing.sh COMMAND_OR_FILE:PACKAGE...
set -euo pipefail
sudo=""
if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
need=()
for wanted in "$@"; do
  thing=${wanted%%:*} package=${wanted#*:}
  if [ "${thing#/}" != "$thing" ]; then
    [ -e "$thing" ] || need+=("$package")
  else
    command -v "$thing" >/dev/null 2>&1 || need+=("$package")
  fi
done
if [ ${#need[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${need[@]}"
fi
