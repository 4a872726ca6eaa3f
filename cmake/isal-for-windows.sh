#!/usr/bin/env bash
# Builds ISA-L for the Windows program from Debian's source package (libisal 2.30.0), with
# mingw-w64 and nasm, into FOLDER: FOLDER/lib/libisal.a and its headers in FOLDER/include/isa-l.
# Only its library is built (make -f Makefile.unx arch=mingw lib); nothing of it is changed.
# Does nothing when it is there already.
#
#   bash cmake/isal-for-windows.sh FOLDER
set -euo pipefail
folder=${1:?usage: cmake/isal-for-windows.sh FOLDER}
if [ -f "$folder/lib/libisal.a" ] && [ -f "$folder/include/isa-l/igzip_lib.h" ]; then exit 0; fi
command -v nasm >/dev/null || { echo "nasm is needed to build ISA-L (apt-get install nasm)" >&2; exit 1; }
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
if [ ! -f "$folder/source/libisal-2.30.0/Makefile.unx" ]; then
  bash "$(dirname "$0")/debian-sources.sh" "$folder/source" libisal
fi
source_dir="$folder/source/libisal-2.30.0"
[ -f "$source_dir/Makefile.unx" ] ||
  { echo "Debian's libisal source is not version 2.30.0" >&2; exit 1; }
jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
# The compiler of the program's own Windows build (the POSIX-threads variant), where the
# unsuffixed name may not be set up.
compiler=x86_64-w64-mingw32-gcc
if command -v x86_64-w64-mingw32-gcc-posix >/dev/null; then compiler=x86_64-w64-mingw32-gcc-posix; fi
# The build's own probes of the compiler print errors that mean nothing: its log is shown only
# when the build fails.
make -C "$source_dir" -f Makefile.unx -j"$jobs" arch=mingw AS=nasm CC="$compiler" lib \
  >"$folder/build.log" 2>&1 ||
  { tail -n 40 "$folder/build.log" >&2; exit 1; }
mkdir -p "$folder/lib" "$folder/include/isa-l"
cp "$source_dir/bin/isa-l.a" "$folder/lib/libisal.a"
cp "$source_dir"/include/*.h "$folder/include/isa-l/"
