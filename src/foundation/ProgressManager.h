// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Receives the short progress texts of long work ("Parsing color file").
class iProgressUpdateRequester
{
public:
    virtual ~iProgressUpdateRequester() = default;
    virtual void receiveUpdateString(const QString& text) = 0;
};

// The application-wide broadcaster of progress texts. Senders do not know
// whether anybody listens; listeners register with getUpdates and leave with
// stopUpdates, which hands them the empty text once more.
//
// Thread contract: every operation may be called from any thread. A text is
// delivered on the sender's thread, so a listener that touches a window must
// pass the text on to the GUI thread itself (a queued signal). Texts are
// delivered without the lock held: a listener may register or unregister
// listeners while it receives, and one that registers during a broadcast
// receives that text too. A listener must stay valid until its stopUpdates
// has returned, and must not be destroyed while registered; stopUpdates
// waits for a text that another thread is delivering to it at that moment.
// A listener must therefore not, while receiving, unregister another one
// that may be receiving on another thread.
class cProgressManager
{
public:
    // Appends the listener; the same listener may register more than once.
    void getUpdates(iProgressUpdateRequester* listener);
    // Gives the text to every listener, in the order of registration. An
    // exception from a listener ends the broadcast and reaches the sender.
    void sendUpdateString(const QString& text);
    // Removes the listener's first registration and sends it the empty text;
    // a listener that is not registered receives nothing.
    void stopUpdates(iProgressUpdateRequester* listener);

private:
    struct Registration
    {
        iProgressUpdateRequester* listener;
        std::uint64_t number; // increasing in the order of registration
    };
    struct Delivery
    {
        iProgressUpdateRequester* listener;
        std::thread::id thread;
        friend bool operator==(const Delivery&, const Delivery&) = default;
    };

    std::mutex m_mutex;
    std::condition_variable m_delivered;
    std::vector<Registration> m_requesters; // ordered by number
    std::uint64_t m_lastRegistration = 0;
    std::vector<Delivery> m_delivering; // texts being handed over right now
};

namespace ProgressManager {
// The single broadcaster, made on first use.
cProgressManager& gProgressManager();
} // namespace ProgressManager
