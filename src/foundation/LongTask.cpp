// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/LongTask.h"

#include "foundation/Log.h"
#include "foundation/LongTaskProgressView.h"
#include "foundation/TaskClock.h"
#include "foundation/UserMessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMetaMethod>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// The match is exact apart from case. It is how runOnThread tells an abort from a failure, going
// by what().
bool isAbort(const char* message)
{
    return QString::fromUtf8(message).compare(u"Abort", Qt::CaseInsensitive) == 0;
}

// The estimate stored before a run's first estimate: far above any real one.
constexpr double kNoEstimate = 99990000000000.0;

} // namespace

LongTask::LongTask(QObject* parent) : QObject(parent) {}

// Blocks until the worker ends, so the thread never outlives the object it runs on.
LongTask::~LongTask()
{
    cancelAndWait();
}

void LongTask::cancelAndWait()
{
    cancelAndWait(QDeadlineTimer(QDeadlineTimer::Forever));
}

// True when there is no thread; otherwise whether the thread ended before the deadline. The flag
// only takes effect when the work next calls CheckCancel, so work that never calls it is waited
// for in full.
bool LongTask::cancelAndWait(QDeadlineTimer deadline)
{
    if (!m_thread)
        return true;
    // The owner is going away: nobody pressed Cancel, and the abort handler
    // must neither reach into the half-destroyed owner nor tell the user
    // through a message box that the blocked GUI thread could never show.
    m_abandoned = true;
    m_userCancelled = true;
    return m_thread->wait(deadline);
}

// Refuses a second run, or a call from another thread. The dialog is created at once but shown
// only after the delay, with a negative delay counting as 0.
bool LongTask::Run()
{
    if (m_running || QThread::currentThread() != thread())
        return false;
    m_running = true;
    m_abandoned = false;
    m_userCancelled = false;
    m_finished = false;
    m_workDone = false;
    {
        QMutexLocker lock(&m_mutex);
        m_error.clear();
        m_hasError = false;
        m_lastEstimate = kNoEstimate;
        m_estimating = true;
    }
    m_view = NewProgressDialog();
    m_delay = std::make_unique<QObject>();
    TaskClock::current().singleShot(std::max(0, m_delayMilliseconds), m_delay.get(),
                                    [this] { showDialog(); });
    m_thread.reset(QThread::create([this] { runOnThread(); }));
    // finished is emitted on the worker thread; queuing it makes cleanUp run on this object's
    // thread.
    connect(m_thread.get(), &QThread::finished, this, &LongTask::cleanUp, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

// Runs DoLongTask. An abort calls UserAbort unless the owner has been abandoned, and an exception
// from the abort handler counts as a failure. Any other exception becomes the error text, and the
// outcome is stored under the mutex for cleanUp.
void LongTask::runOnThread()
{
    {
        QMutexLocker lock(&m_mutex);
        m_startTime = now();
    }
    QString error;
    bool failed = false;
    auto fail = [&](const QString& message) {
        error = message;
        failed = true;
    };
    auto abort = [&] {
        try {
            UserAbort();
        } catch (const std::exception& e) {
            fail(QString::fromUtf8(e.what()));
        } catch (...) {
            fail(QStringLiteral("The task ended with an unknown error."));
        }
    };
    try {
        DoLongTask();
    } catch (const std::exception& e) {
        if (isAbort(e.what())) {
            if (!m_abandoned)
                abort();
        }
        else
            fail(QString::fromUtf8(e.what()));
    } catch (...) {
        fail(QStringLiteral("The task ended with an unknown error."));
    }
    // Set before the outcome is stored; showDialog reads it so that a delay ending late brings up
    // no dialog.
    m_workDone = true;
    QMutexLocker lock(&m_mutex);
    m_error = error;
    m_hasError = failed;
}

// The thread has already finished, so the wait returns at once. A failure goes to the failed
// signal when something listens to it, and otherwise to a Stop message. finished is emitted on
// every run.
void LongTask::cleanUp()
{
    m_delay.reset();
    m_view.reset();
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    m_running = false;
    QString error;
    bool failedRun = false;
    {
        QMutexLocker lock(&m_mutex);
        error = m_error;
        failedRun = m_hasError;
    }
    m_finished = true;
    if (failedRun) {
        App::debugLog(QStringLiteral("long task failed: ") + error);
        if (isSignalConnected(QMetaMethod::fromSignal(&LongTask::failed)))
            emit failed(error);
        else
            UserMessages::show(error, UserMessages::Kind::Stop);
    }
    emit finished();
}

void LongTask::showDialog()
{
    // The timer and the clean-up both run on this thread, so a dialog that
    // has been closed is never shown; work that has already returned does
    // not bring it up either.
    if (m_view && !m_workDone)
        m_view->showProgress(m_window);
}

void LongTask::setUserCancelled(bool cancelled)
{
    m_userCancelled = cancelled;
}

// On the owner thread the call runs at once. From the worker it is queued, and m_view is checked
// only when it runs, so calls that arrive after cleanUp are dropped.
void LongTask::toView(std::function<void(LongTaskProgressView&)> call)
{
    auto apply = [this, call = std::move(call)] {
        if (m_view)
            call(*m_view);
    };
    if (QThread::currentThread() == thread())
        apply();
    else
        QMetaObject::invokeMethod(this, std::move(apply), Qt::QueuedConnection);
}

// The work must call this regularly for Cancel and cancelAndWait to take effect.
void LongTask::CheckCancel()
{
    if (!m_userCancelled)
        return;
    toView([](LongTaskProgressView& view) { view.hideProgress(); });
    throw LongTaskAbort();
}

QString LongTask::TaskDescription() const
{
    QMutexLocker lock(&m_mutex);
    return m_description;
}

void LongTask::setTaskDescription(const QString& text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_description = text;
    }
    toView([text](LongTaskProgressView& view) { view.setDescription(text); });
}

QString LongTask::TaskInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_info;
}

