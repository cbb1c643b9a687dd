#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every CTest entry of a build runs with the build folder's temporary and home folders.

    check_test_folders.py <ctest> <build folder>

A test run writes nothing into the user's temporary or home folder: CTest
gives each entry TMPDIR and HOME in the build folder (test-tmp, test-home;
cmake/TonvaleTesting.cmake). An entry registered without them inherits the
user's, and a Python check or a generator that writes a scratch file would
write it there. Names each entry that lacks either, or has it elsewhere.
"""
import json
import os
import subprocess
import sys


def entries_without_folders(listing, build):
    """The entries of `ctest --show-only=json-v1`'s listing and what each lacks."""
    wanted = {"TMPDIR": os.path.join(build, "test-tmp"), "HOME": os.path.join(build, "test-home")}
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


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    ctest, build = sys.argv[1], os.path.abspath(sys.argv[2])
    shown = subprocess.run(
        [ctest, "--show-only=json-v1"], cwd=build, check=True, stdout=subprocess.PIPE, universal_newlines=True
    )
    listing = json.loads(shown.stdout)
    found = entries_without_folders(listing, build)
    for line in found:
        print(line)
    if found:
        print(
            "%d entr(ies) without the build folder's TMPDIR and HOME: set ENVIRONMENT "
            '"${TONVALE_TEST_ENVIRONMENT}" on them (cmake/TonvaleTesting.cmake)'
            % len({line.split(":")[0] for line in found})
        )
        return 1
    print("all %d entries run with the build folder's TMPDIR and HOME" % len(listing.get("tests", [])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
