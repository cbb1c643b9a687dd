// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A long tasks' clock that moves only when the test moves it.

#include "foundation/AppServices.h"
#include "foundation/TaskClock.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

// advance(ms) moves the time on and runs, in time order and each at its
// time, every delay that falls due meanwhile; a delay of 0 falls due at the
// next advance, advance(0) too. An action runs at once when advance is called
// on its context's thread, else it is queued there. Install it with
// ScopedTaskClock.
class SteppedTaskClock final : public TaskClock
{
public:
    double microseconds() const override { return m_microseconds.load(); }
    void singleShot(int milliseconds, QObject* context, std::function<void()> action) override
    {
        const std::lock_guard lock(m_mutex);
        m_due.push_back({m_milliseconds + std::max(0, milliseconds), m_next++, context, std::move(action)});
    }

    void advance(long long milliseconds)
    {
        long long end = 0;
        {
            const std::lock_guard lock(m_mutex);
            end = m_milliseconds + std::max(0LL, milliseconds);
        }
        for (;;) {
            Due next;
            {
                const std::lock_guard lock(m_mutex);
                const auto first =
                    std::min_element(m_due.begin(), m_due.end(), [](const Due& a, const Due& b) {
                        return a.at != b.at ? a.at < b.at : a.order < b.order;
                    });
                if (first == m_due.end() || first->at > end)
                    break;
                next = std::move(*first);
                m_due.erase(first);
                m_milliseconds = next.at;
                m_microseconds = static_cast<double>(next.at) * 1000.0;
            }
            // The context may have gone meanwhile: then nothing runs.
            if (!next.context)
                continue;
            if (next.context->thread() == QThread::currentThread())
                next.action();
            else
                QMetaObject::invokeMethod(next.context.data(), std::move(next.action), Qt::QueuedConnection);
        }
        const std::lock_guard lock(m_mutex);
        m_milliseconds = end;
        m_microseconds = static_cast<double>(end) * 1000.0;
    }
    // Delays not yet due whose context is still there.
    int pending() const
    {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(
            std::count_if(m_due.begin(), m_due.end(), [](const Due& d) { return !d.context.isNull(); }));
    }

private:
    struct Due
    {
        long long at = 0;
        long long order = 0;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    mutable std::mutex m_mutex;
    long long m_milliseconds = 0;
    long long m_next = 0;
    std::atomic<double> m_microseconds{0};
    std::vector<Due> m_due;
};

// Installs a task clock for the lifetime of the guard.
class ScopedTaskClock
{
public:
    explicit ScopedTaskClock(TaskClock& clock)
        : m_previous(AppServices::change([&clock](AppServices& s) { s.taskClock = &clock; }).taskClock)
    {
    }
    ~ScopedTaskClock()
    {
        AppServices::change([this](AppServices& s) { s.taskClock = m_previous; });
    }
    ScopedTaskClock(const ScopedTaskClock&) = delete;
    ScopedTaskClock& operator=(const ScopedTaskClock&) = delete;

private:
    TaskClock* m_previous;
};
