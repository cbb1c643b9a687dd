// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/LongTaskProgressView.h"

#include "foundation/AppServices.h"

#include <utility>

LongTaskProgressView::~LongTaskProgressView() = default;

// std::exchange inside AppServices::change stores the new factory and returns the old one in the
// same change, which is how ScopedLongTaskProgressFactory restores it afterwards.
LongTaskProgressView::Factory LongTaskProgressView::installFactory(Factory factory)
{
    Factory previous;
    AppServices::change([&](AppServices& s) { previous = std::exchange(s.progressViews, std::move(factory)); });
    return previous;
}

std::unique_ptr<LongTaskProgressView> LongTaskProgressView::create(LongTask& task)
{
    const Factory factory = AppServices::part(&AppServices::progressViews);
    // An empty factory, whether none was installed or it was removed, gives nullptr.
    return factory ? factory(task) : nullptr;
}
