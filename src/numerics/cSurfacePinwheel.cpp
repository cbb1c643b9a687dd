// SPDX-License-Identifier: GPL-3.0-or-later
// The pinwheel lookup of a gray-balance slice.
//
// Nine points of the slice form a pinwheel: a hub at the centre and eight
// spokes around it (single patches two grid steps out, or, with
// avgPinwheel, the means of the 3x3 blocks that contain the centre). The two
// spokes whose hue angles about the hub enclose the requested direction and
// the hub form a triangle in the a*b* plane. The ray from the hub towards the
// request meets the chord between the two spokes at the chord point X; M, Y
// and CIE Y then run linearly from the hub through X, scaled by the request's
// distance from the hub over X's distance from the hub.
//
// The chord point is the exact intersection of the ray with the chord line,
// found with two cross products. (A sine-rule construction through an
// arcsine cannot tell an obtuse angle at the upper spoke from its
// supplement, and rounding pushes its argument past 1 at a right angle.)
#include "numerics/cSurface.h"

#include "foundation/Averager.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using Point = cSurface::Point;

// Ring patches: spokes row by row around the grid, then the hub.
constexpr std::int32_t kRingPatches[9] = {0, 2, 4, 10, 14, 20, 22, 24, 12};

// 3x3 blocks containing the centre, by their centre patch 6, 7, 8, 11, 13,
// 16, 17, 18, then the block around the centre itself.
constexpr std::int32_t kBlendWindows[9][9] = {
    {0, 1, 2, 5, 6, 7, 10, 11, 12},       {1, 2, 3, 6, 7, 8, 11, 12, 13},
    {2, 3, 4, 7, 8, 9, 12, 13, 14},       {5, 6, 7, 10, 11, 12, 15, 16, 17},
    {7, 8, 9, 12, 13, 14, 17, 18, 19},    {10, 11, 12, 15, 16, 17, 20, 21, 22},
    {11, 12, 13, 16, 17, 18, 21, 22, 23}, {12, 13, 14, 17, 18, 19, 22, 23, 24},
    {6, 7, 8, 11, 12, 13, 16, 17, 18},
};

} // namespace

SliceLookupStatus cSurface::pinwheelLookup(double a, double b, Outputs& out) const
{
    if (pointNum0() < 24)
        return SliceLookupStatus::TooFewPatches;

    // 1. The nine pinwheel points; entry 8 is the hub.
    std::array<Point, 9> wheel;
    if (!avgPinwheel) {
        for (std::size_t e = 0; e < 9; ++e)
            wheel[e] = patch(kRingPatches[e]);
    } else {
        std::array<cAverager, 6> rows;
        for (std::size_t e = 0; e < 9; ++e) {
            for (std::int32_t p : kBlendWindows[e]) {
                for (std::size_t row = 0; row < 6; ++row)
                    rows[row].add(patch(p)[row]);
            }
            for (std::size_t row = 0; row < 6; ++row) {
                wheel[e][row] = rows[row].getAverage();
                rows[row].clear();
            }
        }
    }
    for (const Point& p : wheel) {
        if (!std::isfinite(p[RowA]) || !std::isfinite(p[RowB]))
            return SliceLookupStatus::NotFinite; // angles of such points cannot be ordered
    }
    const Point& hub = wheel[8];

    // 2.-5. Spoke angles about the hub, offset by 360 so that the two wrap
    // entries (largest - 360 in front, smallest + 360 behind) close the
    // circle. A later spoke at exactly the angle of an earlier one stands
    // for both.
    const double requested = hueAngle(a - hub[RowA], b - hub[RowB]) + 360;
    std::vector<double> angles;
    std::map<double, std::size_t> spokeAt;
    for (std::size_t e = 0; e < 8; ++e) {
        const double angle = hueAngle(wheel[e][RowA] - hub[RowA], wheel[e][RowB] - hub[RowB]) + 360;
        angles.push_back(angle);
        spokeAt[angle] = e;
    }
    std::sort(angles.begin(), angles.end());
    const double largest = angles.back();
    angles.insert(angles.begin(), largest - 360);
    spokeAt[largest - 360] = spokeAt[largest];
    const double smallest = angles[1];
    angles.push_back(smallest + 360);
    spokeAt[smallest + 360] = spokeAt[smallest];

    // 6. The enclosing pair: lower bound inclusive, upper bound exclusive.
    const Point* lower = nullptr;
    const Point* upper = nullptr;
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
        if (angles[i] <= requested && requested < angles[i + 1]) {
            lower = &wheel[spokeAt[angles[i]]];
            upper = &wheel[spokeAt[angles[i + 1]]];
            break;
        }
    }
    if (!lower || !upper)
        return SliceLookupStatus::NoEnclosingSpokes;

    // The request at the hub: distance 0, the hub's own values.
    const double rx = a - hub[RowA];
    const double ry = b - hub[RowB];
    if (rx == 0.0 && ry == 0.0) {
        out.M = hub[RowM];
        out.Y = hub[RowY];
        out.cieY = hub[RowCIEY];
        return SliceLookupStatus::Ok;
    }

    // The chord point X = P + t (Q - P) on the ray H + s (R - H):
    // t = cross(P - H, R - H) / cross(R - H, Q - P). When the ray runs
    // parallel to the chord (or both spokes lie on one point) the division
    // has nothing to place; the lower spoke stands for the chord then.
    const Point& P = *lower;
    const Point& Q = *upper;
    const double ex = Q[RowA] - P[RowA];
    const double ey = Q[RowB] - P[RowB];
    const double wx = P[RowA] - hub[RowA];
    const double wy = P[RowB] - hub[RowB];
    const double denominator = rx * ey - ry * ex;
    const double t = denominator == 0.0 ? 0.0 : (wx * ry - wy * rx) / denominator;
    const double wQ = t;
    const double wP = 1.0 - t;
    Point X;
    for (std::size_t row = 0; row < 6; ++row)
        X[row] = Q[row] * wQ + P[row] * wP;

    // X must lie ahead of the hub on the ray, or there is nothing to scale by.
    const double xx = X[RowA] - hub[RowA];
    const double xy = X[RowB] - hub[RowB];
    if (!(xx * rx + xy * ry > 0.0))
        return SliceLookupStatus::NoChordIntersection;
    const double k = std::sqrt(rx * rx + ry * ry) / std::sqrt(xx * xx + xy * xy);

    out.M = hub[RowM] + (X[RowM] - hub[RowM]) * k;
    out.Y = hub[RowY] + (X[RowY] - hub[RowY]) * k;
    out.cieY = hub[RowCIEY] + (X[RowCIEY] - hub[RowCIEY]) * k;
    return SliceLookupStatus::Ok;
}
