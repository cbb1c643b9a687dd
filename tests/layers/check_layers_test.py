#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The layer checker refuses exactly the marked lines of a hand-made tree."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_layers  # noqa: E402

fixture = os.path.join(HERE, "fixture")
qt = [os.path.join(fixture, "qt", m) for m in ("QtCore", "QtGui", "QtWidgets")]
found = check_layers.check(os.path.join(fixture, "src"), qt)
expected = [
    'src/color/Kernel.cpp:4: color includes "measurement/List.h" of the later layer measurement',
    "src/color/Kernel.cpp:5: model file includes the GUI-side Qt header <QColor>",
    "src/color/Kernel.cpp: color speaks to the user (UserMessages); return the failure instead",
    "src/measurement/List.h:4: model file includes the GUI-side Qt header <QtWidgets/QWidget>",
    'src/ui/controls/Window.cpp:2: ui includes "app/Shell.h" of the later layer app',
]
if sorted(found) != sorted(expected):
    print("expected:\n  " + "\n  ".join(expected) + "\nfound:\n  " + "\n  ".join(found))
    sys.exit(1)
print("check_layers refuses the %d marked lines and nothing else" % len(expected))
