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
  x.wait(bound)  x->wait(bound)       cv.wait_for(lock, bound, ...),
                                      future.wait_for(bound)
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
  waits without any bound, which only CTest's limit ends: wait() of a
  thread, a future or a latch; get() or result() of a future that no
  bounded wait_for or isFinished() found ready; acquire() of a semaphore;
  exec() of a QEventLoop (with flags or without) that no QTimer::singleShot
  quits; QCoreApplication::exec() (QGuiApplication's, QApplication's,
  qApp->exec()) that no timer set up since the last one quits or exits
  (a QTimer::singleShot, or a QTimer whose timeout is connected to it, whose
  start() is then a bound); join() of a std::thread with no bounded wait
  before it in its block (TestWait::Thread waits for its end flag first);
  a thread pool's waitForDone() without a bound; waitpid() or waitid()
  without WNOHANG, and wait() of a child (TestWait::waitForChild polls)

A bound passes when it is kHungMs, a value (a constant, a parameter's
default) made from it in the same file and taken down nowhere after (every
other assignment to it, `bound /= 100` or `bound = 5000`, is read too: only
`=` of such a value and `+=` or `*=` of one or of a positive number keep it),
or a sum or product of those and positive numbers, also inside a wrapper
that keeps a count of milliseconds (std::chrono::milliseconds,
QDeadlineTimer, an integer cast). Anything else
is a time of its own: divided, taken from, the smaller of it and another
(qMin, std::min, std::clamp), chosen by ?:, read in another unit
(std::chrono::seconds, duration_cast<seconds>(...).count()). Waits on the window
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
    # A condition variable's wait_for(lock, bound, ...); a future's wait_for(bound) below.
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
    (re.compile(r"\bwaitForDone\s*\("), 0, 1, "waitForDone() without a bound waits for ever"),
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
# Waits that have no bound at all: a thread's, a future's or a latch's
# wait(), a future's get() or result(), a semaphore's acquire(), an event
# loop's exec() that no timer ends.
FUTURE_TAKE = re.compile(r"(\w+|\))\s*(?:\.|->)\s*(get|result|results|takeResult)\s*\(\s*\)")
FUTURE_MADE = re.compile(r"\b(?:get_future|share|std::async|async|QtConcurrent::\w+)\s*$")
ACQUIRE = re.compile(r"(?:\.|->)\s*acquire\s*\(")
LOOP_EXEC = re.compile(r"(\w+)\s*(?:\.|->)\s*exec\s*\(")
APP_EXEC = re.compile(r"\b(?:(?:QCoreApplication|QGuiApplication|QApplication)\s*::|qApp\s*->)\s*exec\s*\(\s*\)")
QUITS = re.compile(r"\b(?:quit|exit)\b")
JOIN = re.compile(r"(\w+|\))\s*(?:\.|->)\s*join\s*\(\s*\)")
THREAD_MADE = re.compile(r"\bstd::j?thread\s*$")
CHILD_WAIT = re.compile(r"(?<![\w.>:])(?:::)?\b(waitpid|waitid|wait)\s*\(")
LOOP = re.compile(r"\b(?:while|for)\s*$")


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


# Wrappers that keep a count of milliseconds as it is: a duration of
# milliseconds, a deadline that far ahead, an integer type. A duration of
# another unit reads the count in that unit; a cast to a coarser one
# (duration_cast<seconds>) cuts it down; any other function (qMin, std::min,
# std::clamp, qBound ...) may give a smaller value.
KEEPS_MS = re.compile(
    r"(?:std::)?(?:chrono::)?milliseconds|QDeadlineTimer|int|long|long long|qint64|quint64|unsigned|"
    r"(?:std::)?u?int64_t|static_cast<\s*(?:int|long|long long|qint64|quint64|unsigned|(?:std::)?u?int64_t)\s*>"
)
TOKEN = re.compile(
    r"\s*(?:(?P<number>\d[\d']*(?:\.\d*)?(?:[eE][-+]?\d+)?[A-Za-z]*)"
    r"|(?P<name>(?:[A-Za-z_]\w*\s*::\s*)*[A-Za-z_]\w*(?:\s*<[^<>();]*>)?(?:\s+long)?)"
    r"|(?P<op>\S))"
)


