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
  QDeadlineTimer name(bound)          deadline.setRemainingTime(bound)
  timer.hasExpired(bound)             timer.elapsed() compared with a bound,
                                      on either side
  QTest::qWait(ms) with ms other than 0: a wait for a time, not a condition
  QTest::qSleep, std::this_thread::sleep_for/sleep_until, QThread::sleep,
  msleep and usleep, ::usleep, ::sleep, nanosleep outside a loop, or of more
  than 20 ms: a fixed pause before a check. A short pause between the looks
  of a loop only spaces the looks, and one drawn at random chooses where a
  kill lands.
  spy.wait() of a QSignalSpy without a bound: Qt's 5 s

A bound passes when its text holds kHungMs, or names a value (a constant, a
parameter's default) made from it in the same file, and nothing takes it
down: divided, taken from, a remainder, shifted, or the smaller of it and
another (min) is a time of its own. Waits on the window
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
    (re.compile(r"\bQDeadlineTimer\s*[({]"), 0, 1, None),
    (re.compile(r"\bQDeadlineTimer\s+\w+\s*[({]"), 0, 1, None),
    (re.compile(r"(?:\.|->)setRemainingTime\s*\("), 0, 1, None),
    (re.compile(r"(?:\.|->)hasExpired\s*\("), 0, 1, None),
    (re.compile(r"(?<![\w.>])(?:::)?poll\s*\("), 2, 3, None),
    (re.compile(r"\bQTimer::singleShot\s*\("), 0, 3, None),
]
PLAIN = [
    (re.compile(r"::now\(\)\s*\+\s*"), "a deadline"),
    (re.compile(r"\b(?:nsecsE|e)lapsed\(\)\s*(?<![<>])[<>]=?(?![<>])\s*"), "an elapsed-time loop"),
]
# `bound < timer.elapsed()`: the bound before the comparison.
ELAPSED_AFTER = re.compile(r"([\w:.']+(?:\([^()]*\))?)\s*(?<![<>])[<>]=?(?![<>])\s*\w+(?:\.|->)(?:nsecsE|e)lapsed\(\)")
QWAIT = re.compile(r"\bqWait\s*\(")
SLEEP = re.compile(r"\b(?:qSleep|sleep_for|sleep_until|usleep|msleep|nanosleep|sleep)\s*\(")
SPY_WAIT = re.compile(r"(\w+|\))\s*(?:\.|->)wait\s*\(\s*\)")
LOOP = re.compile(r"\b(?:while|for)\s*$")
SHRINKS = re.compile(r"/|(?<![-])-(?![->])|%|>>|\bmin\s*\(")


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


def takes_down(bound):
    """True when the bound's text divides, subtracts, shifts down or takes the smaller of values."""
    return bool(SHRINKS.search(bound.replace("->", " ")))


def made_from_hung(code, bound, depth=0):
    """True when the bound is kHungMs, or names a value made from it in this file, and nothing takes it down."""
    if takes_down(bound):
        return False
    if "kHungMs" in bound:
        return True
    names = re.findall(r"[A-Za-z_]\w*", bound)
    if not names or depth > 4 or re.search(r"\d", re.sub(r"[A-Za-z_]\w*", "", bound)):
        return False
    for name in set(names) - {"std", "chrono", "milliseconds", "seconds", "minutes", "QDeadlineTimer"}:
        defined = re.search(r"\b%s\b\s*(=|\{|\()(?=[^;]*?kHungMs)" % re.escape(name), code)
        if not defined:
            return False
        if defined.group(1) == "=":
            made = expression_after(code, defined.end())
        else:
            args, _ = arguments(code, defined.end() - 1)
            made = ",".join(args or [])
        if not made_from_hung(code, made, depth + 1):
            return False
    return True


def spy_names(code):
    """The names the file gives a QSignalSpy (an object, a pointer, a smart pointer)."""
    names = set(re.findall(r"\bQSignalSpy\s*[*&]?\s*(\w+)\s*[({;=]", code))
    names |= set(re.findall(r"\b(\w+)\s*(?:=|\{|\()\s*(?:new\s+QSignalSpy|std::make_(?:unique|shared)<QSignalSpy>)", code))
    names |= set(re.findall(r"<QSignalSpy>\s*(\w+)\s*[({;=]", code))
    return names


def opening_before(code, close_at):
    """Where the bracket that the one at close_at closes opens (-1 if none)."""
    pairs = {")": "(", "]": "[", "}": "{"}
    depth = 0
    want = code[close_at]
    for i in range(close_at, -1, -1):
        if code[i] == want:
            depth += 1
        elif code[i] == pairs[want]:
            depth -= 1
            if depth == 0:
                return i
    return -1


