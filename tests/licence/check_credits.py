#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the About box's credits and docs/third-party.md name the same
libraries under the same licences, and that the licence docs/third-party.md
names is the one in the Debian package's copyright file.

The credits say a licence in words ("GNU LGPL v3 or GNU GPL v2"), the table
in Debian's short names ("LGPL-3 or GPL-2"); both are read into SPDX
expressions, and a statement this reader does not know is an error, never a
match.

    check_credits.py ROOT [DOC_FOLDER]    lists disagreements, exit 1 if any

DOC_FOLDER is where the packages' copyright files are (/usr/share/doc).
"""
import os
import re
import sys

CREDITS = "resources/ui/credits.txt"
THIRD_PARTY = "docs/third-party.md"
LINKED_SECTION = "## Linked into the program"

# One licence, in any of the ways the two files and Debian write it. Each
# pattern matches a whole alternative; the version and "or later" are read
# apart, so "GPL v3" never passes for "GPL v3 or later".
FAMILIES = [
    (r"(?:gnu\s+)?(?:lgpl|lesser\s+general\s+public\s+license)", "LGPL"),
    (r"(?:gnu\s+)?(?:gpl|general\s+public\s+license)", "GPL"),
    (r"(?:mit|expat)(?:\s+license)?", "MIT"),
    (r"bsd[\s-]+3[\s-]*clause(?:\s+license)?", "BSD-3-Clause"),
    (r"zlib(?:\s+license)?", "Zlib"),
    (r"curl(?:\s+license)?", "curl"),
    (r"apache(?:\s+license)?[\s-]+(?:v(?:ersion)?\s*)?2\.0(?:\s+licen[cs]e)?", "Apache-2.0"),
]
VERSION = re.compile(r"^(.*?)[\s-]+v?(?:ersion\s+)?(\d)(?:\.0)?\s*(\+|\s+or\s+later)?$")


def spdx_of_one(text):
    said = " ".join(text.lower().split())
    for pattern, name in FAMILIES:
        if name in ("LGPL", "GPL"):
            m = VERSION.match(said)
            if m and re.fullmatch(pattern, m.group(1)):
                suffix = "-or-later" if m.group(3) else "-only"
                return "%s-%s.0%s" % (name, m.group(2), suffix)
        elif re.fullmatch(pattern, said):
            return name
    return None


def spdx_of(statement):
    """The SPDX expression of a licence statement, or None if unknown."""
    alternatives = re.split(r"\s+or\s+(?!later\b)", statement.strip())
    found = [spdx_of_one(a) for a in alternatives]
    if not alternatives or None in found:
        return None
    return " OR ".join(found)


def credits_licences(text):
    """{library: licence statement} of the credits' list of libraries: a line
    "Name - what for", then an indented "authors - licence"."""
    lines = text.splitlines()
    start = lines.index("Tonvale2 stands on these libraries:") + 1
    found, problems = {}, []
    i = start
    while i < len(lines) and lines[i].strip():
        name_line = lines[i]
        owner_line = lines[i + 1] if i + 1 < len(lines) else ""
        if " - " not in name_line or not owner_line.startswith("  ") or " - " not in owner_line:
            problems.append("%s: \"%s\" is not a library followed by its authors and licence" %
                            (CREDITS, name_line))
            break
        found[name_line.split(" - ")[0].strip()] = owner_line.rsplit(" - ", 1)[1].strip()
        i += 2
    return found, problems


def table_rows(text):
    """(component, packages, licence) of each row of the linked libraries' table."""
    section = text.split(LINKED_SECTION, 1)[1].split("\n## ", 1)[0]
    rows = []
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 4 or cells[0] in ("Component", "") or set(cells[0]) <= set("-"):
            continue
        component = re.split(r"[:,(]", cells[0])[0].strip()
        licence = re.sub(r"\s*\(.*\)\s*$", "", cells[3])
        rows.append((component, re.findall(r"`([^`]+)`", cells[2]), licence))
    return rows


def never_linked_components(text):
    """The components of the tables under a heading that says they are never linked."""
    found = []
    for section in text.split("\n## ")[1:]:
        heading = section.split("\n", 1)[0]
        if "never linked" not in heading:
            continue
        for line in section.splitlines():
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) != 4 or cells[0] in ("Component", "") or set(cells[0]) <= set("-"):
                continue
            found.append((re.split(r"[:,(]", cells[0])[0].strip(), heading))
    return found


def debian_licence(copyright_text):
    """The licence of "Files: *" in a machine-readable copyright file; for an
    older free-form file, a three-clause BSD text is recognised by its clauses."""
    stanza = re.search(r"^Files:[ \t]*\*[ \t]*\n(?:[^\n]+\n)*?License:[ \t]*([^\n]+)", copyright_text, re.M)
    if stanza:
        return stanza.group(1).strip()
    flat = " ".join(copyright_text.split())
    if ("Redistribution and use in source and binary forms" in flat and
            "may not be used to endorse or promote" in flat):
        return "BSD-3-clause"
    return None


def check(root, doc_folder="/usr/share/doc"):
    with open(os.path.join(root, CREDITS), encoding="utf-8") as f:
        credits, problems = credits_licences(f.read())
    with open(os.path.join(root, THIRD_PARTY), encoding="utf-8") as f:
        text = f.read()
    rows = table_rows(text)
    linked = {component for component, _, _ in rows}
    for component, heading in never_linked_components(text):
        if component in linked:
            problems.append("%s lists %s as linked into the program and under \"%s\"" % (
                THIRD_PARTY, component, heading))
    if not rows:
        problems.append("%s: no table under \"%s\"" % (THIRD_PARTY, LINKED_SECTION))
    listed = set()
    for component, packages, statement in rows:
        listed.add(component)
        documented = spdx_of(statement)
        if documented is None:
            problems.append("%s: %s: unknown licence \"%s\"" % (THIRD_PARTY, component, statement))
        if component not in credits:
            problems.append("%s names no licence for %s" % (CREDITS, component))
        else:
            credited = spdx_of(credits[component])
            if credited is None:
                problems.append("%s: %s: unknown licence \"%s\"" % (CREDITS, component, credits[component]))
            elif documented is not None and credited != documented:
                problems.append("%s: %s is under \"%s\" (%s), %s says \"%s\" (%s)" % (
                    CREDITS, component, credits[component], credited, THIRD_PARTY, statement, documented))
        if not packages:
            problems.append("%s: %s names no Debian package" % (THIRD_PARTY, component))
            continue
        path = os.path.join(doc_folder, packages[0], "copyright")
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                debian = debian_licence(f.read())
        except OSError as e:
            problems.append("%s: %s (package %s; scripts/setup installs it)" % (path, e.strerror, packages[0]))
            continue
        if debian is None:
            problems.append("%s: no licence found for \"Files: *\"" % path)
        elif spdx_of(debian) != documented:
            problems.append("%s: %s: %s says \"%s\", its copyright file \"%s\"" % (
                THIRD_PARTY, component, THIRD_PARTY, statement, debian))
    for name in sorted(set(credits) - listed):
        problems.append("%s credits %s, which %s does not list" % (CREDITS, name, THIRD_PARTY))
    return problems


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(*sys.argv[1:])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
