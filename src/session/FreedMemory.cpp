// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/FreedMemory.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
bool g_pending = false;
int g_releases = 0;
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
    if (g_pending)
        return;
    g_pending = true;
    QTimer::singleShot(0, app, [] {
        if (g_pending)
            releaseNow();
    });
}
