// SPDX-License-Identifier: GPL-3.0-or-later
// Neutral-point lookup of a gray-balance slice: choice of method, the
// methods that interpolate between four chosen points, and the quads method.
// The pinwheel method is in cSurfacePinwheel.cpp.
#include "numerics/cSurface.h"

#include "foundation/Averager.h"

#include <cmath>
#include <limits>

namespace {

bool allFinite(double C, double M, double Y, double cieY)
{
    return std::isfinite(C) && std::isfinite(M) && std::isfinite(Y) && std::isfinite(cieY);
}

// The point at the requested b* on the pair (i, j): a*, C, M, Y, CIE Y. A
// pair whose b* are equal (one patch twice, or two patches level in b*)
// gives its first point, as a zero divisor cannot place the request.
std::array<double, 5> edgePoint(const cSurface::Point& i, const cSurface::Point& j, double b)
{
    const double span = j[cSurface::RowB] - i[cSurface::RowB];
    const double fraction = span == 0.0 ? 0.0 : (b - i[cSurface::RowB]) / span;
    std::array<double, 5> e{};
    std::size_t k = 0;
    for (std::size_t row :
         {std::size_t{cSurface::RowA}, std::size_t{cSurface::RowC}, std::size_t{cSurface::RowM},
          std::size_t{cSurface::RowY}, std::size_t{cSurface::RowCIEY}})
        e[k++] = (j[row] - i[row]) * fraction + i[row];
    return e;
}

struct Interpolated
{
    double C, M, Y, cieY;
};

// Along b* on each pair, then along a* between the two edge points.
Interpolated interpolatePairs(const cSurface::Point& first, const cSurface::Point& second,
                              const cSurface::Point& third, const cSurface::Point& fourth, double a, double b)
{
    const std::array<double, 5> E = edgePoint(first, second, b);
    const std::array<double, 5> F = edgePoint(third, fourth, b);
    const double span = F[0] - E[0];
    const double s = span == 0.0 ? 0.0 : (a - E[0]) / span;
    return {(F[1] - E[1]) * s + E[1], (F[2] - E[2]) * s + E[2], (F[3] - E[3]) * s + E[3],
            (F[4] - E[4]) * s + E[4]};
}

} // namespace

QString sliceLookupStatusText(SliceLookupStatus status)
{
    switch (status) {
    case SliceLookupStatus::Ok:
        return QStringLiteral("lookup succeeded");
    case SliceLookupStatus::TooFewPatches:
        return QStringLiteral("the slice has too few patches for the method");
    case SliceLookupStatus::NoEnclosingSpokes:
        return QStringLiteral("no pair of pinwheel spokes encloses the requested direction");
    case SliceLookupStatus::NoChordIntersection:
        return QStringLiteral("the requested direction does not meet the chord between the spokes");
    case SliceLookupStatus::NotFinite:
        return QStringLiteral("the result would not be a finite number");
    }
    return QString();
}

SliceLookupStatus cSurface::lookup(SliceMethod method, double a, double b, double& C, double& M, double& Y,
                                   double& cieY)
{
    Outputs out{C, M, Y, cieY};
    SliceLookupStatus status = SliceLookupStatus::Ok;
    const bool pinwheel = method == SliceMethod::Pinwheel;
    switch (method) {
    case SliceMethod::Pinwheel: status = pinwheelLookup(a, b, out); break;
    case SliceMethod::HalfAverage: status = halfAverageLookup(a, b, out); break;
    case SliceMethod::Extremes: status = cornerLookup({0, 20, 4, 24}, a, b, out); break;
    case SliceMethod::CenterPatch: status = cornerLookup({12, 12, 12, 12}, a, b, out); break;
    case SliceMethod::Closest: status = closestLookup(a, b, out); break;
    case SliceMethod::Quads: status = quadsLookup(a, b, out); break;
    }
    if (status != SliceLookupStatus::Ok)
        return status;
    if (!allFinite(pinwheel ? 0.0 : out.C, out.M, out.Y, out.cieY))
        return SliceLookupStatus::NotFinite;
    // The pinwheel method leaves C as the caller passed it.
    if (!pinwheel)
        C = out.C;
    M = out.M;
    Y = out.Y;
    cieY = out.cieY;
    return SliceLookupStatus::Ok;
}

SliceLookupStatus cSurface::cornerLookup(const std::array<std::int32_t, 4>& corners, double a, double b,
                                         Outputs& out) const
{
    for (std::int32_t index : corners) {
        if (index > pointNum0())
            return SliceLookupStatus::TooFewPatches;
    }
    const Interpolated r =
        interpolatePairs(patch(corners[0]), patch(corners[1]), patch(corners[2]), patch(corners[3]), a, b);
    out = {r.C, r.M, r.Y, r.cieY};
    return SliceLookupStatus::Ok;
}

