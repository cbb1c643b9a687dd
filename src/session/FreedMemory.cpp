// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/FreedMemory.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
std::atomic<bool> g_pending{false};
std::atomic<int> g_releases{0};
} // namespace

int FreedMemory::releaseNow()
{
    g_pending = false;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return ++g_releases;
}

int FreedMemory::releases()
{
    return g_releases;
}

void FreedMemory::releaseSoon()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        releaseNow();
        return;
    }
    if (g_pending.exchange(true))
        return;
    // After the event loop's next pass (the objects let go with it are freed
    // by then), on a worker: handing back the pages of a large session takes
    // a second or more, and the window's thread must go on answering.
    QTimer::singleShot(0, app, [] {
        QThreadPool::globalInstance()->start([] {
            if (g_pending)
                releaseNow();
        });
    });
}
