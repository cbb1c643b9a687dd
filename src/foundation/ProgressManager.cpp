// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/ProgressManager.h"

#include <algorithm>

void cProgressManager::getUpdates(iProgressUpdateRequester* listener)
{
    if (!listener)
        return;
    const std::lock_guard lock(m_mutex);
    m_requesters.push_back({listener, ++m_lastRegistration});
}

void cProgressManager::sendUpdateString(const QString& text)
{
    // Each pass takes the first registration after the one served last, so a
    // listener that leaves during the broadcast makes no other one miss the
    // text, and one that arrives (numbered after all others) receives it.
    std::uint64_t served = 0;
    const std::thread::id self = std::this_thread::get_id();
    while (true) {
        iProgressUpdateRequester* listener = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            const auto next = std::upper_bound(
                m_requesters.begin(), m_requesters.end(), served,
                [](std::uint64_t number, const Registration& r) { return number < r.number; });
            if (next == m_requesters.end())
                return;
            listener = next->listener;
            served = next->number;
            m_delivering.push_back({listener, self});
        }
        // Marks the delivery done also when the listener throws.
        struct Done
        {
            cProgressManager& manager;
            iProgressUpdateRequester* listener;
            std::thread::id thread;
            ~Done()
            {
                {
                    const std::lock_guard lock(manager.m_mutex);
                    const auto it = std::find(manager.m_delivering.begin(), manager.m_delivering.end(),
                                              Delivery{listener, thread});
                    manager.m_delivering.erase(it);
                }
                manager.m_delivered.notify_all();
            }
        } done{*this, listener, self};
        listener->receiveUpdateString(text);
    }
}

void cProgressManager::stopUpdates(iProgressUpdateRequester* listener)
{
    {
        std::unique_lock lock(m_mutex);
        const auto it = std::find_if(m_requesters.begin(), m_requesters.end(),
                                     [listener](const Registration& r) { return r.listener == listener; });
        if (it == m_requesters.end())
            return;
        m_requesters.erase(it);
        // A text that another thread is handing to this listener right now
        // must arrive before the caller may destroy it. Deliveries on this
        // thread are not waited for: the listener may leave from inside its
        // own receiveUpdateString.
        const std::thread::id self = std::this_thread::get_id();
        m_delivered.wait(lock, [&] {
            return std::none_of(m_delivering.begin(), m_delivering.end(), [&](const Delivery& d) {
                return d.listener == listener && d.thread != self;
            });
        });
    }
    listener->receiveUpdateString(QString());
}

cProgressManager& ProgressManager::gProgressManager()
{
    static cProgressManager manager;
    return manager;
}
