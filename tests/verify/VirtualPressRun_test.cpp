// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual press run: a run's output curves applied to another target's
// device values, written by the CMYK method beside the measured values or by
// the Lab method with regression predictions; its refusals, its threads.
#include "VerifyFixtures.h"

#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"
#include "numerics/RegressionSolver.h"
#include "numerics/SolverThread.h"
#include "session/cSessionDocCurve.h"
#include "support/FullDisk.h"
#include "support/RecordingUserMessages.h"
#include "support/TargetPrinter.h"
#include "support/TestWait.h"
#include "verify/VirtualPressRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

using namespace VerifyFixtures;
using Target = TargetPrinter::PrintedTarget;

namespace {

// A list of patches with the given CMYK.
std::unique_ptr<QVcolorList> cmykList(const std::vector<std::array<double, 4>>& values)
{
    // Each patch gets its four device values in row 0, columns 1 to 4, and one measured value of
    // 50 in row 1, column 1, so the list has both sides without real measurements.
    auto list = std::make_unique<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QStringLiteral("Lab ");
    for (const auto& v : values) {
        const std::shared_ptr<QVcolor> c = list->newColor();
        // Columns are counted from 1, so channel n of the array goes to column n + 1.
        for (int n = 0; n < 4; ++n)
            c->setC(0, n + 1, v[static_cast<std::size_t>(n)]);
        c->setC(1, 1, 50.0);
    }
    return list;
}

// Each test gets its own temporary directory and message recorder; `scope` is declared after
// `messages`, so it is built after it and torn down before it, and any user message raised during
// the test lands in `messages`.
class VirtualPressRunTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RecordingUserMessages messages;
    ScopedUserMessages scope{messages};

    // Every file a test writes goes inside the temporary directory, so it disappears with the
    // fixture.
    QString path(const QString& name) const { return dir.filePath(name); }

    // Runs to the end; false when it did not end in time.
    bool runToEnd(cVirtualPressRun& job, const cVprSettings& settings, RecordingProgress& progress,
                  bool* written = nullptr)
    {
        // The handler is connected before start() so that a finished signal sent during start()
        // itself is still seen.
        bool ended = false;
        const QMetaObject::Connection c = QObject::connect(&job, &cVirtualPressRun::finished, [&](bool w) {
            ended = true;
            // `written` is optional: callers that pass no pointer only learn whether the job
            // ended.
            if (written)
                *written = w;
        });
        job.start(settings, &progress);
        QElapsedTimer timer;
        timer.start();
        // Pumps the event loop in 20 ms slices until finished arrives or TestWait::kHungMs has
        // passed, so work the job leaves to this thread's event loop can go on meanwhile.
        while (!ended && timer.elapsed() < TestWait::kHungMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The handler captures this frame's locals by reference, so it must not outlive the call:
        // a later finished from the same job would otherwise write to a dead stack frame.
        QObject::disconnect(c);
        return ended;
    }
};

} // namespace

