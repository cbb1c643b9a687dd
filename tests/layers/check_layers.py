#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the include rules of the source tree.

1. A file under src/<area>/ includes headers of its own area and of the
   areas before it in the order src/CMakeLists.txt adds them (the model
   areas of its foreach, then ui, then app), never of a later one.
2. A model file (any area before ui) includes no header of Qt's GUI,
   widget, printing or network modules.
3. The colour kernels, the numerics, the measurement readers and writers and
   the encoders of export never talk to the user: no UserMessages there;
   they hand their failures to the document and session operations.

Usage: check_layers.py <source root> <Qt header folder>...
The Qt header folders are those of QtGui, QtWidgets, QtPrintSupport and
QtNetwork; bare class headers such as <QColor> are found through them.
Prints one line per violation and exits 1 when there is any.
"""
import os
import re
import sys

FORBIDDEN_MODULES = ("QtGui", "QtWidgets", "QtPrintSupport", "QtNetwork")
SILENT_AREAS = ("color", "numerics", "measurement", "export")
SOURCE_SUFFIXES = (".h", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def area_order(src):
    text = open(os.path.join(src, "CMakeLists.txt"), encoding="utf-8").read()
    match = re.search(r"foreach\(area\s+([^)]*)\)", text)
    if not match:
        sys.exit("check_layers: no 'foreach(area ...)' in src/CMakeLists.txt")
    areas = match.group(1).split()
    # The window layer follows the model; the application shell comes last.
    return areas + ["ui", "app"]


def forbidden_headers(folders):
    names = set()
    for folder in folders:
        module = os.path.basename(os.path.normpath(folder))
        if module not in FORBIDDEN_MODULES:
            continue
        for name in os.listdir(folder):
            names.add(name)
            names.add(module + "/" + name)
    return names


def check(src, qt_folders):
    order = area_order(src)
    rank = {area: i for i, area in enumerate(order)}
    first_gui = rank["ui"]
    forbidden = forbidden_headers(qt_folders)
    problems = []
    for area in order:
        root = os.path.join(src, area)
        if not os.path.isdir(root):
            continue
        for folder, _, files in os.walk(root):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                shown = os.path.relpath(path, os.path.dirname(src))
                text = open(path, encoding="utf-8", errors="replace").read()
                for number, line in enumerate(text.splitlines(), 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, header = m.groups()
                    where = "%s:%d" % (shown, number)
                    if kind == '"':
                        target = header.split("/", 1)[0]
                        if target in rank and rank[target] > rank[area]:
                            problems.append("%s: %s includes \"%s\" of the later layer %s"
                                            % (where, area, header, target))
                    elif rank[area] < first_gui:
                        module = header.split("/", 1)[0]
                        if module in FORBIDDEN_MODULES or header in forbidden:
                            problems.append("%s: model file includes the GUI-side Qt header <%s>"
                                            % (where, header))
                if area in SILENT_AREAS and re.search(r"\bUserMessages\b", text):
                    problems.append("%s: %s speaks to the user (UserMessages); return the failure instead"
                                    % (shown, area))
    return problems


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    problems = check(os.path.abspath(argv[1]), argv[2:])
    for p in problems:
        print(p)
    if problems:
        print("%d layer violation(s)" % len(problems))
        return 1
    print("layers: no violations")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
