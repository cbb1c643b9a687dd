// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/HoverClock.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Wraps a QTimer and forwards each call to it; the tick is connected once, at construction.
class EventLoopTimer final : public iHoverTimer
{
public:
    EventLoopTimer(bool repeating, std::function<void()> tick)
    {
        m_timer.setSingleShot(!repeating);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
    }
    // A negative delay is clamped to 0; QTimer::start on a running timer restarts its countdown.
    void start(int ms) override { m_timer.start(std::max(0, ms)); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

class EventLoopClock final : public iHoverClock
{
public:
    std::unique_ptr<iHoverTimer> makeTimer(bool repeating, std::function<void()> tick) override
    {
        return std::make_unique<EventLoopTimer>(repeating, std::move(tick));
    }
};

EventLoopClock g_eventLoop;
// Null means no clock is installed, and current() falls back to the event-loop clock.
iHoverClock* g_clock = nullptr;

} // namespace

iHoverClock& iHoverClock::current() { return g_clock ? *g_clock : g_eventLoop; }

// Swaps in the new clock and hands back the old one, which ScopedHoverClock keeps and reinstalls
// on destruction.
iHoverClock* iHoverClock::install(iHoverClock* clock)
{
    iHoverClock* previous = g_clock;
    g_clock = clock;
    return previous;
}

class SteppedHoverClock::Timer final : public iHoverTimer
{
public:
    Timer(SteppedHoverClock& clock, bool repeating, std::function<void()> tick)
        : m_clock(clock), m_repeating(repeating), m_tick(std::move(tick))
    {
        // Each timer registers itself with its clock and unregisters in its destructor, so the
        // clock must outlive every timer it made.
        m_clock.m_timers.push_back(this);
    }
    ~Timer() override
    {
        auto& timers = m_clock.m_timers;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }
    void start(int ms) override
    {
        // Arming computes the due time from the clock's current time, so re-arming replaces the
        // earlier due time instead of adding to it.
        m_interval = std::max(0, ms);
        m_due = m_clock.m_now + m_interval;
        m_active = true;
    }
    // A stopped timer stays registered; advance() just skips it until it is started again.
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }

    SteppedHoverClock& m_clock;
    bool m_repeating;
    std::function<void()> m_tick;
    bool m_active = false;
    int m_interval = 0;
    long long m_due = 0;
};

std::unique_ptr<iHoverTimer> SteppedHoverClock::makeTimer(bool repeating, std::function<void()> tick)
{
    return std::make_unique<Timer>(*this, repeating, std::move(tick));
}

void SteppedHoverClock::advance(int ms)
{
    const long long end = m_now + std::max(0, ms);
    // Each pass picks the active timer due earliest, not after `end`; on a tie the strict < keeps
    // the one registered first. The vector is searched again after every tick because the tick may
    // change it.
    for (;;) {
        Timer* next = nullptr;
        for (Timer* t : m_timers) {
            if (t->m_active && t->m_due <= end && (!next || t->m_due < next->m_due))
                next = t;
        }
        if (!next)
            break;
        // Time moves to the due moment before the tick runs, so a tick that reads now() or re-arms
        // a timer counts from that moment.
        m_now = next->m_due;
        // A repeating timer is rescheduled before its tick. Interval 300 armed at 0, advance(700):
        // ticks at 300 and 600, now ends at 700, next due 900. Interval 0 steps by 1 ms, so
        // advance(3) ticks at 0, 1, 2 and 3.
        if (next->m_repeating)
            next->m_due += std::max(1, next->m_interval); // a 0 period would never let time pass
        else
            next->m_active = false;
        // The tick may re-arm, stop or even delete timers.
        next->m_tick();
    }
    // Once nothing more falls due, time still moves to the full end even if no timer fired.
    m_now = end;
}
