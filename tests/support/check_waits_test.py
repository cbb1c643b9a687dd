#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The wait checker names exactly the waits with a bound of their own in a hand-made test tree."""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_waits  # noqa: E402

# (line, named): each line is one file's body; `named` says whether the
# checker must name it.
CASES = [
    ("QTRY_VERIFY_WITH_TIMEOUT(done, 20000);", True),
    ("QTRY_COMPARE_WITH_TIMEOUT(list.size(), f(1, 2), TestWait::kHungMs);", False),
    ("QVERIFY(QTest::qWaitFor([&] { return g(a, b); }, 30'000));", True),
    ("QVERIFY(QTest::qWaitFor([&] { return ready; }));", True),  # Qt's 5 s
    ("QVERIFY(QTest::qWaitFor(settled, TestWait::kHungMs));", False),
    ("QVERIFY(QTest::qWaitForWindowExposed(&w));", False),  # the window system's
    ("QVERIFY(spy.wait(5000));", True),
    ("QVERIFY(process.waitForFinished());", True),  # Qt's 30 s
    ("QVERIFY(process.waitForFinished(kEnd));\nconstexpr int kEnd = TestWait::kHungMs * 2;", False),
    ("QVERIFY(process.waitForFinished(kEnd));\nconstexpr int kEnd = 60000;", True),
    ("gate->tryAcquire(1, 30000);", True),
    ("cv.wait_for(lock, std::chrono::seconds(30), [&] { return go; });", True),
    ("cv.wait_for(lock, most, [&] { return go; });\nvoid f(std::chrono::milliseconds most = "
     "std::chrono::milliseconds(TestWait::kHungMs));", False),
    ("const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);", True),
    ("while (!ended && timer.elapsed() < 20000) step();", True),
    ("while (!ended && timer.elapsed() < TestWait::kHungMs) step();", False),
    ("QTimer::singleShot(30000, &loop, &QEventLoop::quit);", True),
    ("QTimer::singleShot(0, &loop, &QEventLoop::quit);", False),
    ("QTimer::singleShot(300, this, [] { press(); });", False),  # a step of the test, no wait
    ("::poll(&fd, 1, 20000);", True),
    ("QTest::qWait(200);", True),
    ("QTest::qWait(0);", False),
    ('// QTRY_VERIFY_WITH_TIMEOUT(done, 20000);\nconst char* s = "spy.wait(10)";', False),
]


def main():
    wrong = []
    with tempfile.TemporaryDirectory() as tests:
        for number, (line, named) in enumerate(CASES):
            with open(os.path.join(tests, "case%02d_test.cpp" % number), "w", encoding="utf-8") as f:
                f.write(line + "\n")
        found = check_waits.check(tests)
        for number, (line, named) in enumerate(CASES):
            said = [f for f in found if f.startswith("case%02d_test.cpp:1:" % number)]
            if bool(said) != named or len(said) > 1:
                wrong.append("%s\n    expected %s, found %s" % (line, "one finding" if named else "none", said))
        kept = os.path.join(tests, "ui", "web")
        os.makedirs(kept)
        with open(os.path.join(kept, "ServiceLimits_test.cpp"), "w", encoding="utf-8") as f:
            f.write("QTRY_VERIFY_WITH_TIMEOUT(ended, kShortMs);\n")
        if any(f.startswith("ui/web/") for f in check_waits.check(tests)):
            wrong.append("a file kept for its deadlines was looked at")
    if wrong:
        print("\n".join(wrong))
        return 1
    print("check_waits names the %d waits of their own and nothing else" % sum(n for _, n in CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