def tokens(text):
    """The bound's text as (kind, text) tokens; None when it holds something else."""
    out = []
    at = 0
    text = text.strip()
    while at < len(text):
        m = TOKEN.match(text, at)
        if not m or m.end() == at:
            return None
        kind = m.lastgroup
        out.append((kind, re.sub(r"\s+", " ", m.group(kind)).replace(" ::", "::").replace(":: ", "::")))
        at = m.end()
    return out


def kind_of(code, bound, depth=0):
    """What the bound is: "hung" (TestWait::kHungMs, or more), "number" (a
    positive literal) or None (anything else, which may be less).

    The bound is read as a sum of products of factors; a factor is kHungMs,
    a positive number, a name made from kHungMs in this file, a bracket, or a
    wrapper that keeps a count of milliseconds (KEEPS_MS) around a bound. A
    sum or product is "hung" when one of its parts is and every other part is
    "hung" or a positive number: nothing divides, takes away, chooses
    (min, clamp, ?:) or converts the bound to a coarser unit."""
    items = tokens(bound)
    if not items:
        return None
    at = 0

    def factor():
        nonlocal at
        if at >= len(items):
            return None
        kind, text = items[at]
        at += 1
        if kind == "number":
            digits = re.match(r"[\d']+", text).group(0).replace("'", "")
            return "number" if re.fullmatch(r"[\d']+[uUlL]*", text) and int(digits) > 0 else None
        if kind == "op":
            if text != "(":
                return None
            inner = total()
            if at >= len(items) or items[at] != ("op", ")"):
                return None
            at += 1
            return inner
        # A name, called or not.
        if at < len(items) and items[at][0] == "op" and items[at][1] in "({":
            closing = ")" if items[at][1] == "(" else "}"
            at += 1
            inner = total()
            if at >= len(items) or items[at] != ("op", closing) or not KEEPS_MS.fullmatch(text):
                return None
            at += 1
            return inner
        if text.split("::")[-1] == "kHungMs":
            return "hung"
        return named(code, text, depth)

    def product():
        nonlocal at
        kinds = [factor()]
        while at < len(items) and items[at] == ("op", "*"):
            at += 1
            kinds.append(factor())
        return combined(kinds)

    def total():
        nonlocal at
        kinds = [product()]
        while at < len(items) and items[at] == ("op", "+"):
            at += 1
            kinds.append(product())
        return combined(kinds)

    result = total()
    return result if at == len(items) else None


def combined(kinds):
    if None in kinds:
        return None
    return "hung" if "hung" in kinds else "number"


def named(code, name, depth):
    """The kind of the value a name of this file is made from (None when it is not made from kHungMs)."""
    if depth > 4 or not re.fullmatch(r"[A-Za-z_]\w*", name):
        return None
    defined = re.search(r"\b%s\b\s*(=|\{|\()(?=[^;]*?kHungMs)" % re.escape(name), code)
    if not defined:
        return None
    if defined.group(1) == "=":
        made = expression_after(code, defined.end())
    else:
        args, _ = arguments(code, defined.end() - 1)
        if not args or len(args) != 1:
            return None
        made = args[0]
    kind = kind_of(code, made, depth + 1)
    if kind != "hung":
        return kind
    # Made from kHungMs, and taken down nowhere after: every other assignment
    # keeps it that (another kHungMs value, or more added or multiplied).
    name_at = re.escape(name)
    if re.search(r"(?:--|\+\+)\s*\b%s\b|(?<![\w.>:])%s\s*(?:--|\+\+)" % (name_at, name_at), code):
        return None
    for m in re.finditer(r"(?<![\w.>:])%s\s*(\+=|-=|\*=|/=|%%=|<<=|>>=|&=|\|=|\^=|=(?!=))" % name_at, code):
        if m.start() <= defined.start() <= m.end():
            continue
        made = expression_after(code, m.end())
        later = kind_of(code, made, depth + 1)
        if m.group(1) == "=" and later == "hung":
            continue
        if m.group(1) in ("+=", "*=") and later in ("hung", "number"):
            continue
        return None
    return kind