def follows_loop_head(code, at):
    """True when the text before `at` is a loop's head: `while (...)`, `for (...)` or `do`."""
    before = code[:at].rstrip()
    if re.search(r"\bdo$", before):
        return True
    if not before.endswith(")"):
        return False
    opening = opening_before(code, len(before) - 1)
    return opening > 0 and bool(LOOP.search(code[:opening]))


# The longest pause between two looks of a loop that polls.
POLL_PAUSE_MS = 20


def pause_ms(call, args):
    """The pause a sleep call makes, in milliseconds, when its text says (None otherwise)."""
    text = "".join(args).replace("'", "").replace(" ", "")
    scale = {"usleep": 0.001, "sleep": 1000.0, "nanosleep": None}.get(call, 1.0)
    m = re.fullmatch(r"(?:std::chrono::)?(milliseconds|microseconds|seconds|nanoseconds)\((\d+)\)", text)
    if m:
        scale = {"milliseconds": 1.0, "microseconds": 0.001, "seconds": 1000.0, "nanoseconds": 1e-6}[m.group(1)]
        text = m.group(2)
    m = re.fullmatch(r"(\d+)(ms|us|s|ns)", text)
    if m:
        scale = {"ms": 1.0, "us": 0.001, "s": 1000.0, "ns": 1e-6}[m.group(2)]
        text = m.group(1)
    if scale is None or not text.isdigit():
        return None
    return int(text) * scale


def enclosing_brace(code, at):
    """Where the innermost block around `at` opens (-1 at the top of the file)."""
    depth = 0
    for i in range(at - 1, -1, -1):
        if code[i] == "}":
            depth += 1
        elif code[i] == "{":
            if depth == 0:
                return i
            depth -= 1
    return -1


def branch_head(code, at):
    """Where the `if (...)`, `switch (...)` or `else` ends that the text before `at` is (None if it is none)."""
    before = code[:at].rstrip()
    m = re.search(r"\belse$", before)
    if m:
        return m.start()
    if before.endswith(")"):
        opening = opening_before(code, len(before) - 1)
        m = re.search(r"\b(?:if|switch)\s*$", code[: max(opening, 0)])
        if opening > 0 and m:
            return m.start()
    return None


def in_a_loop(code, at):
    """True when the statement at `at` is a loop's body, or in a branch of one (braced or not)."""
    statement = at
    while True:
        # The statement begins before its qualifiers (`QThread::`, `std::this_thread::`).
        statement = re.search(r"(?:\w*::)*\w*$", code[:statement]).start()
        if follows_loop_head(code, statement):
            return True
        head = branch_head(code, statement)
        if head is not None:
            statement = head
            continue
        opening = enclosing_brace(code, statement)
        if opening < 0:
            return False
        if follows_loop_head(code, opening):
            return True
        head = branch_head(code, opening)
        if head is None:
            return False
        statement = head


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
            for m in ELAPSED_AFTER.finditer(code):
                bound = m.group(1)
                if not made_from_hung(code, bound):
                    say(m.start(), "an elapsed-time loop of %s, not TestWait::kHungMs" % " ".join(bound.split()))
            for m in QWAIT.finditer(code):
                args, _ = arguments(code, m.end() - 1)
                if args and args[0] != "0":
                    say(m.start(), "qWait(%s) waits for a time; wait for a condition" % args[0])
            spies = spy_names(code)
            for m in SPY_WAIT.finditer(code):
                if m.group(1) == ")":
                    opening = opening_before(code, m.start(1))
                    spy = re.search(r"\bQSignalSpy\s*$", code[: max(opening, 0)])
                else:
                    spy = m.group(1) in spies
                if spy:
                    say(m.start(), "QSignalSpy::wait() without a bound waits Qt's 5 s")
            for m in SLEEP.finditer(code):
                if code[: m.start()].rstrip().endswith(("void", "int", "bool")):
                    continue  # a function of that name, declared
                args, _ = arguments(code, m.end() - 1)
                if args is None or any("random" in a or "distribution" in a for a in args):
                    continue
                pause = pause_ms(m.group(0).rstrip("( \t"), args)
                if not in_a_loop(code, m.start()) or (pause is not None and pause > POLL_PAUSE_MS):
                    say(m.start(), "%s(%s) before a check waits for a time; wait for a condition"
                        % (m.group(0).rstrip("( \t"), ", ".join(args)))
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
