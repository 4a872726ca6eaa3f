#!/usr/bin/env python3
"""Fails when a source file of a module includes a header of a module it may not use.

    python3 cmake/check_includes.py SOURCE_ROOT [--picture | --check-picture FILE]

The modules and whom each may use are the table of cmake/modules.txt. An include, in quotes or in
angle brackets, that names a file of the tree (every module has the root on its include path) is
checked against it; a module may include its own headers and those of the modules it uses. The
build runs this before it compiles, so an include across a boundary fails the build. With
--picture it prints the picture of who may use whom that doc/design.md shows instead; with
--check-picture FILE it fails when FILE does not show that picture.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+["<]([^">]+)[">]', re.M)


def read_modules(root):
    """{module: (paths, uses)}, in the table's order."""
    modules = {}
    with open(os.path.join(root, "cmake", "modules.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, rest = line.split(":", 1)
            paths, uses = rest.split("->")
            modules[name.strip()] = (paths.split(), uses.split())
    for name, (_, uses) in modules.items():
        for used in uses:
            if used not in modules:
                sys.exit("cmake/modules.txt: %s uses %s, which is no module" % (name, used))
    return modules


def owner(modules, path):
    for name, (paths, _) in modules.items():
        if any(path == part or (part.endswith("/") and path.startswith(part)) for part in paths):
            return name
    return None


def picture(modules):
    """A line a module: its name, an arrow, the modules whose headers it may include."""
    return "\n".join("    %-11s──► %s" % (name, ", ".join(uses) if uses else "nothing of the project")
                     for name, (_, uses) in modules.items())


def main():
    root = sys.argv[1]
    modules = read_modules(root)
    if "--picture" in sys.argv[2:]:
        print(picture(modules))
        return 0
    if "--check-picture" in sys.argv[2:]:
        shown = sys.argv[sys.argv.index("--check-picture") + 1]
        with open(shown, encoding="utf-8") as f:
            if picture(modules) + "\n" not in f.read():
                print("%s does not show the picture of cmake/modules.txt:" % shown)
                print(picture(modules))
                return 1
        return 0
    crossings = []
    folders = sorted({p.split("/")[0] for paths, _ in modules.values() for p in paths})
    for folder in folders:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for file in sorted(files):
                if not file.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(base, file), root).replace(os.sep, "/")
                name = owner(modules, path)
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    headers = INCLUDE.findall(f.read())
                for header in headers:
                    if not os.path.isfile(os.path.join(root, header)):
                        continue  # the standard library's, or a library's of the system
                    used = owner(modules, header)
                    if name is None:
                        crossings.append("%s is in no module of cmake/modules.txt" % path)
                        break
                    if used != name and used not in modules[name][1]:
                        crossings.append("%s includes %s (%s may not use %s)"
                                         % (path, header, name, used))
    for crossing in crossings:
        print(crossing)
    return 1 if crossings else 0


if __name__ == "__main__":
    sys.exit(main())
