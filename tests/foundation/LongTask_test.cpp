// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/LongTask.h"
#include "foundation/LongTaskProgressView.h"
#include "support/RecordingUserMessages.h"
#include "support/SteppedTaskClock.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

// What the fake dialogs saw, kept beyond the life of each dialog.
struct ViewLog
{
    QMutex mutex;
    QStringList calls;
    int created = 0;
    int destroyed = 0;
    std::atomic<int> shown{0};
    // The task clock's time when the dialog showed, in milliseconds.
    double shownAtMs = -1;
    QObject* shownWithin = nullptr;
    std::atomic<bool> offGuiThread{false};
    const TaskClock* clock = nullptr;

    void add(const QString& call)
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offGuiThread = true;
        QMutexLocker lock(&mutex);
        calls.append(call);
    }
    QStringList all()
    {
        QMutexLocker lock(&mutex);
        return calls;
    }
    // Work that waits for the dialog, but never for ever: a dialog that never
    // comes fails the test through its count, not through a hung run.
    void waitUntilShown() const
    {
        const QDeadlineTimer deadline(TestWait::kHungMs);
        while (shown == 0 && !deadline.hasExpired())
            QThread::msleep(1);
    }
};

class FakeView final : public LongTaskProgressView
{
public:
    explicit FakeView(ViewLog& log) : m_log(log) { ++m_log.created; }
    ~FakeView() override
    {
        m_log.add(QStringLiteral("close"));
        ++m_log.destroyed;
    }
    void showProgress(QObject* window) override
    {
        m_log.shownWithin = window;
        m_log.shownAtMs = m_log.clock->microseconds() / 1000.0;
        m_log.add(QStringLiteral("show"));
        ++m_log.shown;
    }
    void hideProgress() override { m_log.add(QStringLiteral("hide")); }
    void setDescription(const QString& text) override { m_log.add(QStringLiteral("description ") + text); }
    void setInfo(const QString& text) override { m_log.add(QStringLiteral("info ") + text); }
    void setMaximum(int maximum) override { m_log.add(QStringLiteral("maximum %1").arg(maximum)); }
    void setValue(int value) override { m_log.add(QStringLiteral("value %1").arg(value)); }

private:
    ViewLog& m_log;
};

// The tasks' delays run on a clock that moves only when a test moves it, so
// that no test depends on how fast the machine is.
class LongTaskTest : public ::testing::Test
{
protected:
    SteppedTaskClock clock;
    ScopedTaskClock clockScope{clock};
    ViewLog log;
    ScopedLongTaskProgressFactory factory{[this](LongTask&) -> std::unique_ptr<LongTaskProgressView> {
        log.clock = &clock;
        return std::make_unique<FakeView>(log);
    }};
    RecordingUserMessages messages;
    ScopedUserMessages messageScope{messages};

    void start(LongTask& task) { ASSERT_TRUE(task.Run()); }
    // A zero delay falls due at the next pass: the dialog shows at once.
    bool showsTheDialog()
    {
        clock.advance(0);
        return log.shown > 0;
    }
    // Runs the GUI thread's events until `done`, for 10 s at most.
    template <typename Done>
    static bool settles(Done done)
    {
        const QDeadlineTimer deadline(TestWait::kHungMs);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    void finish(LongTask& task)
    {
        ASSERT_TRUE(settles([&task] { return !task.isRunning(); })) << "the task did not end";
        EXPECT_TRUE(task.Finished());
        EXPECT_FALSE(log.offGuiThread) << "the dialog was touched from the task's thread";
    }
};

// Work that runs until cancelled, checking as the upload does.
void untilCancelled(LongTask& task)
{
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < TestWait::kHungMs) {
        task.CheckCancel();
        QThread::msleep(1);
    }
}

} // namespace

TEST(LongTaskText, durationTextCountsFromMidnightOfTheFirstDayOf1904)
{
    struct Case
    {
        double microseconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "Negligible"},
        {999999, "Negligible"},
        {-5e6, "Negligible"},
        {1000000, "1 second "},
        {1999999, "1 second "},
        {61000000, "1 minute 1 second "},
        {125000000, "2 minutes 5 seconds "},
        {3600000000.0, "1 hour "},
        {90061000000.0, "1 day 1 hour 1 minute 1 second "},
        {3456000000000.0, "1 month 9 days "},     // 40 days: 10 February 1904
        {5011200000000.0, "1 month 27 days "},    // 58 days: 28 February 1904
        {5097600000000.0, "1 month 28 days "},    // 59 days: 29 February, 1904 being a leap year
        {5184000000000.0, "2 months "},           // 60 days: 1 March 1904
        {31536000000000.0, "11 months 30 days "}, // 365 days: 31 December 1904
        {31622400000000.0, "1 year "},            // 366 days
        {63158400000000.0, "2 years "},           // 731 days
    };
    for (const Case& c : cases)
        EXPECT_EQ(LongTask::MicrosecondsToString(c.microseconds), QString::fromUtf8(c.text))
            << c.microseconds;
}