def made_from_hung(code, bound):
    """True when the bound is kHungMs, or more, made from it in this file and taken down by nothing."""
    return kind_of(code, bound) == "hung"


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


def future_names(code):
    """The names the file gives a future (std::future, std::shared_future, QFuture, QFutureWatcher), or a value
    made by one of the calls that give one."""
    names = set(re.findall(r"\b(?:std::)?(?:shared_)?future\s*<[^;{}]*?>\s*[*&]?\s*(\w+)\s*[({;=]", code))
    names |= set(re.findall(r"\bQFuture(?:Watcher)?\s*<[^;{}]*?>\s*[*&]?\s*(\w+)\s*[({;=]", code))
    for m in re.finditer(r"\bauto\s*[*&]?\s*(\w+)\s*=\s*([^;]*);", code):
        if re.search(r"\b(?:get_future|share|std::async|QtConcurrent::\w+)\s*\(", m.group(2)):
            names.add(m.group(1))
    return names


def event_loop_names(code):
    """The names the file gives a QEventLoop, and where each is declared."""
    return [(m.group(1), m.start()) for m in re.finditer(r"\bQEventLoop\s*[*&]?\s*(\w+)\s*[({;]", code)]


def ended_by_a_timer(code, loop, start, end):
    """True when a QTimer::singleShot between `start` and `end` quits `loop` (its bound is checked as a wait)."""
    for m in re.finditer(r"\bQTimer::singleShot\s*\(", code[start:end]):
        args, _ = arguments(code, start + m.end() - 1)
        if args and len(args) >= 3 and args[1].lstrip("&").strip() == loop and "quit" in args[2]:
            return True
    return False


def thread_names(code):
    """The names the file gives a std::thread, and those of the loops over a container of them."""
    names = set(re.findall(r"\bstd::j?thread\s*[*&]?\s*(\w+)\s*[({;=:]", code))
    containers = set(re.findall(r"<\s*std::j?thread\s*>\s*[*&]?\s*(\w+)\s*[({;=]", code))
    for m in re.finditer(r"\bfor\s*\(\s*(?:const\s+)?auto\s*&{0,2}\s*(\w+)\s*:\s*(\w+)\s*\)", code):
        if m.group(2) in containers:
            names.add(m.group(1))
    return names


def quitting_timers(code):
    """The names of the QTimers whose timeout is connected to a quit or an exit (not one a condition chooses)."""
    names = set()
    for m in re.finditer(r"\bconnect\s*\(", code):
        args, _ = arguments(code, m.end() - 1)
        # A timer that quits only when a look finds its condition is a poll, not a bound.
        if (
            args
            and len(args) >= 3
            and "QTimer::timeout" in args[1]
            and QUITS.search(" ".join(args[2:]))
            and not re.search(r"\bif\b|\?", " ".join(args[2:]))
        ):
            names.add(args[0].lstrip("&").strip())
    return names


def quit_by_a_timer(code, start, end, timers):
    """True when a timer set up between `start` and `end` quits or exits the application's loop."""
    for m in re.finditer(r"\bQTimer::singleShot\s*\(", code[start:end]):
        args, _ = arguments(code, start + m.end() - 1)
        if args and len(args) >= 3 and QUITS.search(" ".join(args[2:])):
            return True
    for name in timers:
        if re.search(r"\b%s\s*(?:\.|->)\s*start\s*\(" % re.escape(name), code[start:end]):
            return True
    return False