void LongTask::setTaskInfo(const QString& text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_info = text;
    }
    toView([text](LongTaskProgressView& view) { view.setInfo(text); });
}

void LongTask::setTaskMaximum(int maximum)
{
    m_taskMaximum = maximum;
    toView([maximum](LongTaskProgressView& view) { view.setMaximum(maximum); });
}

// Clamps to [0, maximum]: with maximum 100, 130 gives 100 and -5 gives 0.
void LongTask::setTaskProgress(int progress)
{
    const int maximum = m_taskMaximum;
    int value = progress;
    if (value > maximum)
        value = maximum;
    else if (value < 0)
        value = 0;
    m_taskProgress = value;
    toView([value](LongTaskProgressView& view) { view.setValue(value); });
}

// Extrapolates linearly: 20 s elapsed at 25 of 100 gives a total of 80 s, so 60 s remain. It keeps
// answering "Estimating..." until, past 10% progress, the whole-second estimate falls below the
// previous one. Under half a second left gives "Negligible" even while still estimating.
QString LongTask::EstimatedTimeLeft()
{
    const double maximum = m_taskMaximum;
    const double progress = m_taskProgress;
    QMutexLocker lock(&m_mutex);
    const double elapsed = now() - m_startTime;
    const double total = elapsed * maximum / progress;
    const double remaining = total - elapsed;
    // Without progress the remaining time is infinite (or undefined): the
    // estimate is still to come.
    if (!std::isfinite(remaining))
        return QStringLiteral("Estimating...");
    // Whole seconds, so small changes within a second do not count as a new estimate.
    const double whole = std::floor(remaining / 1000000.0);
    if (m_estimating && whole != m_lastEstimate) {
        if (whole < m_lastEstimate && maximum * 0.1 < progress)
            m_estimating = false;
        m_lastEstimate = whole;
    }
    if (remaining < 500000.0)
        return QStringLiteral("Negligible");
    if (m_estimating)
        return QStringLiteral("Estimating...");
    return MicrosecondsToString(remaining);
}

// Waits on TaskClock time, yielding and sleeping 200 µs per pass, rather than blocking for the
// whole span.
void LongTask::Yield(double milliseconds)
{
    const double end = now() + milliseconds * 1000.0;
    while (now() < end) {
        QThread::yieldCurrentThread();
        QThread::usleep(200);
    }
}

QString LongTask::MicrosecondsToString(double microseconds)
{
    // Whole seconds only; negative spans count as none, and spans beyond
    // what a calendar date can hold are capped (some 30 million years).
    double seconds = std::floor(microseconds / 1000000.0);
    if (!(seconds > 0))
        seconds = 0;
    seconds = std::min(seconds, 1e15);
    // Adding the seconds to a fixed date lets QDateTime split them into calendar parts: 90061 s
    // gives 1904-01-02 01:01:01, which reads "1 day 1 hour 1 minute 1 second " with a trailing
    // space.
    const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime moment = epoch.addSecs(static_cast<qint64>(seconds));
    const QDate date = moment.date();
    const QTime time = moment.time();
    const long long parts[6] = {static_cast<long long>(date.year()) - 1904,
                                date.month() - 1,
                                date.day() - 1,
                                time.hour(),
                                time.minute(),
                                time.second()};
    static const char* const singular[6] = {"year", "month", "day", "hour", "minute", "second"};
    QString text;
    for (int i = 0; i < 6; ++i) {
        if (parts[i] == 1)
            text += QStringLiteral("1 %1 ").arg(QLatin1String(singular[i]));
        else if (parts[i] > 1)
            text += QStringLiteral("%1 %2s ").arg(parts[i]).arg(QLatin1String(singular[i]));
    }
    // Under one second every part is zero, which gives "Negligible".
    return text.isEmpty() ? QStringLiteral("Negligible") : text;
}

double LongTask::now() const
{
    return TaskClock::current().microseconds();
}

// With no work set the run ends at once, without error.
void LongTask::DoLongTask()
{
    if (m_work)
        m_work(*this);
}

void LongTask::UserAbort()
{
    if (m_abortHandler)
        m_abortHandler(*this);
}

std::unique_ptr<LongTaskProgressView> LongTask::NewProgressDialog()
{
    return LongTaskProgressView::create(*this);
}
