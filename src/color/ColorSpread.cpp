// SPDX-License-Identifier: GPL-3.0-or-later
// The largest colour difference within a set of L*a*b* values.
//
// The points are held in a tree of boxes (each box halved across its widest
// side), and pairs of boxes are compared in turn, the most promising first:
// a pair of boxes whose farthest corners lie no farther apart than the
// largest difference found so far holds no pair that is larger, and is
// passed over whole. Only boxes that can still hold a larger pair are
// opened, down to a few points each, whose pairs are compared one by one.
//
// The bound of a pair of boxes is deltaE76 itself, taken between two corners
// whose coordinates differ by the largest difference the boxes allow on
// each axis. Every step of deltaE76 (a difference, a square, a sum, a root)
// is a correctly rounded operation, and so a nondecreasing function of the
// magnitudes it is given: for any two points of the boxes the figure
// deltaE76 gives is at most the bound, as computed, to the last bit. No
// tolerance is needed, and the result is the very figure the comparison of
// every pair gives.
#include "color/ColorMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

// Points a box holds at most before it is halved.
constexpr std::size_t kSpreadLeafPoints = 8;

struct SpreadBox
{
    ColorMath::Lab low, high;
    std::size_t begin = 0, end = 0;
    int first = -1, second = -1; // the halves; -1 for a box of points alone
    bool leaf() const { return first < 0; }
};

class SpreadTree
{
public:
    explicit SpreadTree(std::vector<ColorMath::Lab>& points) : m_points(points)
    {
        m_boxes.reserve(2 * (points.size() / kSpreadLeafPoints + 1));
        build(0, points.size());
    }

    const SpreadBox& box(int i) const { return m_boxes[static_cast<std::size_t>(i)]; }

private:
    int build(std::size_t begin, std::size_t end)
    {
        SpreadBox b;
        b.begin = begin;
        b.end = end;
        b.low = b.high = m_points[begin];
        for (std::size_t i = begin + 1; i < end; ++i) {
            const ColorMath::Lab& p = m_points[i];
            b.low = {std::min(b.low.L, p.L), std::min(b.low.a, p.a), std::min(b.low.b, p.b)};
            b.high = {std::max(b.high.L, p.L), std::max(b.high.a, p.a), std::max(b.high.b, p.b)};
        }
        const int at = static_cast<int>(m_boxes.size());
        m_boxes.push_back(b);
        if (end - begin <= kSpreadLeafPoints)
            return at;
        // Halved at the median across the widest side.
        const double wide[3] = {b.high.L - b.low.L, b.high.a - b.low.a, b.high.b - b.low.b};
        const int axis = static_cast<int>(std::max_element(wide, wide + 3) - wide);
        const auto coordinate = [axis](const ColorMath::Lab& p) {
            return axis == 0 ? p.L : axis == 1 ? p.a : p.b;
        };
        const std::size_t middle = begin + (end - begin) / 2;
        const auto base = m_points.begin();
        std::nth_element(
            base + static_cast<std::ptrdiff_t>(begin), base + static_cast<std::ptrdiff_t>(middle),
            base + static_cast<std::ptrdiff_t>(end),
            [&](const ColorMath::Lab& x, const ColorMath::Lab& y) { return coordinate(x) < coordinate(y); });
        const int first = build(begin, middle);
        const int second = build(middle, end);
        m_boxes[static_cast<std::size_t>(at)].first = first;
        m_boxes[static_cast<std::size_t>(at)].second = second;
        return at;
    }

    std::vector<ColorMath::Lab>& m_points;
    std::vector<SpreadBox> m_boxes;
};

// The largest deltaE76 any point of one box can have from any point of the
// other (the same box twice: within it), as deltaE76 computes it.
double spreadBound(const SpreadBox& x, const SpreadBox& y)
{
    ColorMath::Lab from, to;
    const auto axis = [](double xLow, double xHigh, double yLow, double yHigh, double& f, double& t) {
        // One of the two is never negative: their sum is the boxes' widths.
        if (xHigh - yLow >= yHigh - xLow) {
            f = xHigh;
            t = yLow;
        } else {
            f = yHigh;
            t = xLow;
        }
    };
    axis(x.low.L, x.high.L, y.low.L, y.high.L, from.L, to.L);
    axis(x.low.a, x.high.a, y.low.a, y.high.a, from.a, to.a);
    axis(x.low.b, x.high.b, y.low.b, y.high.b, from.b, to.b);
    return ColorMath::deltaE76(from, to);
}

} // namespace

double ColorMath::largestDeltaE76(std::vector<Lab> points)
{
    std::erase_if(points, [](const Lab& p) {
        return !std::isfinite(p.L) || !std::isfinite(p.a) || !std::isfinite(p.b);
    });
    const std::size_t n = points.size();
    if (n < 2)
        return 0.0;
    // A first pair from a few steps of "the point farthest from the last
    // one": most often the largest pair itself, so that the boxes are
    // passed over from the start.
    double best = 0.0;
    std::size_t from = 0;
    for (int step = 0; step < 4; ++step) {
        std::size_t farthest = from;
        double far = -1.0;
        for (std::size_t i = 0; i < n; ++i)
            if (const double d = deltaE76(points[from], points[i]); d > far) {
                far = d;
                farthest = i;
            }
        best = std::max(best, far);
        if (farthest == from)
            break;
        from = farthest;
    }
    // A point can be one of a larger pair only when the farthest corner of
    // the box of all the points lies farther from it than that pair: in a
    // set spread evenly in a box, only the points near its corners.
    SpreadBox all;
    all.low = all.high = points.front();
    for (const Lab& p : points) {
        all.low = {std::min(all.low.L, p.L), std::min(all.low.a, p.a), std::min(all.low.b, p.b)};
        all.high = {std::max(all.high.L, p.L), std::max(all.high.a, p.a), std::max(all.high.b, p.b)};
    }
    std::erase_if(points, [&](const Lab& p) {
        SpreadBox alone;
        alone.low = alone.high = p;
        return spreadBound(alone, all) <= best;
    });
    if (points.size() < 2)
        return best;
    const SpreadTree tree(points);
    struct Pending
    {
        double bound;
        int x, y;
    };
    std::vector<Pending> pending{{spreadBound(tree.box(0), tree.box(0)), 0, 0}};
    const auto push = [&](int x, int y) {
        if (const double bound = spreadBound(tree.box(x), tree.box(y)); bound > best)
            pending.push_back({bound, x, y});
    };
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (next.bound <= best)
            continue;
        const SpreadBox& x = tree.box(next.x);
        const SpreadBox& y = tree.box(next.y);
        if (x.leaf() && y.leaf()) {
            for (std::size_t i = x.begin; i < x.end; ++i)
                for (std::size_t j = next.x == next.y ? i + 1 : y.begin; j < y.end; ++j)
                    best = std::max(best, deltaE76(points[i], points[j]));
            continue;
        }
        const std::size_t before = pending.size();
        if (next.x == next.y) {
            push(x.first, x.first);
            push(x.second, x.second);
            push(x.first, x.second);
        } else if (y.leaf() || (!x.leaf() && x.end - x.begin >= y.end - y.begin)) {
            push(x.first, next.y);
            push(x.second, next.y);
        } else {
            push(next.x, y.first);
            push(next.x, y.second);
        }
        // The most promising pair is opened next.
        std::sort(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end(),
                  [](const Pending& p, const Pending& q) { return p.bound < q.bound; });
    }
    return best;
}