def receiver_is(code, at, names, made):
    """True when the receiver that ends at `at` (a name, or a call's closing bracket) is one of `names`, or
    the result of a call whose name `made` matches."""
    text = code[:at].rstrip()
    if text.endswith(")"):
        opening = opening_before(code, len(text) - 1)
        return opening > 0 and bool(made.search(code[:opening]))
    name = re.search(r"(\w+)$", text)
    return bool(name) and name.group(1) in names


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

            bounded = []  # where the waits found bounded by kHungMs begin
            for pattern, index, needs, default in CALLS:
                for m in pattern.finditer(code):
                    args, _ = arguments(code, m.end() - 1)
                    if args is None:
                        continue
                    call = m.group(0).rstrip("( \t").lstrip(".->:")
                    if pattern.pattern.startswith(r"\bQTimer"):
                        # Only a timer that ends an event loop bounds a wait.
                        if len(args) < 3 or not QUITS.search(" ".join(args[2:])):
                            continue
                    if call == "wait" and not args:
                        continue  # named below: a spy's takes Qt's 5 s, any other waits for ever
                    at, least = index, needs
                    if call in ("wait_for", "wait_until") and len(args) == 1:
                        at, least = 0, 1  # a future's
                    if len(args) < least:
                        if default:
                            say(m.start(), default)
                        continue
                    bound = args[at]
                    if call == "QTimer::singleShot" and bound == "0":
                        continue  # ends the loop once the events waiting now are handled
                    if not made_from_hung(code, bound):
                        say(m.start(), "%s bounded by %s, not TestWait::kHungMs" % (call, " ".join(bound.split())))
                    else:
                        bounded.append(m.start())
            for pattern, what in PLAIN:
                for m in pattern.finditer(code):
                    bound = expression_after(code, m.end())
                    if bound and not made_from_hung(code, bound):
                        say(m.start(), "%s of %s, not TestWait::kHungMs" % (what, " ".join(bound.split())))
                    elif bound:
                        bounded.append(m.start())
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
                else:
                    say(m.start(), "wait() without a bound (a thread's, a future's) waits for ever")
            futures = future_names(code)
            for m in FUTURE_TAKE.finditer(code):
                if not receiver_is(code, m.end(1), futures, FUTURE_MADE):
                    continue
                # A future found ready by a bounded wait gives its value at once.
                name = m.group(1)
                if name != ")" and re.search(
                    r"\b%s\s*(?:\.|->)\s*(?:wait_for|wait_until|isFinished)\s*\(" % re.escape(name), code[: m.start()]
                ):
                    continue
                say(m.start(), "%s() of a future before it is ready waits for ever" % m.group(2))
            for m in ACQUIRE.finditer(code):
                say(m.start(), "acquire() waits for ever: tryAcquire(n, TestWait::kHungMs)")
            timers = quitting_timers(code)
            for name in timers:
                for m in re.finditer(r"\b%s\s*(?:\.|->)\s*start\s*\(" % re.escape(name), code):
                    args, _ = arguments(code, m.end() - 1)
                    if not args or not made_from_hung(code, args[0]):
                        say(m.start(), "a timer that ends the application's loop started with %s, not "
                            "TestWait::kHungMs" % (" ".join(args[0].split()) if args else "no bound"))
            previous = 0
            for m in APP_EXEC.finditer(code):
                if not quit_by_a_timer(code, previous, m.start(), timers):
                    say(m.start(), "the application's exec() that no timer quits waits for ever")
                previous = m.end()
            threads = thread_names(code)
            for m in JOIN.finditer(code):
                if not receiver_is(code, m.end(1), threads, THREAD_MADE):
                    continue
                block = enclosing_brace(code, m.start())
                if not any(block < at < m.start() for at in bounded):
                    say(m.start(), "join() of a thread waits for ever: join a TestWait::Thread, or after a bounded "
                        "wait for the thread's end")
            for m in CHILD_WAIT.finditer(code):
                if code[: m.start()].rstrip().endswith(("void", "int", "bool", "pid_t")):
                    continue  # a function of that name, declared
                args, _ = arguments(code, m.end() - 1)
                if args is None:
                    continue
                options = {"waitpid": 2, "waitid": 3}.get(m.group(1))
                if options is None or len(args) <= options or "WNOHANG" not in args[options]:
                    say(m.start(), "%s() without WNOHANG waits for ever: TestWait::waitForChild" % m.group(1))
            loops = event_loop_names(code)
            for m in LOOP_EXEC.finditer(code):
                declared = [at for name, at in loops if name == m.group(1) and at < m.start()]
                if declared and not ended_by_a_timer(code, m.group(1), declared[-1], m.start()):
                    say(m.start(), "QEventLoop::exec() that no timer ends waits for ever")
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
