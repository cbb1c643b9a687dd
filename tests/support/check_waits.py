#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every wait of a test on the program's own work has one bound: TestWait::kHungMs.

    check_waits.py <tests folder>

Reads the C++ sources of the tests and names each wait whose bound is a time
of its own (a number, or a name that is not made from TestWait::kHungMs), and
each wait that takes Qt's default bound (QSignalSpy::wait() and qWaitFor
without one: 5 s; a QProcess or socket waitFor...() without one: 30 s). A
bound that a loaded machine can reach decides a verdict by the machine's
speed. The waits looked at:

  QTRY_*_WITH_TIMEOUT(..., bound)     QTest::qWaitFor(condition, bound)
  x.wait(bound)  x->wait(bound)       cv.wait_for(lock, bound, ...)
  x.waitForFinished(bound) and the other waitFor...() of QProcess, sockets
  and servers                         sem.tryAcquire(n, bound)
  QDeadlineTimer(bound)               poll(fds, n, bound)
  clock::now() + bound                timer.elapsed() < bound
  QTimer::singleShot(bound, &loop, &QEventLoop::quit)
  QTest::qWait(ms) with ms other than 0: a wait for a time, not a condition

A bound passes when its text holds kHungMs, or names a value (a constant, a
parameter's default) made from it in the same file. Waits on the window
system (qWaitForWindowExposed, qWaitForWindowActive) keep Qt's bound and are
not looked at. A file that tests a deadline the program keeps on the real
clock (CONTRIBUTING: "Two tests assert real elapsed time") is left out, with
its reason in KEPT.
"""
import os
import re
import sys

# Files whose short bounds are what they test, with the reason.
KEPT = {
    "ui/web/ServiceLimits_test.cpp": "asserts the deadlines libcurl and the request keep on the real clock",
}

# name pattern -> index of the bound among the arguments (-1: the last);
# `needs` is how many arguments a call with a bound of its own has.
CALLS = [
    (re.compile(r"\bQTRY_\w+_WITH_TIMEOUT\s*\("), -1, 2, None),
    (re.compile(r"\bqWaitFor\s*\("), 1, 2, "qWaitFor without a bound waits Qt's 5 s"),
    (re.compile(r"(?:\.|->)wait\s*\("), 0, 1, None),
    (re.compile(r"(?:\.|->)wait_(?:for|until)\s*\("), 1, 2, None),
    (
        re.compile(r"\bwaitFor(?:Finished|Started|ReadyRead|BytesWritten|Connected|Disconnected|NewConnection)\s*\("),
        0,
        1,
        "a waitFor...() without a bound waits Qt's 30 s",
    ),
    (re.compile(r"\btryAcquire\s*\("), 1, 2, None),
    (re.compile(r"\bQDeadlineTimer\s*\("), 0, 1, None),
    (re.compile(r"(?<![\w.>])(?:::)?poll\s*\("), 2, 3, None),
    (re.compile(r"\bQTimer::singleShot\s*\("), 0, 3, None),
]
PLAIN = [
    (re.compile(r"::now\(\)\s*\+\s*"), "a deadline"),
    (re.compile(r"\belapsed\(\)\s*<=?\s*"), "an elapsed-time loop"),
]
QWAIT = re.compile(r"\bqWait\s*\(")


def blank_comments_and_strings(text):
    """The text with comments and the insides of literals made spaces (lines kept)."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2 : end]))
            i = end
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isdigit():  # digit separator: 240'000
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments(code, open_at):
    """The top-level arguments of the call whose "(" is at open_at, and the end."""
    depth = 0
    args = []
    start = open_at + 1
    i = open_at
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = []
    while i < len(code):
        c = code[i]
        if c in pairs:
            stack.append(pairs[c])
        elif stack and c == stack[-1]:
            stack.pop()
            if not stack:
                args.append(code[start:i])
                return [a.strip() for a in args if a.strip() or len(args) > 1], i
        elif c == "," and len(stack) == 1:
            args.append(code[start:i])
            start = i + 1
        i += 1
    return None, i


def expression_after(code, at):
    """The operand that begins at `at`: up to the first top-level ; , ) or &&."""
    depth = 0
    i = at
    while i < len(code):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif depth == 0 and (c in ";," or code.startswith("&&", i) or code.startswith("||", i)):
            break
        i += 1
    return code[at:i].strip()


def made_from_hung(code, bound):
    """True when the bound is kHungMs, or names a value made from it in this file."""
    if "kHungMs" in bound:
        return True
    names = re.findall(r"[A-Za-z_]\w*", bound)
    if not names or re.search(r"\d", re.sub(r"[A-Za-z_]\w*", "", bound)):
        return False
    for name in set(names) - {"std", "chrono", "milliseconds", "seconds", "minutes", "QDeadlineTimer"}:
        defined = re.search(r"\b%s\b\s*(?:=|\{|\()[^;]*?kHungMs" % re.escape(name), code)
        if not defined:
            return False
    return True


def check(tests_folder):
    found = []
    for root, dirs, files in os.walk(tests_folder):
        dirs[:] = sorted(d for d in dirs if d not in ("data", "fixture"))
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, name)
            relative = os.path.relpath(path, tests_folder).replace(os.sep, "/")
            if relative in KEPT:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                code = blank_comments_and_strings(f.read())

            def say(at, what):
                found.append("%s:%d: %s" % (relative, code.count("\n", 0, at) + 1, what))

            for pattern, index, needs, default in CALLS:
                for m in pattern.finditer(code):
                    args, _ = arguments(code, m.end() - 1)
                    if args is None:
                        continue
                    call = m.group(0).rstrip("( \t").lstrip(".->:")
                    if pattern.pattern.startswith(r"\bQTimer"):
                        # Only a timer that ends an event loop bounds a wait.
                        if len(args) < 3 or "quit" not in args[2]:
                            continue
                    if len(args) < needs:
                        if default:
                            say(m.start(), default)
                        continue
                    bound = args[index]
                    if call == "QTimer::singleShot" and bound == "0":
                        continue  # ends the loop once the events waiting now are handled
                    if not made_from_hung(code, bound):
                        say(m.start(), "%s bounded by %s, not TestWait::kHungMs" % (call, " ".join(bound.split())))
            for pattern, what in PLAIN:
                for m in pattern.finditer(code):
                    bound = expression_after(code, m.end())
                    if bound and not made_from_hung(code, bound):
                        say(m.start(), "%s of %s, not TestWait::kHungMs" % (what, " ".join(bound.split())))
            for m in QWAIT.finditer(code):
                args, _ = arguments(code, m.end() - 1)
                if args and args[0] != "0":
                    say(m.start(), "qWait(%s) waits for a time; wait for a condition" % args[0])
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = check(sys.argv[1])
    for line in found:
        print(line)
    if found:
        print(
            "%d wait(s) with a bound of their own: bound a wait on the program's work by "
            "TestWait::kHungMs (tests/support/TestWait.h)" % len(found)
        )
        return 1
    print("every wait on the program's work is bounded by TestWait::kHungMs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