// curveCMYKvalues works on the list in place and reports success; here each case's four channels
// are checked against the expected percentages.
TEST(VirtualPressRunCurves, curvesDeviceValuesThroughTheRunsCurvesOrTheirReverses)
{
    // Recorded only so the end can check that a successful curving says nothing to the user.
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    // y = 0.8 x takes 127.5 to 102 on the curve scale, so 50 % to 40 %; its
    // reverse takes 40 % back to 50 %.
    const auto identity = runWithCurves({{0, 0}, {255, 255}});
    // 40 % is 102 on the curve scale, and 102 / 0.8 gives 127.5, which is 50 % again.
    const auto bent = runWithCurves({{0, 0}, {255, 204}});
    struct Case
    {
        const char* what;
        // Held as the base type, as curveCMYKvalues takes it.
        const cSessionDocRoot* run;
        bool invert;
        std::array<double, 4> in, out;
    } cases[] = {
        {"identity", identity.get(), false, {12.3, 50, 77.7, 100}, {12.3, 50, 77.7, 100}},
        {"identity reversed", identity.get(), true, {0, 3.1, 64.2, 99.9}, {0, 3.1, 64.2, 99.9}},
        {"bent", bent.get(), false, {50, 50, 50, 50}, {40, 40, 40, 40}},
        {"bent reversed", bent.get(), true, {40, 40, 40, 40}, {50, 50, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One patch per case, built fresh, so one case's curving cannot carry into the next.
        auto list = cmykList({c.in});
        // The third argument chooses the curve itself (false) or its reverse (true).
        ASSERT_TRUE(cVirtualPressRun::curveCMYKvalues(*list, c.run, c.invert));
        for (int n = 0; n < 4; ++n)
            EXPECT_NEAR(list->colorN(0)->c(0, n + 1), c.out[static_cast<std::size_t>(n)], 1e-9);
    }
    // The run's own curves are left as they were.
    EXPECT_NEAR(bent->CgrayCurvePts->lookup(127.5), 102.0, 1e-9);
    EXPECT_TRUE(messages.messageTexts().isEmpty());
}

TEST(VirtualPressRunCurves, noRunOrARunWithoutCurvesIsRefusedAndChangesNothing)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    // Made directly rather than through runWithCurves, so none of its four curves is given control
    // points here.
    const auto uncalculated = std::make_shared<cSessionDocCurve>();
    const auto partial = runWithCurves({{0, 0}, {255, 255}});
    // Only the black curve is emptied: one channel without points must be enough to refuse the
    // whole run.
    partial->KgrayCurvePts = std::make_shared<cCurve>(); // a curve without points
    // The casts give all three entries one pointer type, which the braced list needs to deduce a
    // single element type.
    for (const cSessionDocRoot* run : {static_cast<const cSessionDocRoot*>(nullptr),
                                       static_cast<const cSessionDocRoot*>(uncalculated.get()),
                                       static_cast<const cSessionDocRoot*>(partial.get())}) {
        auto list = cmykList({{20, 30, 40, 50}});
        EXPECT_FALSE(cVirtualPressRun::curveCMYKvalues(*list, run, false));
        // The second channel (30) is still as set, so a refusal leaves the list untouched.
        EXPECT_EQ(list->colorN(0)->c(0, 2), 30.0);
    }
    // One identical message per refused call, three calls in all.
    EXPECT_EQ(messages.messageTexts(),
              QStringList(3, QStringLiteral("Error applying curves, input parameters not properly specified")));
}

TEST(VirtualPressRunCurves, smoothnessGivesTheRegressionWeights)
{
    // Each smoothness step multiplies the input weight by ten: 1, 2 and 3 give 0.1, 1 and 10; the
    // output weight defaults to 10 without any smoothness.
    EXPECT_EQ(cVprSettings::lambdaInForSmoothness(1), 0.1);
    EXPECT_EQ(cVprSettings::lambdaInForSmoothness(2), 1.0);
    EXPECT_EQ(cVprSettings::lambdaInForSmoothness(3), 10.0);
    EXPECT_EQ(cVprSettings{}.lambdaOut, 10.0);
}

TEST_F(VirtualPressRunTest, cmykMethodWritesTheCurvedDeviceValuesBesideTheMeasuredValues)
{
    // y = 0.8 x on the curve scale: its reverse divides by 0.8 up to 204 and
    // is flat (255) beyond, so a device value c becomes min(c / 0.8, 100).
    const auto run = runWithCurves({{0, 0}, {255, 204}});
    // The method must work the same whether or not the target file carries spectra.
    for (const bool spectra : {false, true}) {
        SCOPED_TRACE(spectra ? "with spectra" : "without spectra");
        const auto print = TargetPrinter::print(Target::P2P25, {}, TargetPrinter::Order::Rows, spectra);
        ASSERT_TRUE(print);
        // A separate target file per pass, so the second pass does not read what the first wrote.
        const QString target = path(QStringLiteral("p2p%1.txt").arg(spectra));
        ASSERT_TRUE(TargetPrinter::write(*print, target, TargetPrinter::Values::Lab, spectra));
        // The target as written, read before the run, is what the output is compared against.
        const QVcolorList original(target);

        cVirtualPressRun job;
        RecordingProgress progress;
        cVprSettings settings;
        settings.run = run;
        settings.targetToCurve = target;
        settings.outputFile = path(QStringLiteral("out%1.txt").arg(spectra));
        settings.method = cVprSettings::Method::CMYK;
        // Starts false, so a true value can only come from the finished signal.
        bool written = false;
        ASSERT_TRUE(runToEnd(job, settings, progress, &written));
        EXPECT_TRUE(written);
        EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
        // The window is left at 20 once the file is written: the pane's
        // timer carries it to its end.
        EXPECT_EQ(progress.values, (std::vector<int>{1, 5, 10, 15, 20}));
        // The CMYK method never closes the progress window itself.
        EXPECT_EQ(progress.closes, 0);

        const QVcolorList out(settings.outputFile);
        // colorCount0 serves as the index of the last patch: the loops below run up to and
        // including it.
        ASSERT_EQ(out.colorCount0(), original.colorCount0());
        int checked = 0;
        // Every seventh patch is sampled; more than 20 samples means indices up to at least 140,
        // so at least 141 patches are covered.
        for (int i = 0; i <= out.colorCount0(); i += 7, ++checked) {
            const auto& o = *original.colorN(i);
            const auto& w = *out.colorN(i);
            for (int n = 1; n <= 4; ++n)
                EXPECT_NEAR(w.c(0, n), std::min(o.c(0, n) / 0.8, 100.0), 0.006) << i << " ch " << n;
            EXPECT_NEAR(w.L(), o.L(), 0.006);
            EXPECT_NEAR(w.b(), o.b(), 0.006);
            // Spectra are carried through exactly when the target had them.
            EXPECT_EQ(w.hasSpectral(), spectra);
        }
        EXPECT_GT(checked, 20);
    }
}

TEST_F(VirtualPressRunTest, xyzMeasurementsAreConvertedToLabNotRelabelled)
{
    const auto print = TargetPrinter::print(Target::P2P25);
    const QString target = path(QStringLiteral("xyz.txt"));
    // The target file holds XYZ values instead of Lab, so the run has to convert them on reading.
    ASSERT_TRUE(TargetPrinter::write(*print, target, TargetPrinter::Values::XYZ));
    cVirtualPressRun job;
    RecordingProgress progress;
    cVprSettings settings;
    // The identity curve leaves the device values alone, so only the conversion of the measured
    // values is under test.
    settings.run = runWithCurves({{0, 0}, {255, 255}});
    settings.targetToCurve = target;
    settings.outputFile = path(QStringLiteral("out.txt"));
    settings.method = cVprSettings::Method::CMYK;
    bool written = false;
    ASSERT_TRUE(runToEnd(job, settings, progress, &written));
    ASSERT_TRUE(written);
    const QVcolorList out(settings.outputFile);
    ASSERT_EQ(out.colorCount0(), print->colorCount0());
    // Only the first three letters are checked, so a trailing space in the space name does not
    // matter.
    EXPECT_TRUE(out.myCDR->destSpace.startsWith(QStringLiteral("Lab")));
    for (int i = 0; i <= out.colorCount0(); i += 11) {
        // Within the rounding of the XYZ the file holds; XYZ numbers taken
        // for L*a*b* would be off by tens.
        EXPECT_NEAR(out.colorN(i)->L(), print->colorN(i)->L(), 0.1) << i;
        EXPECT_NEAR(out.colorN(i)->a(), print->colorN(i)->a(), 0.1) << i;
        EXPECT_NEAR(out.colorN(i)->b(), print->colorN(i)->b(), 0.1) << i;
    }
}

TEST_F(VirtualPressRunTest, labMethodWritesTheTargetsDeviceValuesWithTheSolversPredictions)
{
    // A P2P target curved and predicted from an IT8.7/4 training target.
    const auto run = runWithCurves({{0, 0}, {255, 204}});
    const QString target = path(QStringLiteral("p2p.txt"));
    const QString training = path(QStringLiteral("it8.txt"));
    ASSERT_TRUE(TargetPrinter::write(*TargetPrinter::print(Target::P2P25), target));
    ASSERT_TRUE(TargetPrinter::write(*TargetPrinter::print(Target::IT874), training));

    cVirtualPressRun job;
    RecordingProgress progress;
    cVprSettings settings;
    settings.run = run;
    settings.targetToCurve = target;
    // Giving a training target while the method is left at its default runs the regression.
    settings.targetToTrain = training;
    settings.outputFile = path(QStringLiteral("out.txt"));
    settings.lambdaIn = 0.5; // weights are doubles all the way to the solve
    settings.lambdaOut = 20.0;
    bool written = false;
    ASSERT_TRUE(runToEnd(job, settings, progress, &written));
    ASSERT_TRUE(written) << messages.messageTexts().join(u'\n').toStdString();
    // The job reports the weights it actually used, and they match the settings exactly.
    EXPECT_EQ(job.lastLambdaIn(), 0.5);
    EXPECT_EQ(job.lastLambdaOut(), 20.0);
    // Unlike the CMYK method, the regression run closes its progress window itself once it is
    // done.
    EXPECT_EQ(progress.closes, 1);
    // The five fixed opening steps, at least one step during the solve, and a last value of 100.
    ASSERT_GE(progress.values.size(), 7u);
    EXPECT_EQ(std::vector<int>(progress.values.begin(), progress.values.begin() + 5),
              (std::vector<int>{1, 5, 10, 15, 20}));
    EXPECT_EQ(progress.values.back(), 100);

    // The same regression done here by hand on the same inputs.
    QVcolorList train(training);
    QVcolorList curved(target);
    ASSERT_TRUE(cVirtualPressRun::curveCMYKvalues(curved, run.get(), false));
    RegressionSolver solver(train, QStringLiteral("src2dest"));
    solver.AddTestSet(curved, QStringLiteral("src2dest"));
    solver.SolveTestSet(0.5, 20.0);
    solver.ExportTestSet(QStringLiteral("src2dest"));

    const QVcolorList original(target);
    const QVcolorList out(settings.outputFile);
    ASSERT_EQ(out.colorCount0(), original.colorCount0());
    for (int i = 0; i <= out.colorCount0(); ++i) {
        // The written device values are the target's own, not the curved ones: the curve only
        // feeds the prediction.
        for (int n = 1; n <= 4; ++n)
            ASSERT_NEAR(out.colorN(i)->c(0, n), original.colorN(i)->c(0, n), 0.006) << i;
        for (int n = 1; n <= 3; ++n)
            ASSERT_NEAR(out.colorN(i)->c(1, n), curved.colorN(i)->c(1, n), 0.006) << i;
        EXPECT_FALSE(out.colorN(i)->hasSpectral());
    }
    // Curved device values print lighter than the target's own: the
    // predictions are not the measured values copied through.
    double lighter = 0;
    for (int i = 0; i <= out.colorCount0(); ++i)
        lighter += out.colorN(i)->L() - original.colorN(i)->L();
    // The average gain in L over all patches has to exceed 0.5; the count is the last index plus
    // one.
    EXPECT_GT(lighter / (out.colorCount0() + 1), 0.5);
}

TEST_F(VirtualPressRunTest, refusalsNameTheFileAndWriteNothing)
{
    const QString cmyk = path(QStringLiteral("cmyk.txt"));
    ASSERT_TRUE(TargetPrinter::write(*TargetPrinter::print(Target::P2P25), cmyk));
    // An RGB list of four patches, saved to disk so the run can refuse it by its source space.
    const QString rgb = path(QStringLiteral("rgb.txt"));
    {
        QVcolorList list;
        list.myCDR->sourceSpace = QStringLiteral("RGB ");
        list.myCDR->destSpace = QStringLiteral("Lab ");
        for (int i = 0; i < 4; ++i) {
            const auto c = list.newColor();
            c->setC(0, 1, 10.0 * i);
            c->setC(1, 1, 90.0 - i);
        }
        QString error;
        ASSERT_TRUE(list.saveToDisk(rgb, true, QStringLiteral("RGB "), true, QStringLiteral("Lab "), false, &error))
            << error.toStdString();
    }
    const QString prefix = QStringLiteral("Error: files must be in CMYK format for VPR functions. Problem file is ");
    struct Case
    {
        const char* what;
        QString curve, train, message;
    } cases[] = {
        {"training not CMYK", cmyk, rgb, prefix + QStringLiteral("training list: rgb.txt")},
        {"both not CMYK", rgb, rgb, prefix + QStringLiteral("list to curve: rgb.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        cVirtualPressRun job;
        RecordingProgress progress;
        cVprSettings settings;
        settings.run = runWithCurves({{0, 0}, {255, 255}});
        settings.targetToCurve = c.curve;
        settings.targetToTrain = c.train;
        settings.outputFile = path(QStringLiteral("out.txt"));
        // Starts true, so false must come from the finished signal.
        bool written = true;
        ASSERT_TRUE(runToEnd(job, settings, progress, &written));
        EXPECT_FALSE(written);
        EXPECT_EQ(messages.messageTexts(), QStringList{c.message});
        // Even a refused run closes the progress window once.
        EXPECT_EQ(progress.closes, 1);
        EXPECT_FALSE(QFile::exists(settings.outputFile));
    }

    // No run chosen: the error, then nothing more (no progress, no file).
    messages.clear();
    cVirtualPressRun job;
    RecordingProgress progress;
    cVprSettings settings;
    settings.targetToCurve = cmyk;
    settings.outputFile = path(QStringLiteral("out.txt"));
    // Without a run, start() refuses at once with the message and never touches the progress
    // recorder.
    EXPECT_FALSE(job.start(settings, &progress));
    EXPECT_EQ(messages.messageTexts(),
              QStringList{QStringLiteral("Error applying curves, input parameters not properly specified")});
    EXPECT_TRUE(progress.values.empty());
    EXPECT_FALSE(QFile::exists(settings.outputFile));

    // No target: silently nothing.
    messages.clear();
    settings.run = runWithCurves({{0, 0}, {255, 255}});
    settings.targetToCurve = path(QStringLiteral("missing.txt"));
    // A target file that does not exist also makes start() refuse, but without any message.
    EXPECT_FALSE(job.start(settings, &progress));
    EXPECT_TRUE(messages.messageTexts().isEmpty());
    EXPECT_TRUE(progress.values.empty());
}

TEST_F(VirtualPressRunTest, aSolverThatThrowsEndsWithItsMessageAndNoProgressWindow)
{
    // Three training patches cannot carry a trend of four device channels.
    const QString tiny = path(QStringLiteral("tiny.txt"));
    {
        // Three patches, each holding one device channel at 100 or none at all.
        auto list = cmykList({{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}});
        QString error;
        ASSERT_TRUE(list->saveToDisk(tiny, true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), false, &error));
    }
    const QString target = path(QStringLiteral("p2p.txt"));
    ASSERT_TRUE(TargetPrinter::write(*TargetPrinter::print(Target::P2P25), target));
    cVirtualPressRun job;
    RecordingProgress progress;
    cVprSettings settings;
    settings.run = runWithCurves({{0, 0}, {255, 255}});
    settings.targetToCurve = target;
    settings.targetToTrain = tiny;
    settings.outputFile = path(QStringLiteral("out.txt"));
    // Starts true so that false must be reported by the signal.
    bool written = true;
    ASSERT_TRUE(runToEnd(job, settings, progress, &written));
    EXPECT_FALSE(written);
    ASSERT_EQ(messages.messageTexts().size(), 1);
    // The solver's failure reaches the user as one message with a fixed opening followed by a
    // bracket.
    EXPECT_TRUE(messages.messageTexts().front().startsWith(QStringLiteral("Error: the virtual press run failed. [")))
        << messages.messageTexts().front().toStdString();
    EXPECT_EQ(progress.closes, 1);
    // open() is false because the window was closed once after it was shown.
    EXPECT_FALSE(progress.open());
    // After finished the job holds no thread running.
    EXPECT_FALSE(job.isRunning());
    EXPECT_FALSE(QFile::exists(settings.outputFile));
}

TEST_F(VirtualPressRunTest, labRunOnIT874KeepsTheGuiThreadFreeAndCancelsWithoutWriting)
{
    const QString target = path(QStringLiteral("it8.txt"));
    ASSERT_TRUE(TargetPrinter::write(*TargetPrinter::print(Target::IT874), target));
    cVprSettings settings;
    settings.run = runWithCurves({{0, 0}, {255, 204}});
    settings.targetToCurve = target;
    settings.outputFile = path(QStringLiteral("out.txt"));

    // The regression works on a thread of its own: once it has begun, it
    // runs to its end while the window's thread does nothing but wait. How
    // long the window's thread works at a stretch while the run goes on is
    // a figure of the machine: `scripts/bench` (bench_vpr) prints it.
    {
        cVirtualPressRun job;
        RecordingProgress progress;
        bool solveSeenRunning = false, solveEndedWithoutTheWindow = false;
        // Runs inside updateValue on the thread that reports progress; it acts once, on the first
        // value between 20 and 100 while the solver thread is running.
        progress.onValue = [&](int value) {
            if (solveSeenRunning || value <= 20 || value >= 100)
                return;
            // The solver thread is looked up as a child of the job.
            auto* solve = job.findChild<SolverThread*>();
            if (!solve || !solve->isRunning())
                return;
            solveSeenRunning = true;
            QDeadlineTimer deadline(TestWait::kHungMs);
            // Blocks the reporting thread until the solver ends or the hang bound passes; the
            // solver finishing meanwhile shows that it needs nothing from that thread.
            while (solve->isRunning() && !deadline.hasExpired())
                QThread::msleep(1);
            solveEndedWithoutTheWindow = !solve->isRunning();
        };
        bool written = false;
        ASSERT_TRUE(runToEnd(job, settings, progress, &written));
        EXPECT_TRUE(written) << messages.messageTexts().join(u'\n').toStdString();
        // The output holds the same number of patches as the training target's file.
        EXPECT_EQ(QVcolorList(settings.outputFile).colorCount0(), 1616);
        EXPECT_TRUE(solveSeenRunning);
        EXPECT_TRUE(solveEndedWithoutTheWindow);
    }

    // Cancelled while the regression works: nothing is written.
    settings.outputFile = path(QStringLiteral("cancelled.txt"));
    cVirtualPressRun job;
    RecordingProgress progress;
    bool ended = false, written = true;
    // Connected directly here rather than through runToEnd, as the cancel is driven from the
    // progress callback.
    QObject::connect(&job, &cVirtualPressRun::finished, [&](bool w) {
        ended = true;
        written = w;
    });
    progress.onValue = [&](int value) {
        // Cancels during the regression, once progress has passed 40.
        if (value > 40)
            job.cancel();
    };
    ASSERT_TRUE(job.start(settings, &progress));
    QElapsedTimer timer;
    timer.start();
    while (!ended && timer.elapsed() < TestWait::kHungMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(written);
    // Progress stops short of 100, so the cancel took effect before the end.
    EXPECT_LT(progress.values.back(), 100);
    EXPECT_EQ(progress.closes, 1);
    EXPECT_FALSE(QFile::exists(settings.outputFile));
}

TEST_F(VirtualPressRunTest, aFullDiskKeepsTheEarlierSamplesAndSaysWhy)
{
    const auto print = TargetPrinter::print(Target::P2P25);
    ASSERT_TRUE(print);
    const QString target = path(QStringLiteral("p2p.txt"));
    ASSERT_TRUE(TargetPrinter::write(*print, target));
    const QString out = path(QStringLiteral("out.txt"));
    {
        // An earlier output file with known bytes, to show that a failed write leaves it as it
        // was.
        QFile earlier(out);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("the samples of an earlier run");
    }
    cVirtualPressRun job;
    RecordingProgress progress;
    cVprSettings settings;
    settings.run = runWithCurves({{0, 0}, {255, 204}});
    settings.targetToCurve = target;
    settings.outputFile = out;
    settings.method = cVprSettings::Method::CMYK;
    // While `full` lives, writes fail as on a full disk, which the expected message reports.
    const ScopedFullDisk full(1000);
    bool written = true;
    ASSERT_TRUE(runToEnd(job, settings, progress, &written));
    EXPECT_FALSE(written);
    EXPECT_EQ(progress.closes, 1); // nothing written: closed at once, before the message
    EXPECT_EQ(messages.messageTexts(),
              QStringList{QStringLiteral("Error writing \"out.txt\": No space left on device")});
    QFile kept(out);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The earlier samples are intact, so the old file is not cut before the new one is fully
    // written.
    EXPECT_EQ(kept.readAll(), QByteArray("the samples of an earlier run"));
    // Hidden files are listed too: no temporary file is left behind beside the two real ones.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("out.txt"), QStringLiteral("p2p.txt")}));
}

// A run whose file never finishes reading (a share that stopped answering):
// stop() and the object's end each return within the bound, say nothing and
// write nothing; the worker, released at last, ends by itself and reaches
// nothing of the object (nor of one that has gone, under the sanitizers).
TEST_F(VirtualPressRunTest, aStopWaitsForAWorkerThatNeverAnswersWithinItsBound)
{
    const auto print = TargetPrinter::print(Target::P2P25);
    ASSERT_TRUE(print);
    const QString target = path(QStringLiteral("p2p.txt"));
    ASSERT_TRUE(TargetPrinter::write(*print, target));
    // The stop bound is shared by every job; it is shortened to 50 ms here and restored by the
    // guard even when an assertion leaves the test early.
    const int bound = cVirtualPressRun::stopWithinMs;
    cVirtualPressRun::stopWithinMs = 50;
    const auto restore = qScopeGuard([bound] { cVirtualPressRun::stopWithinMs = bound; });
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "the object goes" : "stop()");
        // The semaphore and flag are shared pointers captured by the hook, so they stay alive for
        // the worker after the job object is gone.
        auto gate = std::make_shared<QSemaphore>();
        auto reached = std::make_shared<std::atomic<bool>>(false);
        auto job = std::make_unique<cVirtualPressRun>();
        // The hook holds the worker before it reads the target until the gate is released or the
        // hang bound passes.
        job->beforeReading = [gate, reached] {
            reached->store(true);
            gate->tryAcquire(1, TestWait::kHungMs);
        };
        RecordingProgress progress;
        int finished = 0;
        bool written = true;
        QObject::connect(job.get(), &cVirtualPressRun::finished, [&](bool w) {
            ++finished;
            written = w;
        });
        cVprSettings settings;
        settings.run = runWithCurves({{0, 0}, {255, 204}});
        settings.targetToCurve = target;
        settings.outputFile = path(QStringLiteral("out%1.txt").arg(destroyed));
        settings.method = cVprSettings::Method::CMYK;
        ASSERT_TRUE(job->start(settings, &progress));
        QDeadlineTimer hung(TestWait::kHungMs);
        // Waits until the worker is truly inside the hook before stopping.
        while (!reached->load() && !hung.hasExpired())
            QThread::msleep(1);
        ASSERT_TRUE(reached->load());

        // Both ways of ending must behave alike: destroying the object, or calling stop() on it.
        if (destroyed)
            job.reset();
        else
            job->stop();
        // Returned while the worker is still held: it did not wait for it.
        EXPECT_EQ(cVirtualPressRun::workersRunning(), 1);
        // A progress of its owner's that the object's end leaves alone (it
        // may have gone before).
        const int closes = destroyed ? 0 : 1;
        // finished is sent exactly once, even when the object itself is destroyed.
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(written);
        EXPECT_EQ(progress.closes, closes);
        EXPECT_TRUE(!job || !job->isRunning());

        // The share answers: the worker reads on and ends by itself.
        gate->release();
        QDeadlineTimer ends(TestWait::kHungMs);
        // Once released, the worker reads on; the loop waits until the count drops back to zero.
        while (cVirtualPressRun::workersRunning() > 0 && !ends.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(cVirtualPressRun::workersRunning(), 0);
        // Several rounds of events and deferred deletions, so anything the ending worker posted
        // has run before the checks below.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The worker's own end sends no second finished and closes nothing more.
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(progress.closes, closes);
        EXPECT_FALSE(QFile::exists(settings.outputFile));

        // Stopped, the object runs again as before.
        if (job) {
            // Without the hook the same object must run to a written file, so stop() left it
            // reusable.
            job->beforeReading = nullptr;
            bool again = false;
            ASSERT_TRUE(runToEnd(*job, settings, progress, &again));
            EXPECT_TRUE(again);
            EXPECT_TRUE(QFile::exists(settings.outputFile));
        }
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
}
