#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The credits checker tells licences apart and reports each kind of
disagreement, on a small tree made here (credits, table, copyright files)."""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_credits  # noqa: E402

failures = []

# Statements as the credits, the table and Debian write them; SPDX identifiers
# from the SPDX licence list.
for statement, expected in [
    ("GNU LGPL v3 or GNU GPL v2", "LGPL-3.0-only OR GPL-2.0-only"),
    ("LGPL-3 or GPL-2", "LGPL-3.0-only OR GPL-2.0-only"),
    ("GNU LGPL v3", "LGPL-3.0-only"),
    ("GNU General Public License v3 or later", "GPL-3.0-or-later"),
    ("GPL-3+", "GPL-3.0-or-later"),
    ("GNU General Public License v3", "GPL-3.0-only"),
    ("GPL-3", "GPL-3.0-only"),
    ("MIT License", "MIT"),
    ("Expat", "MIT"),
    ("BSD 3-Clause License", "BSD-3-Clause"),
    ("BSD-3-clause", "BSD-3-Clause"),
    ("zlib License", "Zlib"),
    ("curl License", "curl"),
    ("Apache License 2.0", "Apache-2.0"),
    ("Apache-2.0", "Apache-2.0"),
    ("BSD-style licence", None),
    ("GNU GPL", None),
    ("LGPL-3 or a licence of your choice", None),
]:
    found = check_credits.spdx_of(statement)
    if found != expected:
        failures.append("spdx_of(%r) gave %r, not %r" % (statement, found, expected))

TABLE = """# Third-party components

## Linked into the program

| Component | What for | Debian package (version built against) | Licence |
|---|---|---|---|
| Little CMS 2 (lcms2) | ICC | `liblcms2-2` (2.14) | MIT |
| libzip | archives | `libzip4` (1.7.3) | BSD-3-clause (the copyright file gives its text) |

## Used by the tests only

| Component | What for | Debian package | Licence |
|---|---|---|---|
| GoogleTest | tests | `libgtest-dev` | BSD-C3 |
"""
CREDITS = """Tonvale2 - press calibration

Tonvale2 stands on these libraries:
Little CMS 2 - colour management engine
  Marti Maria Saguer - %s
libzip - session file archives
  Dieter Baron and Thomas Klausner - BSD 3-Clause License%s

Reference data: none
"""
DEBIAN = {
    "liblcms2-2": "Format: x\n\nFiles: *\nCopyright: 1998 Marti Maria Saguer\nLicense: MIT\n Permission\n",
    "libzip4": "Copyright: Dieter Baron\n\nLicense:\n Redistribution and use in source and binary forms, with or\n"
               " without modification ... 3. The names of the authors may not be used to endorse or\n"
               " promote products derived from this software.\n",
}

# (what the credits say of Little CMS, a library added after libzip,
#  what its copyright file says, the problems expected)
cases = [
    ("MIT License", "", "MIT", []),
    ("BSD 3-Clause License", "", "MIT",
     ['resources/ui/credits.txt: Little CMS 2 is under "BSD 3-Clause License" (BSD-3-Clause), '
      'docs/third-party.md says "MIT" (MIT)']),
    ("a free licence", "", "MIT",
     ['resources/ui/credits.txt: Little CMS 2: unknown licence "a free licence"']),
    ("MIT License", "\nlibfoo - something\n  Someone - MIT License", "MIT",
     ["resources/ui/credits.txt credits libfoo, which docs/third-party.md does not list"]),
    ("MIT License", "", "GPL-3",
     ['docs/third-party.md: Little CMS 2: docs/third-party.md says "MIT", its copyright file "GPL-3"']),
]
for lcms, extra, debian_lcms, expected in cases:
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "resources", "ui"))
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(root, "resources", "ui", "credits.txt"), "w") as f:
            f.write(CREDITS % (lcms, extra))
        with open(os.path.join(root, "docs", "third-party.md"), "w") as f:
            f.write(TABLE)
        doc = os.path.join(root, "doc")
        for package, text in DEBIAN.items():
            os.makedirs(os.path.join(doc, package))
            with open(os.path.join(doc, package, "copyright"), "w") as f:
                f.write(text.replace("License: MIT", "License: " + debian_lcms))
        found = check_credits.check(root, doc)
        if found != expected:
            failures.append("credits saying %r%s, lcms2's copyright %r:\n  found %s\n  expected %s" % (
                lcms, " with " + extra.strip() if extra else "", debian_lcms, found, expected))

# A table row whose package has no copyright file is reported, naming scripts/setup.
with tempfile.TemporaryDirectory() as root:
    os.makedirs(os.path.join(root, "resources", "ui"))
    os.makedirs(os.path.join(root, "docs"))
    with open(os.path.join(root, "resources", "ui", "credits.txt"), "w") as f:
        f.write(CREDITS % ("MIT License", ""))
    with open(os.path.join(root, "docs", "third-party.md"), "w") as f:
        f.write(TABLE)
    found = check_credits.check(root, os.path.join(root, "no-doc"))
    if len(found) != 2 or not all("scripts/setup" in p for p in found):
        failures.append("missing copyright files gave %s" % found)

# A library listed as linked and again among what is never linked is a
# contradiction.
with tempfile.TemporaryDirectory() as root:
    os.makedirs(os.path.join(root, "resources", "ui"))
    os.makedirs(os.path.join(root, "docs"))
    with open(os.path.join(root, "resources", "ui", "credits.txt"), "w") as f:
        f.write(CREDITS % ("MIT License", ""))
    with open(os.path.join(root, "docs", "third-party.md"), "w") as f:
        f.write(TABLE.replace("## Used by the tests only", "## Used by the tests only (never linked into the program)")
                + "| libzip, directly | archives made by hand | `libzip-dev` | BSD-3-clause |\n")
    doc = os.path.join(root, "doc")
    for package, text in DEBIAN.items():
        os.makedirs(os.path.join(doc, package))
        with open(os.path.join(doc, package, "copyright"), "w") as f:
            f.write(text)
    found = check_credits.check(root, doc)
    expected = ['docs/third-party.md lists libzip as linked into the program and under '
                '"Used by the tests only (never linked into the program)"']
    if found != expected:
        failures.append("a library listed as linked and never linked gave %s" % found)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
