#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The wait checker names exactly the waits with a bound of their own in a hand-made test tree."""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_waits  # noqa: E402

# (text, named): each text is one file's body; `named` says whether the
# checker must name one wait in it.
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
    # A spy's wait without a bound takes Qt's 5 s; a future's or a thread's waits for ever.
    ("QSignalSpy spy(&w, &W::done);\nQVERIFY(spy.wait());", True),
    ("auto spy = std::make_unique<QSignalSpy>(&w, &W::done);\nQVERIFY(spy->wait());", True),
    ("QVERIFY(QSignalSpy(&w, &W::done).wait());", True),
    ("QSignalSpy spy(&w, &W::done);\nQVERIFY(spy.wait(TestWait::kHungMs));", False),
    ("std::shared_future<void> released = go.share();\nreleased.wait();", True),
    # A bound made from kHungMs but divided or taken down is a time of its own.
    ("QTRY_VERIFY_WITH_TIMEOUT(done, TestWait::kHungMs / 4);", True),
    ("QVERIFY(spy.wait(TestWait::kHungMs - 230000));", True),
    ("QVERIFY(spy.wait(std::min(TestWait::kHungMs, 5000)));", True),
    ("QVERIFY(spy.wait(kQuarter));\nconstexpr int kQuarter = TestWait::kHungMs / 4;", True),
    ("QVERIFY(spy.wait(kTwice));\nconstexpr int kTwice = TestWait::kHungMs * 2 + 1000;", False),
    ("QVERIFY(worker->wait(QDeadlineTimer(TestWait::kHungMs)));", False),
    # Nor may anything choose a smaller bound, or read it in a coarser unit.
    ("QVERIFY(spy.wait(qMin(TestWait::kHungMs, 5000)));", True),
    ("QVERIFY(spy.wait(std::min<int>(TestWait::kHungMs, 5000)));", True),
    ("QVERIFY(spy.wait(kShort));\nconstexpr int kShort = qMin(TestWait::kHungMs, 5000);", True),
    ("QTRY_VERIFY_WITH_TIMEOUT(done, std::clamp(left, 0, TestWait::kHungMs));", True),
    ("QVERIFY(QTest::qWaitFor(done, slow ? TestWait::kHungMs : 5000));", True),
    ("QVERIFY(spy.wait(std::chrono::duration_cast<std::chrono::seconds>(\n"
     "    std::chrono::milliseconds(TestWait::kHungMs)).count()));", True),
    ("QVERIFY(worker->wait(QDeadlineTimer(static_cast<qint64>(TestWait::kHungMs))));", False),
    ("QTRY_VERIFY_WITH_TIMEOUT(done, TestWait::kHungMs + 5000);", False),
    # Waits without any bound: a thread's, a future's, a semaphore's, an event
    # loop's that no timer ends.
    ("entered.get_future().wait();", True),
    ("QThread worker;\nworker.start();\nworker.wait();", True),
    ("std::future<int> sum = std::async(add, 1, 2);\nEXPECT_EQ(sum.get(), 3);", True),
    ("EXPECT_EQ(std::async(add, 1, 2).get(), 3);", True),
    ("QFuture<int> sum = QtConcurrent::run(add, 1, 2);\nQCOMPARE(sum.result(), 3);", True),
    ("auto sum = QtConcurrent::run(add, 1, 2);\nQCOMPARE(sum.result(), 3);", True),
    ("std::future<int> sum = p.get_future();\nsum.wait_for(std::chrono::seconds(5));", True),
    ("sum.wait_for(std::chrono::milliseconds(TestWait::kHungMs));\n"
     "cv.wait_for(lock, std::chrono::milliseconds(TestWait::kHungMs), [&] { return go; });", False),
    ("std::future<int> sum = p.get_future();\n"
     "ASSERT_EQ(sum.wait_for(std::chrono::milliseconds(TestWait::kHungMs)), std::future_status::ready);\n"
     "EXPECT_EQ(sum.get(), 3);", False),
    ("gate->acquire();", True),
    ("QSemaphore gate;\ngate.acquire(2);", True),
    ("QVERIFY(gate->tryAcquire(1, TestWait::kHungMs));", False),
    ("QEventLoop loop;\nconnect(&w, &W::done, &loop, &QEventLoop::quit);\nloop.exec();", True),
    ("QEventLoop loop;\nQTimer::singleShot(TestWait::kHungMs, &loop, &QEventLoop::quit);\nloop.exec();", False),
    # Names of other things that wait for nothing.
    ("QCOMPARE(dialog.result(), int(QDialog::Accepted));", False),
    ("const QByteArray digest = hash.result();", False),
    ("Owner* o = owner.get();", False),
    # Deadlines and elapsed-time loops with a number of their own.
    ("QDeadlineTimer hung(20000);\nwhile (!hung.hasExpired()) step();", True),
    ("QDeadlineTimer hung{std::chrono::seconds(20)};", True),
    ("QDeadlineTimer hung(TestWait::kHungMs);\nwhile (!hung.hasExpired()) step();", False),
    ("deadline.setRemainingTime(20000);", True),
    ("while (!ended && !timer.hasExpired(20000)) step();", True),
    ("while (!ended && !timer.hasExpired(TestWait::kHungMs)) step();", False),
    ("if (timer.elapsed() > 20000) break;", True),
    ("while (20000 > timer.elapsed() && !ended) step();", True),
    ("while (timer.elapsed() >= kLimit) step();\nconstexpr qint64 kLimit = 3000;", True),
    ("if (timer.elapsed() > TestWait::kHungMs) break;", False),
    ('qDebug() << "took" << timer.elapsed() << "ms";', False),
    # A fixed sleep before a check decides by the machine's speed; a pause
    # between the looks of a loop, or one drawn at random to place a kill, does not.
    ("start();\nQTest::qSleep(200);\nQVERIFY(done);", True),
    ("start();\nstd::this_thread::sleep_for(std::chrono::milliseconds(50));\nQVERIFY(done);", True),
    ("start();\n::usleep(100000);\nQVERIFY(done);", True),
    ("start();\nQThread::msleep(100);\nQVERIFY(done);", True),
    ("while (!done && !hung.hasExpired())\n    QThread::msleep(1);", False),
    ("while (!done) {\n    if (hung.hasExpired())\n        break;\n    std::this_thread::sleep_for(1ms);\n}", False),
    ("for (;;) {\n    if (done)\n        break;\n    ::usleep(1000);\n}", False),
    ("while (!done) {\n    if (late)\n        warn();\n    else {\n        QThread::msleep(1);\n    }\n}", False),
    ("if (slow) {\n    QThread::msleep(1);\n}\nQVERIFY(done);", True),
    ("for (const Row& row : rows) {\n    row.start();\n    QTest::qSleep(100);\n    QVERIFY(row.done());\n}", True),
    ("std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long long>(0, w)(random)));",
     False),
    # A bound made from kHungMs stays one only while nothing takes it down after.
    ("int bound = TestWait::kHungMs;\nbound /= 100;\nQVERIFY(spy.wait(bound));", True),
    ("int bound = TestWait::kHungMs;\nbound = 5000;\nQVERIFY(spy.wait(bound));", True),
    ("int bound = TestWait::kHungMs;\n--bound;\nQVERIFY(spy.wait(bound));", True),
    ("int bound = TestWait::kHungMs;\nbound += 1000;\nbound *= 2;\nQVERIFY(spy.wait(bound));", False),
    ("int bound = TestWait::kHungMs;\nif (slow)\n    bound = TestWait::kHungMs * 2;\nQVERIFY(spy.wait(bound));", False),
    # A thread's join() waits for ever, but after a bounded wait for its end.
    ("std::thread worker(run);\nworker.join();", True),
    ("std::vector<std::thread> all;\nfor (std::thread& t : all)\n    t.join();", True),
    ("std::vector<std::thread> all;\nfor (auto& t : all)\n    t.join();", True),
    ("std::thread(run).join();", True),
    ("TestWait::Thread worker(run);\nworker.join();", False),
    ("std::thread worker(run);\nQVERIFY(QTest::qWaitFor([&] { return ended.load(); }, TestWait::kHungMs));\n"
     "worker.join();", False),
    ("std::thread worker(run);\nif (ready)\n    worker.join();\n{\n    QTRY_VERIFY(done);\n}", True),
    ("const QString line = parts.join(u',');\nconst QString all = names.join();", False),
    # A child's end waited for without WNOHANG.
    ("int status = 0;\n::waitpid(child, &status, 0);", True),
    ("int status = 0;\nwaitid(P_PID, id_t(child), &info, WEXITED);", True),
    ("int status = 0;\n::wait(&status);", True),
    ("while (::waitpid(child, &status, WNOHANG) == 0 && !hung.hasExpired())\n    QThread::msleep(1);", False),
    # A pool's waitForDone() takes no bound of itself.
    ("pool.waitForDone();", True),
    ("QThreadPool::globalInstance()->waitForDone(30000);", True),
    ("QVERIFY(pool.waitForDone(TestWait::kHungMs));", False),
    # An event loop's exec() with flags, and the application's.
    ("QEventLoop loop;\nloop.exec(QEventLoop::ExcludeUserInputEvents);", True),
    ("QEventLoop loop;\nQTimer::singleShot(TestWait::kHungMs, &loop, &QEventLoop::quit);\n"
     "loop.exec(QEventLoop::ExcludeUserInputEvents);", False),
    ("QTimer::singleShot(0, this, [] { QApplication::closeAllWindows(); });\nQCOMPARE(QApplication::exec(), 0);", True),
    ("QTimer giveUp;\nconnect(&giveUp, &QTimer::timeout, this, [] { QCoreApplication::exit(7); });\n"
     "giveUp.start(TestWait::kHungMs);\nconst int code = QCoreApplication::exec();", False),
    ("QTimer giveUp;\nconnect(&giveUp, &QTimer::timeout, this, [] { QCoreApplication::exit(7); });\n"
     "giveUp.start(60000);\nconst int code = QCoreApplication::exec();", True),
    ("QTimer::singleShot(TestWait::kHungMs, qApp, [] { QCoreApplication::exit(1); });\nqApp->exec();", False),
    ("QTimer::singleShot(120000, &app, [] { QCoreApplication::exit(1); });\nQApplication::exec();", True),
    ("QTimer::singleShot(TestWait::kHungMs, qApp, [] { QCoreApplication::exit(1); });\nQApplication::exec();\n"
     "QApplication::exec();", True),
    ("QTimer poll;\nconnect(&poll, &QTimer::timeout, &loop, [&] {\n    if (done)\n        loop.quit();\n});\n"
     "poll.start(1);", False),
]


def main():
    wrong = []
    with tempfile.TemporaryDirectory() as tests:
        for number, (line, named) in enumerate(CASES):
            with open(os.path.join(tests, "case%02d_test.cpp" % number), "w", encoding="utf-8") as f:
                f.write(line + "\n")
        found = check_waits.check(tests)
        for number, (line, named) in enumerate(CASES):
            said = [f for f in found if f.startswith("case%02d_test.cpp:" % number)]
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
