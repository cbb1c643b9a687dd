// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/OutputCurvePoints.h"

#include <cmath>
#include <initializer_list>

namespace {

std::vector<double> levels(std::initializer_list<double> percentages)
{
    std::vector<double> out;
    out.reserve(percentages.size());
    for (double p : percentages)
        out.push_back(p == 100.0 ? 255.0 : p * 2.55);
    return out;
}

} // namespace

std::vector<double> RunCalc::setupOutputCurvePoints(double step)
{
    if (step == -1.0)
        return {};
    if (step == 0.0)
        return levels(
            {0, 2, 4, 6, 8, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 98, 100});
    if (step == -2.0)
        return levels({0,  1,  3,  5,  10, 15, 20, 25, 30, 35, 40, 45, 50,
                       55, 60, 65, 70, 75, 80, 85, 90, 95, 97, 99, 100});
    if (step == -3.0)
        return levels({0, 2, 4, 6, 8, 10, 15, 20, 30, 40, 50, 60, 70, 80, 85, 90, 95, 100});
    if (step == -4.0)
        return levels(
            {0, 1, 2, 3, 4, 5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90, 95, 96, 97, 98, 99, 100});

    std::vector<double> out{0.0};
    // Negative and fractional codes give n < 1 or a fractional step; the
    // guard keeps a step too small to count (or not a number) to the two ends.
    const double count = std::trunc(100.0 / step - 1.0);
    if (count >= 1.0 && count <= 10000.0) {
        const int n = static_cast<int>(count);
        out.reserve(static_cast<std::size_t>(n) + 2);
        for (int i = 1; i <= n; ++i)
            out.push_back((i * step) * 2.55);
    }
    out.push_back(255.0);
    return out;
}
