// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

// How long a test waits for the program's own signal (a thread's or a
// process's end, a reply, a file written, a window gone) before it calls the
// program hung. A slow or busy machine arrives later and passes: only a hang
// reaches the bound, so no time decides a verdict. It stays well under the
// 600 s that scripts/test gives a CTest entry.
namespace TestWait
{
inline constexpr int kHungMs = 240'000;

// A thread of a test, joined within kHungMs: std::thread::join() waits for
// ever. The thread sets a flag as its work returns; join() looks at it each
// millisecond and joins once it is set. A thread still working after kHungMs
// is hung, and a thread cannot be left running over the test's objects: the
// program ends there, saying so, and the test fails. Not joined, it is
// joined as it goes (where a std::thread would end the program).
class Thread
{
public:
    Thread() = default;
    template <class Work>
    explicit Thread(Work&& work)
        : m_ended(std::make_shared<std::atomic<bool>>(false)),
          m_thread([ended = m_ended, work = std::forward<Work>(work)]() mutable {
              work();
              ended->store(true);
          })
    {
    }
    Thread(Thread&&) noexcept = default;
    Thread& operator=(Thread&& other) noexcept
    {
        if (this != &other) {
            if (joinable())
                join();
            m_ended = std::move(other.m_ended);
            m_thread = std::move(other.m_thread);
        }
        return *this;
    }
    ~Thread()
    {
        if (joinable())
            join();
    }
    bool joinable() const { return m_thread.joinable(); }
    void join()
    {
        const auto hung = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHungMs);
        while (!m_ended->load()) {
            if (std::chrono::steady_clock::now() >= hung) {
                std::fputs("A thread of the test is hung: it has not ended within TestWait::kHungMs\n", stderr);
                std::abort();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_thread.join();
    }

private:
    std::shared_ptr<std::atomic<bool>> m_ended;
    std::thread m_thread;
};

// Waits for the child process `child` to end, within kHungMs: looks each
// millisecond (waitpid without WNOHANG waits for ever). True with its status
// once it has ended; a child still running after kHungMs is hung: it is
// killed, and false.
inline bool waitForChild(pid_t child, int* status)
{
    const auto hung = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHungMs);
    for (bool killed = false;;) {
        const pid_t ended = ::waitpid(child, status, WNOHANG);
        if (ended == child)
            return !killed;
        if (ended < 0 && errno != EINTR)
            return false;
        if (!killed && std::chrono::steady_clock::now() >= hung) {
            ::kill(child, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
} // namespace TestWait

// In a QtTest program, QTRY_* without a time of its own waits as long: Qt's
// own default (5 s) decides a verdict on a busy machine. Whichever of this
// header and <QTest> a file includes first, these definitions hold.
#if __has_include(<QTest>)
#include <QTest>

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestWait::kHungMs)
#define QTRY_VERIFY2(expr, messageExpression) \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TestWait::kHungMs)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestWait::kHungMs)
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, TestWait::kHungMs)
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, TestWait::kHungMs)
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, TestWait::kHungMs)
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, TestWait::kHungMs)
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, TestWait::kHungMs)
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, TestWait::kHungMs)
#endif
