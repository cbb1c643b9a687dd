#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs every generator of tools/ into a temporary folder and compares the
result byte for byte with resources/: the scripts, not hand edits, are the
source of every generated resource, and every one of them is compiled in."""

import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RES = os.path.join(ROOT, "resources")
NOT_GENERATED = {"CMakeLists.txt", ".gitattributes"}


def generated_files():
    # Folders (resources/ui, resources/desktop) hold the windows' own files,
    # drawn or written for the program rather than converted from data/.
    return {n for n in os.listdir(RES) if os.path.isfile(os.path.join(RES, n))} - NOT_GENERATED


def generators():
    return sorted(p for p in glob.glob(os.path.join(glob.escape(ROOT), "tools", "make_*.py"))
                  if os.path.basename(p) != "make_all.py")


class Regenerate(unittest.TestCase):

    def test_every_script_reproduces_its_resources_byte_for_byte(self):
        produced = {}
        for script in generators():
            with tempfile.TemporaryDirectory() as out:
                subprocess.run([sys.executable, "-B", script, "--data", os.path.join(ROOT, "data"), "--out", out],
                               check=True)
                names = sorted(os.listdir(out))
                self.assertTrue(names, script)
                for name in names:
                    self.assertNotIn(name, produced, "two scripts write " + name)
                    produced[name] = os.path.basename(script)
                    with open(os.path.join(out, name), "rb") as a, open(os.path.join(RES, name), "rb") as b:
                        self.assertTrue(a.read() == b.read(),
                                        "%s differs from what %s writes; run tools/make_all.py"
                                        % (name, produced[name]))
        checked_in = generated_files()
        self.assertEqual(checked_in, set(produced), "resources/ holds exactly the generated files")

    def test_every_generated_resource_is_compiled_in(self):
        with open(os.path.join(RES, "CMakeLists.txt")) as f:
            text = f.read()
        listed = re.search(r"set\(TONVALE_RESOURCE_FILES(.*?)\)", text, re.S).group(1).split()
        self.assertEqual(sorted(listed), sorted(generated_files()))


if __name__ == "__main__":
    unittest.main()
