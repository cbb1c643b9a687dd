// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/ProgressManager.h"
#include "support/TestWait.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Records what it receives into a shared log, tagged with its name.
class Listener final : public iProgressUpdateRequester
{
public:
    Listener(QString name, QStringList& log) : m_name(std::move(name)), m_log(log) {}
    void receiveUpdateString(const QString& text) override
    {
        {
            const std::lock_guard lock(logMutex());
            m_log.append(m_name + u':' + text);
        }
        if (onReceive)
            onReceive();
        if (onLeave)
            onLeave();
    }
    std::function<void()> onReceive;
    std::function<void()> onLeave;

    static std::mutex& logMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

private:
    QString m_name;
    QStringList& m_log;
};

// True once the thread `id` (waited for up to TestWait::kHungMs) sleeps in the kernel, as
// a thread waiting for a lock does; false when `done` turns true first.
bool threadIsBlocked(const std::atomic<pid_t>& id, const std::atomic<bool>& done)
{
    const QDeadlineTimer deadline(TestWait::kHungMs);
    while (!deadline.hasExpired() && !done) {
        if (const pid_t tid = id.load()) {
            QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
            if (stat.open(QIODevice::ReadOnly)) {
                const QByteArray text = stat.readAll();
                const qsizetype end = text.lastIndexOf(')'); // the state follows the name
                if (end >= 0 && end + 2 < text.size() && (text[end + 2] == 'S' || text[end + 2] == 'D'))
                    return true;
            }
        }
        std::this_thread::yield();
    }
    return false;
}

} // namespace

TEST(ProgressManager, listenersReceiveInOrderUntilTheyLeave)
{
    cProgressManager& manager = ProgressManager::gProgressManager();
    EXPECT_EQ(&manager, &ProgressManager::gProgressManager());

    QStringList log;
    Listener a(u"a"_s, log), b(u"b"_s, log), stranger(u"s"_s, log);
    manager.sendUpdateString(u"nobody listens"_s);
    manager.getUpdates(&a);
    manager.getUpdates(&b);
    manager.getUpdates(&a); // twice
    manager.sendUpdateString(u"Parsing color file"_s);
    EXPECT_EQ(log,
              (QStringList{u"a:Parsing color file"_s, u"b:Parsing color file"_s, u"a:Parsing color file"_s}));

    log.clear();
    manager.stopUpdates(&stranger); // never registered: nothing
    manager.stopUpdates(&a);        // first registration only, with the empty text
    manager.sendUpdateString(u"x"_s);
    EXPECT_EQ(log, (QStringList{u"a:"_s, u"b:x"_s, u"a:x"_s}));

    // A listener that registers during a broadcast receives that text too.
    log.clear();
    Listener late(u"late"_s, log);
    bool first = true;
    b.onReceive = [&] {
        if (std::exchange(first, false))
            manager.getUpdates(&late);
    };
    manager.sendUpdateString(u"y"_s);
    EXPECT_EQ(log, (QStringList{u"b:y"_s, u"a:y"_s, u"late:y"_s}));

    for (Listener* l : {&a, &b, &late})
        manager.stopUpdates(l);
    log.clear();
    manager.sendUpdateString(u"z"_s);
    EXPECT_TRUE(log.isEmpty());
}

TEST(ProgressManager, aListenerLeavingDuringABroadcastMakesNoOtherMissIt)
{
    cProgressManager manager;
    QStringList log;
    Listener a(u"a"_s, log), b(u"b"_s, log), c(u"c"_s, log);
    for (Listener* l : {&a, &b, &c})
        manager.getUpdates(l);
    bool first = true;
    a.onReceive = [&] {
        if (std::exchange(first, false))
            manager.stopUpdates(&a);
    };
    manager.sendUpdateString(u"x"_s);
    EXPECT_EQ(log, (QStringList{u"a:x"_s, u"a:"_s, u"b:x"_s, u"c:x"_s}));
    manager.stopUpdates(&b);
    manager.stopUpdates(&c);
}

TEST(ProgressManager, stopUpdatesWaitsForATextBeingDeliveredOnAnotherThread)
{
    cProgressManager manager;
    QStringList log;
    Listener slow(u"slow"_s, log);
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool first = true;
    slow.onReceive = [&] {
        if (!std::exchange(first, false))
            return;
        entered.set_value();
        // The test lets it go below; the bound ends only a test that failed first.
        released.wait_for(std::chrono::milliseconds(TestWait::kHungMs));
    };
    manager.getUpdates(&slow);
    std::future<void> inside = entered.get_future();
    TestWait::Thread sender([&] { manager.sendUpdateString(u"x"_s); });
    if (inside.wait_for(std::chrono::milliseconds(TestWait::kHungMs)) != std::future_status::ready) {
        release.set_value();
        sender.join();
        FAIL() << "the text never reached the listener";
    }

    // The listener's owner leaves while the sender is still inside it. The
    // owner must be seen blocked (asleep in the kernel) inside stopUpdates,
    // and must not come back before the listener has finished receiving.
    std::atomic<bool> stopped{false};
    std::atomic<bool> receiving{true};
    std::atomic<pid_t> ownerId{0};
    std::atomic<bool> returnedWhileReceiving{false};
    slow.onLeave = [&] { receiving = false; };
    TestWait::Thread owner([&] {
        ownerId = static_cast<pid_t>(::syscall(SYS_gettid));
        manager.stopUpdates(&slow);
        returnedWhileReceiving = receiving.load();
        stopped = true;
    });
    EXPECT_TRUE(threadIsBlocked(ownerId, stopped)) << "stopUpdates returned or never blocked";
    EXPECT_FALSE(stopped) << "the listener could be destroyed while it still receives";
    release.set_value();
    sender.join();
    owner.join();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(returnedWhileReceiving);
    EXPECT_EQ(log, (QStringList{u"slow:x"_s, u"slow:"_s}));
}
