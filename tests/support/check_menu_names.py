#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The menu commands the documents name are the program's own.

    check_menu_names.py <project folder>

Reads the menu items of the program's menu bar (the captions in
src/ui/shell/MenuBarCurve.cpp, without their "&" and trailing "...") and names
each "File > ...", "Edit > ...", "Web > ..." or "Window > ..." in README.md,
CONTRIBUTING.md and docs/*.md that no item of that menu begins. A document that
names a command the menu does not have sends the reader looking for it.
"""
import glob
import os
import re
import sys

ITEM = re.compile(r'\{"(File|Edit|Web|Window)",\s*"\w+",\s*"((?:[^"\\]|\\.)*)"')
MENTION = re.compile(r"\b(File|Edit|Web|Window) > ")


def plain(caption):
    """A caption as a reader sees it: no mnemonic "&", no trailing dots."""
    caption = caption.replace("&", "").replace("\u2026", "...")
    return caption[:-3] if caption.endswith("...") else caption


def menu_items(source_text):
    items = {}
    for menu, caption in ITEM.findall(source_text):
        if caption != "-":
            items.setdefault(menu, set()).add(plain(caption))
    return items


def unknown_mentions(text, items):
    """Each (line, text) where a menu is followed by no item of its own."""
    found = []
    for m in MENTION.finditer(text):
        after = text[m.end() : m.end() + 200].replace("\n", " ").replace("\u2026", "...")
        known = False
        for caption in items.get(m.group(1), ()):
            if after.startswith(caption) and not re.match(r"[\w]", after[len(caption) : len(caption) + 1]):
                known = True
                break
        if not known:
            words = after.split()
            found.append((text.count("\n", 0, m.start()) + 1, m.group(0) + " ".join(words[:5])))
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = sys.argv[1]
    with open(os.path.join(root, "src", "ui", "shell", "MenuBarCurve.cpp"), encoding="utf-8") as f:
        items = menu_items(f.read())
    if not items.get("File"):
        print("no menu items found in src/ui/shell/MenuBarCurve.cpp")
        return 1
    documents = [os.path.join(root, name) for name in ("README.md", "CONTRIBUTING.md")]
    documents += sorted(glob.glob(os.path.join(glob.escape(root), "docs", "*.md")))
    wrong = []
    for document in documents:
        with open(document, encoding="utf-8") as f:
            for line, mention in unknown_mentions(f.read(), items):
                wrong.append("%s:%d: %s..." % (os.path.relpath(document, root), line, mention))
    for line in wrong:
        print(line)
    if wrong:
        print("%d mention(s) of a menu command the menus do not have" % len(wrong))
        return 1
    print("every menu command the documents name is in the menus")
    return 0


if __name__ == "__main__":
    sys.exit(main())
