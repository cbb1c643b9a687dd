// SPDX-License-Identifier: GPL-3.0-or-later
// The regression on a worker thread: progress and completion reach the
// thread that owns the SolverThread, in order; errors are reported, never
// thrown out of the worker.
#include "RegressionFixtures.h"

#include "numerics/RegressionSolver.h"
#include "numerics/SolverThread.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <limits>

#include <gtest/gtest.h>

using namespace RegressionFixtures;

namespace {

// Job keeps both lists alive for the whole test; the first test reads predictions back out of test
// after the callback has exported them. The solver is shared so that a SolverThread can hold its
// own reference to it.
struct Job
{
    std::unique_ptr<QVcolorList> train;
    std::unique_ptr<QVcolorList> test;
    std::shared_ptr<RegressionSolver> solver;
};

// 40 training points of an affine CMY -> Lab map, 5 test points inside.
Job makeJob(bool loadTests = true)
{
    // The fixed seed makes the training and test points the same on every run.
    std::mt19937_64 rng(42);
    std::vector<Sample> training;
    const auto lab = [](const std::vector<double>& x) {
        // For x = (10, 20, 30) this gives L 90 - 3 - 4 = 83, a 10 - 1 = 9 and b 18 - 6 = 12.
        return std::vector<double>{90 - 0.3 * x[0] - 0.2 * x[1], 0.5 * x[1] - 0.1 * x[0],
                                   0.6 * x[2] - 0.3 * x[1]};
    };
    for (int i = 0; i < 40; ++i) {
        const std::vector<double> x = uniformPoint(rng, 3, 0, 100);
        training.push_back({x, lab(x)});
    }
    std::vector<Sample> tests;
    for (int i = 0; i < 5; ++i)
        tests.push_back({uniformPoint(rng, 3, 40, 60), {0, 0, 0}});
    Job job;
    job.train = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), training);
    job.test = makeList(QStringLiteral("CMY "), QStringLiteral("Lab "), tests);
    job.solver = std::make_shared<RegressionSolver>(*job.train, QStringLiteral("src2dest"));
    // Without a test set the solve raises "No test set loaded!", which the error test relies on.
    if (loadTests)
        job.solver->AddTestSet(*job.test, QStringLiteral("src2dest"));
    return job;
}

// What arrived, and on which thread.
struct Recorder
{
    QStringList events;
    bool allOnOwnerThread = true;
    bool ended = false;

    // These lambdas have no context object, so Qt runs them on whichever thread emits the signal.
    // allOnOwnerThread therefore stays true only if SolverThread emits on the owner's thread.
    void connect(SolverThread& thread)
    {
        const auto note = [this](const QString& what, bool ends) {
            // The flag is and-accumulated, so one call from another thread makes it false for
            // good.
            allOnOwnerThread = allOnOwnerThread && QThread::currentThread() == qApp->thread();
            events << what;
            // Any of completed, failed or cancelled ends the run, and waitForEnd polls this flag.
            ended = ended || ends;
        };
        QObject::connect(&thread, &SolverThread::progressMaximum,
                         [note](int m) { note(QStringLiteral("max ") + QString::number(m), false); });
        QObject::connect(&thread, &SolverThread::progressValue,
                         [note](int v) { note(QStringLiteral("value ") + QString::number(v), false); });
        QObject::connect(&thread, &SolverThread::completed,
                         [note] { note(QStringLiteral("completed"), true); });
        QObject::connect(&thread, &SolverThread::failed,
                         [note](const QString& m) { note(QStringLiteral("failed ") + m, true); });
        QObject::connect(&thread, &SolverThread::cancelled,
                         [note] { note(QStringLiteral("cancelled"), true); });
    }

    bool waitForEnd()
    {
        QElapsedTimer timer;
        timer.start();
        // Signals only arrive while events are processed, so the loop pumps events in 20 ms
        // slices. It returns false if no ending signal came within kHungMs.
        while (!ended && timer.elapsed() < TestWait::kHungMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ended;
    }
};

} // namespace