TEST_F(LongTaskTest, shortWorkShowsNoDialog)
{
    LongTask task;
    task.setDelayMilliseconds(500);
    std::atomic<bool> ran{false};
    std::atomic<bool> go{false};
    task.setWork([&](LongTask&) {
        const QDeadlineTimer deadline(TestWait::kHungMs);
        while (!go && !deadline.hasExpired())
            QThread::msleep(1);
        ran = true;
    });
    QSignalSpy finished(&task, &LongTask::finished);
    start(task);
    EXPECT_FALSE(task.Run()) << "one run at a time";
    clock.advance(499);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.shown, 0) << "the dialog came before its delay";
    go = true;
    finish(task);
    // The delay that falls due after the work has ended shows nothing.
    clock.advance(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(log.created, 1);
    EXPECT_EQ(log.shown, 0);
    EXPECT_EQ(log.destroyed, 1) << "the dialog is closed at the end";
    EXPECT_EQ(clock.pending(), 0) << "the run's delay went with it";
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(LongTaskTest, longWorkShowsTheDialogAfterTheDelayWithinItsWindow)
{
    LongTask task;
    QObject window;
    task.setMyWindow(&window);
    task.setDelayMilliseconds(300);
    std::atomic<bool> waiting{false};
    task.setWork([&](LongTask& t) {
        t.setTaskDescription(QStringLiteral("Uploading a.txt..."));
        t.setTaskMaximum(10);
        t.setTaskProgress(15);
        EXPECT_EQ(t.TaskProgress(), 10);
        t.setTaskProgress(-5);
        EXPECT_EQ(t.TaskProgress(), 0);
        t.setTaskInfo(QStringLiteral("3 of 10 bytes"));
        waiting = true;
        log.waitUntilShown();
    });
    start(task);
    // The dialog has taken what the work set before it shows.
    ASSERT_TRUE(settles([&] { return waiting && log.all().size() == 5; }));
    clock.advance(299);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.shown, 0) << "the dialog came before its delay";
    clock.advance(1);
    EXPECT_EQ(log.shown, 1);
    finish(task);
    EXPECT_EQ(log.shown, 1);
    EXPECT_EQ(log.shownAtMs, 300.0);
    EXPECT_EQ(log.shownWithin, &window);
    EXPECT_EQ(log.all(), (QStringList{QStringLiteral("description Uploading a.txt..."),
                                      QStringLiteral("maximum 10"), QStringLiteral("value 10"),
                                      QStringLiteral("value 0"), QStringLiteral("info 3 of 10 bytes"),
                                      QStringLiteral("show"), QStringLiteral("close")}));
    EXPECT_EQ(task.TaskDescription(), QStringLiteral("Uploading a.txt..."));
    EXPECT_EQ(task.TaskInfo(), QStringLiteral("3 of 10 bytes"));
}

TEST_F(LongTaskTest, zeroDelayShowsTheDialogAtTheFirstPass)
{
    LongTask task;
    task.setWork([&](LongTask&) {
        log.waitUntilShown();
    });
    start(task);
    EXPECT_TRUE(showsTheDialog());
    finish(task);
    EXPECT_EQ(log.shown, 1);
    EXPECT_EQ(log.shownAtMs, 0.0);
    EXPECT_EQ(task.myWindow(), nullptr);
    EXPECT_EQ(log.shownWithin, nullptr) << "without a window the dialog stands on its own";
}

TEST_F(LongTaskTest, cancelEndsTheWorkWithExactlyOneAbort)
{
    LongTask task;
    std::atomic<int> aborts{0};
    task.setWork(untilCancelled);
    task.setUserAbortHandler([&](LongTask&) { ++aborts; });
    QSignalSpy failed(&task, &LongTask::failed);
    start(task);
    ASSERT_TRUE(showsTheDialog());
    task.setUserCancelled(true); // the dialog's Cancel button
    EXPECT_TRUE(task.UserCancelled());
    finish(task);
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(task.UserCancelled()) << "kept after the run";
    EXPECT_EQ(log.all(),
              (QStringList{QStringLiteral("show"), QStringLiteral("hide"), QStringLiteral("close")}));
    EXPECT_TRUE(messages.messages().isEmpty());
}

// The owner (a window holding the task) goes away during the upload: the
// work stops, and its abort handler, which would tell the user through a
// message box the GUI thread cannot show while it waits, is not called.
TEST_F(LongTaskTest, destroyingARunningTaskStopsItWithoutAbortHandler)
{
    std::atomic<int> aborts{0};
    std::atomic<bool> workEnded{false};
    {
        LongTask task;
        task.setWork([&](LongTask& t) {
            untilCancelled(t);
            workEnded = true;
        });
        task.setUserAbortHandler([&](LongTask&) { ++aborts; });
        start(task);
        ASSERT_TRUE(showsTheDialog());
    }
    EXPECT_FALSE(workEnded) << "CheckCancel ended the work";
    EXPECT_EQ(aborts, 0);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_TRUE(messages.messages().isEmpty());

    // A subclass's destructor stops its work the same way; should the task
    // live on, its next run is a normal one, where Cancel calls the handler.
    LongTask task;
    task.setWork(untilCancelled);
    task.setUserAbortHandler([&](LongTask&) { ++aborts; });
    start(task);
    task.cancelAndWait();
    finish(task);
    EXPECT_EQ(aborts, 0);
    start(task);
    task.setUserCancelled(true);
    finish(task);
    EXPECT_EQ(aborts, 1);
}

