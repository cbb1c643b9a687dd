// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "foundation/LongTaskProgressView.h"

#include <QMutex>

namespace {
QMutex g_mutex;
LongTaskProgressView::Factory g_factory;
} // namespace

LongTaskProgressView::~LongTaskProgressView() = default;

LongTaskProgressView::Factory LongTaskProgressView::installFactory(Factory factory)
{
    QMutexLocker lock(&g_mutex);
    std::swap(g_factory, factory);
    return factory;
}

std::unique_ptr<LongTaskProgressView> LongTaskProgressView::create(LongTask& task)
{
    Factory factory;
    {
        QMutexLocker lock(&g_mutex);
        factory = g_factory;
    }
    return factory ? factory(task) : nullptr;
}
