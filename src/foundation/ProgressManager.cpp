// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "foundation/ProgressManager.h"

#include <algorithm>

void cProgressManager::getUpdates(iProgressUpdateRequester* listener)
{
    if (!listener)
        return;
    const std::lock_guard lock(m_mutex);
    m_requesters.push_back(listener);
}

void cProgressManager::sendUpdateString(const QString& text)
{
    // The length is read again at every pass, so a listener added during the
    // broadcast receives the text as well.
    for (std::size_t i = 0;; ++i) {
        iProgressUpdateRequester* listener = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            if (i >= m_requesters.size())
                return;
            listener = m_requesters[i];
        }
        listener->receiveUpdateString(text);
    }
}

void cProgressManager::stopUpdates(iProgressUpdateRequester* listener)
{
    {
        const std::lock_guard lock(m_mutex);
        const auto it = std::find(m_requesters.begin(), m_requesters.end(), listener);
        if (it == m_requesters.end())
            return;
        m_requesters.erase(it);
    }
    listener->receiveUpdateString(QString());
}

cProgressManager& ProgressManager::gProgressManager()
{
    static cProgressManager manager;
    return manager;
}
