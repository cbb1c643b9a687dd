#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that every source file of the project names its licence.

The program links QCustomPlot (GPL-3+), so every file we write is
GPL-3.0-or-later. A source file (C++, Python, shell, CMake) must carry the
line "SPDX-License-Identifier: GPL-3.0-or-later" within its first five lines,
and no file may name another licence in an SPDX line.

    check_spdx.py ROOT          lists offending files, exit 1 if any
    check_spdx.py ROOT --fix    adds the line where it is missing
"""
import os
import re
import subprocess
import sys

WANTED = "SPDX-License-Identifier: GPL-3.0-or-later"
SPDX = re.compile(r"SPDX-License-Identifier:\s*(\S+)")
SOURCE_ENDINGS = (".cpp", ".h", ".inc", ".py", ".sh", ".cmake")
SOURCE_NAMES = ("CMakeLists.txt",)
SCRIPT_FOLDERS = ("scripts/", ".ci/")


def tracked_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files"], check=True,
                             capture_output=True, text=True).stdout
        return [line for line in out.splitlines() if line]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, dirs, names in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith(".") or d == ".ci"]
            dirs[:] = [d for d in dirs if not d.startswith("build")]
            for name in names:
                files.append(os.path.relpath(os.path.join(folder, name), root))
        return files


def is_source(path):
    name = os.path.basename(path)
    if path.endswith(SOURCE_ENDINGS) or name in SOURCE_NAMES:
        return True
    return path.startswith(SCRIPT_FOLDERS) and "." not in name


def comment_for(path):
    return "//" if path.endswith((".cpp", ".h", ".inc")) else "#"


def problems(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    found = []
    for number, line in enumerate(lines, 1):
        m = SPDX.search(line)
        if m and m.group(1) != "GPL-3.0-or-later" and "SPDX.search" not in line:
            # A generator may write the line into its output, and a checker
            # names it in a pattern; only a literal other licence is wrong.
            if not m.group(1).startswith(("GPL-3.0-or-later", "{", "%", "\\")):
                found.append(f"{path}:{number}: names another licence: {m.group(1)}")
    if not any(WANTED in line for line in lines[:5]):
        found.append(f"{path}: no '{WANTED}' line in its first five lines")
    return found


def fix(root, path):
    full = os.path.join(root, path)
    with open(full, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if any(WANTED in line for line in lines[:5]):
        return
    at = 1 if lines and lines[0].startswith("#!") else 0
    lines.insert(at, f"{comment_for(path)} {WANTED}")
    with open(full, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    sources = [p for p in tracked_files(root)
               if is_source(p) and os.path.isfile(os.path.join(root, p))]
    if "--fix" in sys.argv:
        for path in sources:
            fix(root, path)
    found = [line for path in sources for line in problems(root, path)]
    for line in found:
        print(line)
    print(f"{len(sources)} source files checked, {len(found)} without the licence line")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
