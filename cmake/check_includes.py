#!/usr/bin/env python3
"""Fails when a source file of a module includes a header another module may not reach.

    python3 cmake/check_includes.py SOURCE_ROOT

The modules and what each may include, besides its own headers, are the table below: the
front ends (app/, web/) share one module, front/, which alone uses the formats, through their
format headers only; each format uses what BizHawk's formats share, the conversion, the FM2
writer, io/ and text/; the FM2 writer uses io/ and text/; io/ and text/ use nothing of the
project. The build runs this before it compiles, so an include across a boundary fails the
build.
"""

import os
import re
import sys

# Module: the folders (or files) it is, and the headers beyond its own that it may include.
SHARED_FORMATS = ["formats/outcome.h", "formats/conversion.h", "formats/movie_format.h"]
MODULES = {
    "text": (["text/"], []),
    "io": (["io/"], []),
    "fm2": (["fm2/"], ["io/", "text/"]),
    "conversion": (SHARED_FORMATS + ["formats/conversion.cpp"], ["fm2/", "io/"]),
    "bizhawk": (["formats/bizhawk/"], SHARED_FORMATS + ["fm2/", "io/", "text/"]),
    "bkm": (["formats/bkm/"], ["formats/bizhawk/"] + SHARED_FORMATS + ["fm2/", "io/", "text/"]),
    "zip": (["zip/"], ["io/"]),
    "rom": (["rom/"], ["io/", "text/", "zip/"]),
    "bk2": (["formats/bk2/"], ["formats/bizhawk/"] + SHARED_FORMATS + ["fm2/", "io/", "text/", "zip/"]),
    "front": (["front/"], ["formats/outcome.h", "formats/movie_format.h",
                           "formats/bkm/bkm_format.h", "formats/bk2/bk2_format.h",
                           "io/", "text/", "rom/rom_file.h", "rom/rom_image.h"]),
    "app": (["app/"], ["front/", "formats/outcome.h", "fm2/fm2_writer.h", "io/", "text/",
                       "rom/rom_file.h", "rom/rom_image.h"]),
    "web": (["web/"], ["front/", "formats/outcome.h", "io/", "text/", "zip/inflate.h",
                       "rom/rom_file.h", "rom/rom_image.h"]),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def module_of(path):
    for name, (parts, _) in MODULES.items():
        if any(path == part or (part.endswith("/") and path.startswith(part)) for part in parts):
            return name
    return None


def allowed(name, header):
    parts, reaches = MODULES[name]
    return any(header == part or (part.endswith("/") and header.startswith(part))
               for part in parts + reaches)


def main():
    root = sys.argv[1]
    crossings = []
    for folder in ("app", "front", "web", "formats", "fm2", "io", "text", "zip", "rom"):
        for base, _, files in os.walk(os.path.join(root, folder)):
            for file in sorted(files):
                if not file.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(base, file), root).replace(os.sep, "/")
                name = module_of(path)
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    for header in INCLUDE.findall(f.read()):
                        if name is None or not allowed(name, header):
                            crossings.append("%s includes %s (%s may not)" % (path, header, name))
    for crossing in crossings:
        print(crossing)
    return 1 if crossings else 0


if __name__ == "__main__":
    sys.exit(main())
