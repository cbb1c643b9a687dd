// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "color/QVcolor.h"
#include "foundation/SortLibrary.h"

#include <memory>

// Orders patches by one channel of their device (sourceOrDest 0) or
// destination (sourceOrDest 1) values, as QVcolor::c reads them. A missing
// patch compares equal to anything.
class cColorChannelComparator final : public Comparator<std::shared_ptr<QVcolor>>
{
public:
    std::int32_t channel = 1; // from 1
    std::int32_t sourceOrDest = 0;

    cColorChannelComparator() = default;
    cColorChannelComparator(std::int32_t channelNumber, std::int32_t side)
        : channel(channelNumber), sourceOrDest(side)
    {
    }

    std::int32_t Compare(const std::shared_ptr<QVcolor>& first,
                         const std::shared_ptr<QVcolor>& second) override
    {
        if (!first || !second)
            return 0;
        const double a = first->c(sourceOrDest, channel);
        const double b = second->c(sourceOrDest, channel);
        return a > b ? 1 : a < b ? -1 : 0;
    }
    std::int32_t Compare(const std::shared_ptr<QVcolor>&, const QString&) override { return 0; }
};