TEST(SolverThread, solvesOnTheWorkerAndReportsOnTheOwnerThread)
{
    Job job = makeJob();
    SolverThread thread(job.solver);
    // These are the default weights, and the test that drops the solver relies on them being
    // captured by Run.
    EXPECT_EQ(thread.lambdaIn, 1.0);
    EXPECT_EQ(thread.lambdaOut, 10.0);
    Recorder recorder;
    recorder.connect(thread);
    int calls = 0;
    // The callback must run on the owner thread, after the last progress value and before
    // completed.
    thread.callback = [&] {
        ++calls;
        recorder.allOnOwnerThread = recorder.allOnOwnerThread && QThread::currentThread() == qApp->thread();
        recorder.events << QStringLiteral("callback");
        job.solver->ExportTestSet(QStringLiteral("src2dest"));
    };
    ASSERT_TRUE(thread.Run());
    // A second Run on the same object returns false and emits nothing more.
    EXPECT_FALSE(thread.Run()); // a thread runs once
    ASSERT_TRUE(recorder.waitForEnd());
    // After the ending signal, the worker itself must also finish within kHungMs.
    EXPECT_TRUE(thread.wait(TestWait::kHungMs));

    EXPECT_TRUE(recorder.allOnOwnerThread);
    // The expected order is the maximum 4 first, then values 0 through 4, then the callback, then
    // completed.
    EXPECT_EQ(recorder.events,
              (QStringList{QStringLiteral("max 4"), QStringLiteral("value 0"), QStringLiteral("value 1"),
                           QStringLiteral("value 2"), QStringLiteral("value 3"), QStringLiteral("value 4"),
                           QStringLiteral("callback"), QStringLiteral("completed")}));
    EXPECT_EQ(calls, 1);
    // Once it has run, the callback is cleared from the thread.
    EXPECT_FALSE(thread.callback);
    // The callback exported the predictions into the test list.
    EXPECT_NE(job.test->colorN(0)->c(1, 1), 0.0);
}

TEST(SolverThread, solverErrorsAreReportedNotThrown)
{
    Job job = makeJob(false); // no test set: the solve raises
    SolverThread thread(job.solver);
    Recorder recorder;
    recorder.connect(thread);
    bool called = false;
    thread.callback = [&] { called = true; };
    ASSERT_TRUE(thread.Run());
    ASSERT_TRUE(recorder.waitForEnd());
    thread.wait(TestWait::kHungMs);
    EXPECT_EQ(recorder.events,
              QStringList{QStringLiteral("failed [RegressionSolver:SolveTestSet] No test set loaded!")});
    EXPECT_FALSE(called);
    EXPECT_TRUE(recorder.allOnOwnerThread);
}

TEST(SolverThread, callbackErrorsAreReported)
{
    Job job = makeJob();
    SolverThread thread(job.solver);
    Recorder recorder;
    recorder.connect(thread);
    // An exception from the callback becomes failed carrying its what() text, and completed is
    // never emitted.
    thread.callback = [] { throw std::runtime_error("disk full"); };
    ASSERT_TRUE(thread.Run());
    ASSERT_TRUE(recorder.waitForEnd());
    thread.wait(TestWait::kHungMs);
    EXPECT_EQ(recorder.events.last(), QStringLiteral("failed disk full"));
    EXPECT_FALSE(recorder.events.contains(QStringLiteral("completed")));
}

TEST(SolverThread, cancelStopsTheSolve)
{
    Job job = makeJob();
    SolverThread thread(job.solver);
    Recorder recorder;
    recorder.connect(thread);
    // Cancelling before Run still lets Run start, but the run ends with cancelled.
    thread.cancel();
    ASSERT_TRUE(thread.Run());
    ASSERT_TRUE(recorder.waitForEnd());
    thread.wait(TestWait::kHungMs);
    EXPECT_EQ(recorder.events.last(), QStringLiteral("cancelled"));
    EXPECT_EQ(job.solver->progress, nullptr); // the worker's reporter is gone again

    // A thread without a solver does not start.
    SolverThread empty(nullptr);
    // Run refuses to start without a solver and returns false.
    EXPECT_FALSE(empty.Run());
}

// The solve works on what Run found: the owner may reuse the fields (here it
// drops its solver and spoils the weights) while the worker runs.
TEST(SolverThread, runTakesTheSolverAndWeightsAsTheyAre)
{
    Job job = makeJob();
    SolverThread thread(job.solver);
    Recorder recorder;
    recorder.connect(thread);
    job.solver.reset(); // the thread holds the only reference now
    ASSERT_TRUE(thread.Run());
    thread.solver.reset();
    // NaN weights would spoil any solve that read them now. Ending with completed shows the worker
    // uses the 1 and 10 present when Run was called.
    thread.lambdaIn = std::numeric_limits<double>::quiet_NaN();
    thread.lambdaOut = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_TRUE(thread.wait(TestWait::kHungMs));
    EXPECT_EQ(recorder.events.last(), QStringLiteral("completed"));
}
