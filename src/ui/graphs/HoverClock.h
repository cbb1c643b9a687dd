// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <vector>

// The timers of the charts' hover tools and control bar. Charts make their
// timers from the installed clock: the event loop's timers normally, a
// stepped clock in tests, so that "700 ms later" needs no waiting.
class iHoverTimer
{
public:
    virtual ~iHoverTimer() = default;
    // Arms the timer: one tick after ms milliseconds, or a tick every ms
    // milliseconds when repeating. Arming again restarts the countdown.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;
};

class iHoverClock
{
public:
    virtual ~iHoverClock() = default;
    virtual std::unique_ptr<iHoverTimer> makeTimer(bool repeating, std::function<void()> tick) = 0;

    static iHoverClock& current();
    // nullptr puts back the event loop's timers; returns the one replaced.
    static iHoverClock* install(iHoverClock* clock);
};

// A clock that moves only when told: advance(ms) fires, in time order,
// every tick that falls due meanwhile.
class SteppedHoverClock final : public iHoverClock
{
public:
    std::unique_ptr<iHoverTimer> makeTimer(bool repeating, std::function<void()> tick) override;
    void advance(int ms);
    long long now() const { return m_now; }

private:
    class Timer;
    friend class Timer;
    long long m_now = 0;
    std::vector<Timer*> m_timers;
};

// Installs a clock for the lifetime of the guard.
class ScopedHoverClock
{
public:
    explicit ScopedHoverClock(iHoverClock& clock) : m_previous(iHoverClock::install(&clock)) {}
    ~ScopedHoverClock() { iHoverClock::install(m_previous); }
    ScopedHoverClock(const ScopedHoverClock&) = delete;
    ScopedHoverClock& operator=(const ScopedHoverClock&) = delete;

private:
    iHoverClock* m_previous;
};