SliceLookupStatus cSurface::closestLookup(double a, double b, Outputs& out) const
{
    if (m_points.empty())
        return SliceLookupStatus::TooFewPatches;
    // Places start empty at an infinite distance: every patch with a finite
    // distance can take a place, and an empty place never means patch 0.
    std::array<double, 4> best;
    best.fill(std::numeric_limits<double>::infinity());
    std::array<std::int32_t, 4> index{-1, -1, -1, -1};
    for (std::int32_t p = 0; p <= pointNum0(); ++p) {
        const double da = a - patch(p)[RowA];
        const double db = b - patch(p)[RowB];
        const double d = da * da + db * db;
        // Strict comparisons: among equal distances the lower index ranks first.
        for (std::size_t place = 0; place < 4; ++place) {
            if (d < best[place]) {
                for (std::size_t k = 3; k > place; --k) {
                    best[k] = best[k - 1];
                    index[k] = index[k - 1];
                }
                best[place] = d;
                index[place] = p;
                break;
            }
        }
    }
    if (index[0] < 0)
        return SliceLookupStatus::NotFinite; // no patch has a finite distance to the request
    // Fewer than four patches: an empty place repeats the place before it.
    for (std::size_t place = 1; place < 4; ++place) {
        if (index[place] < 0)
            index[place] = index[place - 1];
    }
    return cornerLookup(index, a, b, out);
}

SliceLookupStatus cSurface::halfAverageLookup(double a, double b, Outputs& out)
{
    if (m_points.empty())
        return SliceLookupStatus::TooFewPatches;
    const double n = static_cast<double>(m_points.size());
    Point mean{};
    for (std::size_t row = 0; row < 6; ++row) {
        double sum = 0.0;
        for (const Point& p : m_points)
            sum = sum + p[row];
        mean[row] = sum / n;
    }

    struct Group
    {
        Point sum{};
        double count = 0.0;
    };
    enum { UL = 0, LL = 1, UR = 2, LR = 3 };
    std::array<Group, 4> groups;
    for (const Point& p : m_points) {
        const bool left = p[RowA] < mean[RowA];
        const bool upper = p[RowB] > mean[RowB];
        Group& g = groups[left ? (upper ? UL : LL) : (upper ? UR : LR)];
        for (std::size_t row = 0; row < 6; ++row)
            g.sum[row] = g.sum[row] + p[row];
        g.count = g.count + 1.0;
    }

    static const char* const names[4] = {"UL", "LL", "UR", "LR"};
    std::array<Point, 4> representative;
    for (std::size_t q = 0; q < 4; ++q) {
        if (groups[q].count == 0.0) {
            comments += QStringLiteral(" | surface missing points in ") + QLatin1String(names[q]) +
                        QStringLiteral(" quadrant");
            representative[q] = mean;
        } else {
            for (std::size_t row = 0; row < 6; ++row)
                representative[q][row] = groups[q].sum[row] / groups[q].count;
        }
    }
    const Interpolated r = interpolatePairs(representative[UL], representative[LL], representative[UR],
                                            representative[LR], a, b);
    out = {r.C, r.M, r.Y, r.cieY};
    return SliceLookupStatus::Ok;
}

SliceLookupStatus cSurface::quadsLookup(double a, double b, Outputs& out) const
{
    if (pointNum0() < 24)
        return SliceLookupStatus::TooFewPatches;
    // p0, p1, p2, p3: the corners (x0, y0), (x1, y0), (x0, y1), (x1, y1) of
    // the whole grid, of the inner 3x3 block, of the four 3x3 blocks in the
    // grid's corners and of the four 4x4 blocks.
    static constexpr std::int32_t quads[10][4] = {
        {0, 4, 20, 24},   {6, 8, 16, 18}, {0, 2, 10, 12}, {2, 4, 12, 14}, {10, 12, 20, 22},
        {12, 14, 22, 24}, {0, 3, 15, 18}, {1, 4, 16, 19}, {5, 8, 20, 23}, {6, 9, 21, 24},
    };
    cAverager avgC, avgM, avgY, avgCieY;
    for (const auto& q : quads) {
        // The first edge runs from p0 to p2, the second from p1 to p3.
        const Interpolated r = interpolatePairs(patch(q[0]), patch(q[2]), patch(q[1]), patch(q[3]), a, b);
        avgC.add(r.C);
        avgM.add(r.M);
        avgY.add(r.Y);
        avgCieY.add(r.cieY);
    }
    out = {avgC.getAverage(), avgM.getAverage(), avgY.getAverage(), avgCieY.getAverage()};
    return SliceLookupStatus::Ok;
}
