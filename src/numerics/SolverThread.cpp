// SPDX-License-Identifier: GPL-3.0-or-later
#include "numerics/SolverThread.h"

#include "numerics/RegressionSolver.h"

#include <QMetaObject>
#include <QThread>

#include <exception>

namespace {

// Hands the solver's reports to the thread that owns the SolverThread.
class QueuedProgress final : public RegressionProgress
{
public:
    // Only a reference to the cancel flag is kept, so the flag must outlive the reporter.
    QueuedProgress(SolverThread* owner, const std::atomic<bool>& cancel) : m_owner(owner), m_cancel(cancel) {}

    void setMaximum(int maximum) override
    {
        // Queued through the owner, so the signal is emitted on the owner's thread and not on the
        // solving thread.
        QMetaObject::invokeMethod(
            m_owner, [owner = m_owner, maximum] { emit owner->progressMaximum(maximum); },
            Qt::QueuedConnection);
    }
    void setValue(double value) override
    {
        // Truncates toward zero: a report of 59.9 is sent as 59.
        const int v = static_cast<int>(value);
        QMetaObject::invokeMethod(
            m_owner, [owner = m_owner, v] { emit owner->progressValue(v); }, Qt::QueuedConnection);
    }
    // The solver reads this once per test point, so a cancel takes effect at the next point.
    bool cancelRequested() const override { return m_cancel.load(); }

private:
    SolverThread* m_owner;
    const std::atomic<bool>& m_cancel;
};

} // namespace

SolverThread::SolverThread(std::shared_ptr<RegressionSolver> solverToRun, QObject* parent)
    : QObject(parent), solver(std::move(solverToRun))
{
}

SolverThread::~SolverThread()
{
    // Cancels and then waits, because the worker uses this object until work() returns.
    if (m_thread) {
        cancel();
        m_thread->wait();
    }
}

bool SolverThread::Run()
{
    // m_thread is set only here and never cleared, so each SolverThread runs one solve; later
    // calls return false.
    if (!solver || m_thread)
        return false;
    // The worker gets its own reference and copies of the weights: the owner
    // may touch these public fields again while the solve runs.
    m_thread.reset(QThread::create(
        [this, running = solver, in = lambdaIn, out = lambdaOut] { work(*running, in, out); }));
    m_thread->start();
    return true;
}

bool SolverThread::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool SolverThread::wait(int milliseconds)
{
    return !m_thread || m_thread->wait(QDeadlineTimer(milliseconds));
}

void SolverThread::work(RegressionSolver& running, double in, double out)
{
    QueuedProgress reporter(this, m_cancel);
    // The previous reporter is put back afterwards, so the solver keeps no pointer to this stack
    // object once work() returns.
    RegressionProgress* const previous = running.progress;
    running.progress = &reporter;
    QString error;
    bool aborted = false;
    try {
        running.SolveTestSet(in, out);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        // Counts as a cancel only if one was requested and the message is the solver's abort text.
        // Any other failure during a cancel is reported through failed.
        aborted = m_cancel.load() && error.endsWith(QStringLiteral("] Abort"));
        // An empty message would otherwise read as success in the branch below.
        if (error.isEmpty())
            error = QStringLiteral("The regression failed.");
    } catch (...) {
        error = QStringLiteral("The regression failed with an unknown error.");
    }
    running.progress = previous;

    if (aborted)
        QMetaObject::invokeMethod(
            this, [this] { emit cancelled(); }, Qt::QueuedConnection);
    else if (!error.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, error] { emit failed(error); }, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(
            this, [this] { finish(); }, Qt::QueuedConnection);
}

void SolverThread::finish()
{
    if (callback) {
        // The callback is moved out and cleared before it is called, so it runs at most once, even
        // if it throws.
        const std::function<void()> call = std::move(callback);
        callback = nullptr;
        try {
            call();
        } catch (const std::exception& e) {
            emit failed(QString::fromUtf8(e.what()));
            return;
        } catch (...) {
            emit failed(QStringLiteral("The completion of the regression failed with an unknown error."));
            return;
        }
    }
    // completed is emitted only after the callback has returned normally; a throwing callback
    // leads to failed instead.
    emit completed();
}