TEST_F(LongTaskTest, exceptionsOtherThanAbortReachTheOwner)
{
    struct Case
    {
        const char* message;
        bool cancellation;
    };
    const Case cases[] = {
        {"Abort", true}, {"abort", true}, {"ABORT", true}, {"Abort now", false}, {"Disk full", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        LongTask task;
        int aborts = 0;
        task.setWork([&](LongTask&) { throw std::runtime_error(c.message); });
        task.setUserAbortHandler([&](LongTask&) { ++aborts; });
        QSignalSpy failed(&task, &LongTask::failed);
        start(task);
        finish(task);
        EXPECT_EQ(aborts, c.cancellation ? 1 : 0);
        ASSERT_EQ(failed.count(), c.cancellation ? 0 : 1);
        if (!c.cancellation) {
            EXPECT_EQ(failed.first().first().toString(), QString::fromUtf8(c.message));
        }
    }
    // An exception of the abort handler is an error too, and so is one that
    // is not a std::exception.
    LongTask task;
    task.setWork([](LongTask&) { throw LongTaskAbort(); });
    task.setUserAbortHandler([](LongTask&) { throw std::logic_error("handler broke"); });
    QSignalSpy failed(&task, &LongTask::failed);
    start(task);
    finish(task);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("handler broke"));

    task.setWork([](LongTask&) { throw 42; });
    start(task);
    finish(task);
    ASSERT_EQ(failed.count(), 2);
    EXPECT_FALSE(failed.last().first().toString().isEmpty());
}

TEST_F(LongTaskTest, anErrorWithoutListenerIsShownToTheUser)
{
    LongTask task;
    task.setWork([](LongTask&) { throw std::runtime_error("The upload failed."); });
    start(task);
    finish(task);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messageTexts().first(), QStringLiteral("The upload failed."));
    EXPECT_EQ(messages.messages().first().kind, UserMessages::Kind::Stop);
}

// The first run's delay falls due during the second run, whose own delay
// has not passed: nothing shows until it has.
TEST_F(LongTaskTest, aSecondRunGetsANewDialogAndKeepsTheStoredValues)
{
    LongTask task;
    task.setDelayMilliseconds(1000);
    task.setWork([](LongTask& t) {
        t.setTaskMaximum(50);
        t.setTaskProgress(20);
    });
    start(task);
    finish(task);
    clock.advance(500);
    task.setWork([&](LongTask&) { log.waitUntilShown(); });
    start(task);
    clock.advance(500);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.shown, 0) << "the first run's delay showed the second run's dialog";
    clock.advance(500);
    EXPECT_EQ(log.shown, 1);
    finish(task);
    EXPECT_EQ(log.shownAtMs, 1500.0);
    EXPECT_EQ(log.created, 2);
    EXPECT_EQ(log.destroyed, 2);
    EXPECT_EQ(task.TaskMaximum(), 50);
    EXPECT_EQ(task.TaskProgress(), 20);
    EXPECT_FALSE(task.UserCancelled());
}

TEST_F(LongTaskTest, timeLeftSettlesOncePastTenPercentAndFalling)
{
    LongTask task;
    // The work moves the clock; no dialog falls due meanwhile.
    task.setDelayMilliseconds(3600000);
    QStringList texts;
    task.setWork([&](LongTask& t) {
        t.setTaskMaximum(100);
        t.setTaskProgress(0);
        texts << t.EstimatedTimeLeft(); // no progress yet
        t.setTaskProgress(5);
        clock.advance(1000); // 1 s for 5 %: 19 s to go, but only 5 %
        texts << t.EstimatedTimeLeft();
        t.setTaskProgress(8);
        clock.advance(200); // at 1.2 s: 13.8 s to go: falling, but 8 % is not past 10 %
        texts << t.EstimatedTimeLeft();
        t.setTaskProgress(20);
        clock.advance(2800); // at 4 s: 16 s to go: past 10 %, but up from 13
        texts << t.EstimatedTimeLeft();
        t.setTaskProgress(25);
        clock.advance(0); // still 4 s: 12 s to go: past 10 % and falling from 16
        texts << t.EstimatedTimeLeft();
        t.setTaskProgress(50);
        clock.advance(3500); // at 7.5 s: 7.5 s to go, settled
        texts << t.EstimatedTimeLeft();
        t.setTaskProgress(100);
        texts << t.EstimatedTimeLeft(); // done
    });
    start(task);
    finish(task);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Estimating..."), QStringLiteral("Estimating..."),
                                  QStringLiteral("Estimating..."), QStringLiteral("Estimating..."),
                                  QStringLiteral("12 seconds "), QStringLiteral("7 seconds "),
                                  QStringLiteral("Negligible")}));
}
