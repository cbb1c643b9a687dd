// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
class RegressionSolver;

// Runs one solve of a loaded RegressionSolver on a worker thread, so that
// the windows stay alive while the regression works.
//
// Threads: the object lives on the thread that creates it (the GUI thread)
// and everything it reports arrives there through queued calls, in order:
// progressMaximum / progressValue while the solver works, then, after a
// successful solve, the callback is called and `completed` is emitted (the
// progress window closes on it). An exception of the solve or of the
// callback is caught and reported by `failed` with its message; a cancelled
// solve by `cancelled`. Nothing ever leaves the worker thread unhandled.
//
// Run takes the solver and the weights as the fields hold them then; later
// changes of the fields do not reach the running solve. The solver object and
// the lists it was loaded with must not be touched by anyone else between Run
// and the report. Destroying a running thread cancels the solve and waits for
// the worker; from the callback or a slot of its own signals, destroy it with
// deleteLater, since `completed` is still emitted after the callback returns.
class SolverThread : public QObject
{
    Q_OBJECT
public:
    explicit SolverThread(std::shared_ptr<RegressionSolver> solver, QObject* parent = nullptr);
    ~SolverThread() override;

    std::shared_ptr<RegressionSolver> solver;
    double lambdaIn = 1.0;
    double lambdaOut = 10.0;
    // Called once, on the object's thread, after a successful solve and
    // before `completed`; cleared before it is called.
    std::function<void()> callback;

    // Starts the solve and returns at once. False (nothing started) without
    // a solver or when the thread has been started before.
    bool Run();
    // Asks the solve to stop at its next test point.
    void cancel() { m_cancel.store(true); }
    bool isRunning() const;
    // Waits for the worker thread to end (without processing events).
    bool wait(int milliseconds);

signals:
    void progressMaximum(int maximum);
    void progressValue(int value);
    void completed();
    void failed(const QString& message);
    void cancelled();

private:
    void work(RegressionSolver& running, double in, double out);
    void finish();

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
};
