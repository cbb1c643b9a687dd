// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "numerics/SliceSettings.h"

#include <QMutexLocker>

#include <atomic>

namespace {
// Null means nothing is installed. The pointer is atomic so that current() and install() may run
// on different threads.
std::atomic<SliceSettings*> g_installed{nullptr};
}

SliceSettings::~SliceSettings() = default;

SliceSettings& SliceSettings::current()
{
    SliceSettings* installed = g_installed.load(std::memory_order_acquire);
    // The acquire load pairs with the exchange in install(), so a reader sees a fully built
    // implementation.
    return installed ? *installed : StoredSliceSettings::builtIn();
}

SliceSettings* SliceSettings::install(SliceSettings* settings)
{
    // Returning the previous pointer lets ScopedSliceSettings restore it. Nested guards must
    // therefore end in reverse order.
    return g_installed.exchange(settings, std::memory_order_acq_rel);
}

QString StoredSliceSettings::sliceInterpMethod() const
{
    // The lock makes the copy of the name while a setter on another thread cannot change it.
    const QMutexLocker lock(&m_mutex);
    return m_method;
}

void StoredSliceSettings::setSliceInterpMethod(const QString& method)
{
    const QMutexLocker lock(&m_mutex);
    m_method = method;
}

StoredSliceSettings& StoredSliceSettings::builtIn()
{
    static StoredSliceSettings store;
    return store;
}
