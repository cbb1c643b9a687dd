// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QObject;

// The clock of long tasks (LongTask): how long a run's work has taken, and
// when its progress dialog is due. The system's monotonic clock and the event
// loop's timers, unless a test installs a clock it moves by hand
// (AppServices::taskClock), so that "after 300 ms" needs no waiting and a
// loaded machine cannot bring a dialog up early or late.
class TaskClock
{
public:
    virtual ~TaskClock();

    // Monotonic microseconds since an arbitrary start. Any thread.
    virtual double microseconds() const = 0;
    // Runs `action` once, on `context`'s thread, when `milliseconds` have
    // passed (0: at the next pass of that thread's event loop), unless
    // `context` is destroyed first. Called on `context`'s thread.
    virtual void singleShot(int milliseconds, QObject* context, std::function<void()> action) = 0;

    // The installed clock, else the system's. Any thread.
    static TaskClock& current();
};
