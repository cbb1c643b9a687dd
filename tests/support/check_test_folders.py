#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every CTest entry of a build runs with the build folder's temporary and home folders.

    check_test_folders.py <ctest> <build folder>

A test run writes nothing into the user's temporary or home folder, nor into
the source tree: CTest gives each entry TMPDIR and HOME in the build folder
(test-tmp, test-home; cmake/TonvaleTesting.cmake) and PYTHONDONTWRITEBYTECODE
(no __pycache__ beside a Python check's modules). An entry registered without
them inherits the user's, and a Python check or a generator that writes a
scratch file would write it there. Names each entry that lacks any of them,
or has it elsewhere.

The entries are listed by ctest run on a copy of the build's CTestTestfile.cmake
files in a temporary folder: ctest writes its log (Testing/Temporary/LastTest.log)
where it runs, and in the build folder that would replace the log of the run
this check is part of.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile


def entries_without_folders(listing, build):
    """The entries of `ctest --show-only=json-v1`'s listing and what each lacks."""
    wanted = {
        "TMPDIR": os.path.join(build, "test-tmp"),
        "HOME": os.path.join(build, "test-home"),
        "PYTHONDONTWRITEBYTECODE": "1",
    }
    found = []
    for test in listing.get("tests", []):
        environment = {}
        for prop in test.get("properties", []):
            if prop.get("name") == "ENVIRONMENT":
                for entry in prop.get("value", []):
                    key, _, value = entry.partition("=")
                    environment[key] = value
        for key, folder in wanted.items():
            if environment.get(key) != folder:
                said = environment.get(key)
                found.append(
                    "%s: %s is %s, not %s" % (test["name"], key, "not set" if said is None else said, folder)
                )
    return found


def listed(ctest, build):
    """ctest's listing of the build's entries, made in a copy of its test files (the paths in them are whole)."""
    with tempfile.TemporaryDirectory() as copy:
        for folder, dirs, files in os.walk(build):
            dirs[:] = [d for d in dirs if d not in ("Testing", "test-tmp", "test-home", "CMakeFiles")]
            if "CTestTestfile.cmake" in files:
                into = os.path.join(copy, os.path.relpath(folder, build))
                os.makedirs(into, exist_ok=True)
                shutil.copyfile(os.path.join(folder, "CTestTestfile.cmake"), os.path.join(into, "CTestTestfile.cmake"))
        shown = subprocess.run(
            [ctest, "--show-only=json-v1"], cwd=copy, check=True, stdout=subprocess.PIPE, universal_newlines=True
        )
        return shown.stdout


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    ctest, build = sys.argv[1], os.path.abspath(sys.argv[2])
    listing = json.loads(listed(ctest, build))
    found = entries_without_folders(listing, build)
    for line in found:
        print(line)
    if found:
        print(
            "%d entr(ies) without the build folder's TMPDIR and HOME or PYTHONDONTWRITEBYTECODE: set ENVIRONMENT "
            '"${TONVALE_TEST_ENVIRONMENT}" on them (cmake/TonvaleTesting.cmake)'
            % len({line.split(":")[0] for line in found})
        )
        return 1
    print(
        "all %d entries run with the build folder's TMPDIR and HOME, writing no Python bytecode"
        % len(listing.get("tests", []))
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
