// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdint>

// Running total, count, minimum and maximum of a stream of numbers. The first
// value after construction or clear() sets both bounds; an empty averager
// reads 0 everywhere.
class cAverager
{
public:
    double bin = 0.0;
    std::int32_t binCount = 0;
    double maxVal = 0.0;
    double minVal = 0.0;

    void add(double x)
    {
        bin += x;
        ++binCount;
        if (binCount == 1) {
            maxVal = x;
            minVal = x;
        } else {
            if (x > maxVal)
                maxVal = x;
            if (x < minVal)
                minVal = x;
        }
    }

    void clear() { *this = cAverager(); }

    double getAverage() const { return binCount > 0 ? bin / binCount : 0.0; }

    // The square root of the mean: the RMS when the caller adds squares.
    double getStdDevP2() const { return binCount > 0 ? std::pow(bin / binCount, 0.5) : 0.0; }
};
