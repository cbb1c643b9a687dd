// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "numerics/cSurface.h"

#include <array>
#include <functional>

namespace SliceFixtures {

struct Values
{
    double C, M, Y, cieY;
};

// An affine slice: a* = 10 (x - 2), b* = 10 (y - 2) on the 5x5 grid, and
// C, M, Y and CIE Y affine in a* and b*. Every method that interpolates
// linearly between patches must give affineAt(a, b) for a request (a, b).
inline Values affineAt(double a, double b)
{
    return {100 + 1.5 * a - 0.5 * b, 120 + 2 * a + 0.25 * b, 130 - a + 3 * b, 0.2 + 0.002 * a - 0.001 * b};
}

inline cSurface affineSlice()
{
    cSurface s;
    for (int i = 0; i < 25; ++i) {
        const double a = 10.0 * (i % 5 - 2);
        const double b = 10.0 * (i / 5 - 2);
        const Values v = affineAt(a, b);
        s.addPoint(a, b, v.C, v.M, v.Y, v.cieY);
    }
    return s;
}

// A slice for the pinwheel: the hub (patch 12) at a* = b* = 0 with C 50,
// M 100, Y 80, CIE Y 0.2; the lower spoke P at patch 14 and the upper spoke Q
// at patch 22 as given; the six other ring patches at 135, 160, 180, 225, 270
// and 315 degrees, far from the first quadrant, so that P and Q enclose every
// request between their directions. Patches off the ring carry values the
// single-patch pinwheel must never read.
inline cSurface pinwheelSlice(std::array<double, 6> P, std::array<double, 6> Q)
{
    std::array<std::array<double, 6>, 25> p;
    p.fill({1e6, 1e6, 1e6, 1e6, 1e6, 1e6});
    p[12] = {0, 0, 50, 100, 80, 0.2};
    p[14] = P;
    p[22] = Q;
    p[0] = {-10, 10, 50, 90, 90, 0.2};     // 135 degrees
    p[2] = {-10, 3.6397, 50, 90, 90, 0.2}; // about 160 degrees
    p[4] = {-10, 0, 50, 90, 90, 0.2};      // 180
    p[10] = {-10, -10, 50, 90, 90, 0.2};   // 225
    p[20] = {0, -10, 50, 90, 90, 0.2};     // 270
    p[24] = {10, -10, 50, 90, 90, 0.2};    // 315
    cSurface s;
    for (const auto& v : p)
        s.addPoint(v[0], v[1], v[2], v[3], v[4], v[5]);
    return s;
}

} // namespace SliceFixtures
