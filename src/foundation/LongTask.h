// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

class LongTaskProgressView;
class QThread;

// The exception by which CheckCancel ends the work after the user pressed
// Cancel. Any exception whose message is "Abort" (in any letter case) counts
// as a cancellation, whatever its class.
class LongTaskAbort : public std::runtime_error
{
public:
    LongTaskAbort() : std::runtime_error("Abort") {}
};

// Runs long work on a thread of its own while the GUI stays
// responsive, with a progress dialog that appears only when the work lasts
// longer than DelayMilliseconds.
//
// The owner supplies the work by overriding DoLongTask (or with setWork),
// reports progress through the Task... setters, and calls CheckCancel where
// the work may stop. After Cancel, CheckCancel throws LongTaskAbort; the task
// then calls UserAbort (or the handler of setUserAbortHandler) so the owner
// can tell the user, and nothing else happens. Any other exception that
// leaves the work (or UserAbort) reaches the owner through the signal
// `failed` (or, when nothing is connected, as a Stop message of
// UserMessages); it never ends the program.
//
// Threads: the task object lives on the GUI thread, which calls Run and owns
// the dialog. DoLongTask, UserAbort and CheckCancel run on the task's own
// thread. The setters and UserCancelled may be used from any thread: values
// are stored at once, and the dialog follows through queued calls on the GUI
// thread, so the work never touches a widget. The dialog is shown by a
// single-shot timer of the task clock (TaskClock: the event loop's timers, or
// a test's clock) on the GUI thread and closed by the clean-up of the run,
// also on the GUI thread, so it is never shown after the work has ended.
// The time-left estimate reads the same clock.
//
// Clean-up order of a run: the timer stops, the dialog closes, Finished
// becomes true, `failed` is emitted when the work failed, then `finished`.
// Destroying a running task cancels it and waits for its thread; work that
// never calls CheckCancel then keeps the destructor waiting. The work must
// not wait for the GUI thread meanwhile (a message from the work would), and
// UserAbort is not called for that cancellation.
class LongTask : public QObject
{
    Q_OBJECT
public:
    explicit LongTask(QObject* parent = nullptr);
    ~LongTask() override;

    // --- owner, on the GUI thread ---
    int DelayMilliseconds() const { return m_delayMilliseconds; }
    void setDelayMilliseconds(int milliseconds) { m_delayMilliseconds = milliseconds; }
    // The window the dialog opens within (a QWidget); null: on its own.
    QObject* myWindow() const { return m_window; }
    void setMyWindow(QObject* window) { m_window = window; }
    // The work and the cancellation handler for owners that do not subclass.
    void setWork(std::function<void(LongTask&)> work) { m_work = std::move(work); }
    void setUserAbortHandler(std::function<void(LongTask&)> handler) { m_abortHandler = std::move(handler); }

    // Starts a run. False (nothing started) while a run is under way or when
    // called from another thread than the task's.
    bool Run();
    bool isRunning() const { return m_running; }
    // False from the start of a run until its clean-up is done.
    bool Finished() const { return m_finished.load(); }
    // Asks the work to stop and waits for its thread, without processing
    // events; the work's CheckCancel then ends it without UserAbort. A
    // subclass that overrides DoLongTask calls it in its own destructor, so
    // that its work never runs on a half-destroyed object.
    void cancelAndWait();
    // The same within `deadline`; false when the work still runs then (a
    // file system that stopped answering). The task must then stay until its
    // thread has ended: it emits `finished` once it has.
    bool cancelAndWait(QDeadlineTimer deadline);

    // --- any thread ---
    bool UserCancelled() const { return m_userCancelled.load(); }
    void setUserCancelled(bool cancelled);

    // --- the work, on the task's thread ---
    // Returns while UserCancelled is false; otherwise hides the dialog and
    // throws LongTaskAbort.
    void CheckCancel();
    QString TaskDescription() const;
    void setTaskDescription(const QString& text);
    QString TaskInfo() const;
    void setTaskInfo(const QString& text);
    int TaskMaximum() const { return m_taskMaximum.load(); }
    void setTaskMaximum(int maximum);
    int TaskProgress() const { return m_taskProgress.load(); }
    // Stores the value kept within 0 and TaskMaximum (the maximum is tested first).
    void setTaskProgress(int progress);
    // "Negligible" when less than half a second remains; "Estimating..."
    // until, in one call, the progress is past 10 % of the maximum and the
    // whole-second estimate has dropped; then the remaining time as text.
    QString EstimatedTimeLeft();
    // Waits on the calling thread for the given time while other threads run.
    void Yield(double milliseconds);

    // A duration as text: "1 year 2 months 3 days 4 hours 5 minutes 6 seconds "
    // with zero parts left out (and a trailing blank), counted as a moment
    // after midnight of 1 January 1904; "Negligible" under one second.
    static QString MicrosecondsToString(double microseconds);

signals:
    // The work ended with an error other than a cancellation.
    void failed(const QString& message);
    // A run has been cleaned up (after any `failed`).
    void finished();

protected:
    // The work. The default runs the function given to setWork.
    virtual void DoLongTask();
    // The work was ended by Cancel. The default runs the abort handler.
    virtual void UserAbort();
    // Called once per run on the GUI thread; the default asks the installed
    // factory (LongTaskProgressView::create) and may give none.
    virtual std::unique_ptr<LongTaskProgressView> NewProgressDialog();

private:
    void runOnThread();
    void cleanUp();
    void showDialog();
    void toView(std::function<void(LongTaskProgressView&)> call);
    double now() const;

    int m_delayMilliseconds = 0;
    QPointer<QObject> m_window;
    std::function<void(LongTask&)> m_work;
    std::function<void(LongTask&)> m_abortHandler;

    // GUI thread only.
    bool m_running = false;
    std::unique_ptr<LongTaskProgressView> m_view;
    std::unique_ptr<QThread> m_thread;
    // The context of the run's delay: gone with the run, so that a delay
    // that falls due later shows nothing, also in a later run.
    std::unique_ptr<QObject> m_delay;

    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_userCancelled{false};
    std::atomic<bool> m_abandoned{false}; // cancelled by cancelAndWait
    std::atomic<bool> m_workDone{false};
    std::atomic<int> m_taskMaximum{0};
    std::atomic<int> m_taskProgress{0};

    mutable QMutex m_mutex; // guards everything below
    QString m_description;
    QString m_info;
    QString m_error;
    bool m_hasError = false;
    double m_startTime = 0;
    bool m_estimating = true;
    double m_lastEstimate = 0;
};
