// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/TaskClock.h"

#include "foundation/AppServices.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

class SystemTaskClock final : public TaskClock
{
public:
    // The elapsed timer starts when the object is made, so microseconds() counts from the first
    // call of current().
    SystemTaskClock() { m_started.start(); }
    double microseconds() const override { return static_cast<double>(m_started.nsecsElapsed()) / 1000.0; }
    // A negative delay is raised to 0, which runs the action at the next pass of the event loop.
    void singleShot(int milliseconds, QObject* context, std::function<void()> action) override
    {
        // Never before the time has passed: a coarse timer may fire early.
        QTimer::singleShot(std::max(0, milliseconds), Qt::PreciseTimer, context, std::move(action));
    }

private:
    QElapsedTimer m_started;
};

} // namespace

TaskClock::~TaskClock() = default;

TaskClock& TaskClock::current()
{
    // Made on the first call, with thread-safe initialization from the language, even when a clock
    // is installed.
    static SystemTaskClock system;
    TaskClock* installed = AppServices::part(&AppServices::taskClock);
    return installed ? *installed : system;
}
