// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/Curve.h"

#include "color/SpectralTables.h"
#include "foundation/Numerics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>
#include <stdexcept>

namespace {

constexpr double kNoMaximum = -1000000.0;
constexpr double kNoMinimum = 1000000.0;

// Largest (or smallest) value of a row and the y of the first point that has it.
struct Extreme
{
    double value;
    double y;
    bool found;
};

Extreme findExtreme(const std::vector<double>& row, const std::vector<double>& ys, bool largest)
{
    Extreme e{largest ? kNoMaximum : kNoMinimum, 0.0, false};
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (largest ? (e.value < row[i]) : (e.value > row[i])) {
            e.value = row[i];
            e.y = ys[i];
            e.found = true;
        }
    }
    return e;
}

const std::vector<double>& pickRow(int axis, const std::vector<double>& xs, const std::vector<double>& ys)
{
    if (axis == 0)
        return xs;
    if (axis == 1)
        return ys;
    throw std::out_of_range("cCurve: axis must be 0 or 1");
}

std::size_t checkedIndex(int index, std::size_t size)
{
    if (index < 0 || static_cast<std::size_t>(index) >= size)
        throw std::out_of_range("cCurve: index outside the curve");
    return static_cast<std::size_t>(index);
}

// The segment i of an ordered row with before(xs[i], x) and not
// before(xs[i + 1], x): for x strictly between the row's ends there is
// exactly one, and it is the first segment that brackets x (every earlier
// one lies wholly before x, and it cannot have zero width). `before` is
// std::less for a rising row, std::greater for a falling one. Working curves
// are mostly evenly spaced, so the segment where x would lie on an even grid
// (`guess`, from 0 to the last point's index) and its neighbours are tried
// before a bisection.
template <class Before>
std::size_t orderedSegment(const std::vector<double>& xs, double guess, double x, Before before)
{
    const std::size_t last = xs.size() - 2;
    const std::size_t g = guess < static_cast<double>(last) ? static_cast<std::size_t>(guess) : last;
    const auto holds = [&](std::size_t i) { return before(xs[i], x) && !before(xs[i + 1], x); };
    if (holds(g))
        return g;
    if (g > 0 && holds(g - 1))
        return g - 1;
    if (g < last && holds(g + 1))
        return g + 1;
    return static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), x, before) - xs.begin()) - 1;
}

// Units of the segment-start table of an unevenly spaced working curve, a
// power of two.
constexpr std::size_t kUnitsPerSegment = 4;

template <std::size_t N> void fill(std::vector<double>& target, const std::array<double, N>& table)
{
    target.assign(table.begin(), table.end());
}

} // namespace

cCurve::cCurve(QStringView tableName)
{
    curveType = 3;
    initialValue = 380.0;
    spacing = 10.0;
    using namespace SpectralTables;
    struct Named
    {
        const char16_t* name;
        const Table41& (*table)();
    };
    static const Named tables[] = {
        {u"2x", observer2x},
        {u"2y", observer2y},
        {u"2z", observer2z},
        {u"10x", observer10x},
        {u"10y", observer10y},
        {u"10z", observer10z},
        {u"D50", illuminantD50},
        {u"D65", illuminantD65},
        {u"weighted10x", weightingD50x},
        {u"weighted10y", weightingD50y},
        {u"weighted10z", weightingD50z},
    };
    for (const Named& t : tables) {
        if (tableName.compare(QStringView(t.name), Qt::CaseInsensitive) == 0) {
            fill(curveArray1D, t.table());
            return;
        }
    }
}

// --- control points ------------------------------------------------------------

void cCurve::appendControlPoint(double x, double y)
{
    m_cx.push_back(x);
    m_cy.push_back(y);
    m_dirty = true;
}

void cCurve::appendControlPoint(double x, double y, std::shared_ptr<QVcolor> patch)
{
    appendControlPoint(x, y);
    m_colors.push_back(std::move(patch));
}

double cCurve::controlCurveArray2D(int axis, int index) const
{
    const std::vector<double>& row = pickRow(axis, m_cx, m_cy);
    return row[checkedIndex(index, row.size())];
}

void cCurve::setControlCurveArray2D(int axis, int index, double value)
{
    std::vector<double>& row = axis == 0 ? m_cx : m_cy;
    if (axis != 0 && axis != 1)
        throw std::out_of_range("cCurve: axis must be 0 or 1");
    row[checkedIndex(index, row.size())] = value;
    m_dirty = true;
}

std::shared_ptr<QVcolor> cCurve::controlCurveColorN0(int index) const
{
    if (index < 0)
        throw std::out_of_range("cCurve: negative patch index");
    if (static_cast<std::size_t>(index) >= m_colors.size())
        return nullptr;
    return m_colors[static_cast<std::size_t>(index)];
}

double cCurve::maxValControl(int axis)
{
    const Extreme e = findExtreme(pickRow(axis, m_cx, m_cy), m_cy, true);
    if (e.found)
        setMaxLookup(e.y);
    return e.value;
}

double cCurve::minValControl(int axis)
{
    const Extreme e = findExtreme(pickRow(axis, m_cx, m_cy), m_cy, false);
    if (e.found)
        setMinLookup(e.y);
    return e.value;
}

cCurve::PointIndex cCurve::indexPoints(const std::vector<double>& xs, const std::vector<double>& ys)
{
    PointIndex index{kNoMaximum, 0.0, kNoMinimum, 0.0, false, false, PointIndex::Order::Unordered, 0.0};
    bool rising = true, falling = true;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // Strict comparisons: the first of equal extremes wins, as in findExtreme.
        if (index.hiX < xs[i]) {
            index.hiX = xs[i];
            index.hiY = ys[i];
            index.hiFound = true;
        }
        if (index.loX > xs[i]) {
            index.loX = xs[i];
            index.loY = ys[i];
            index.loFound = true;
        }
        if (i > 0) {
            // A NaN makes the row unordered.
            rising = rising && xs[i - 1] <= xs[i];
            falling = falling && xs[i - 1] >= xs[i];
        }
    }
    if (rising)
        index.order = PointIndex::Order::Rising;
    else if (falling)
        index.order = PointIndex::Order::Falling;
    if (index.hiFound && index.loFound && index.loX < index.hiX)
        index.pointsPerX = static_cast<double>(xs.size() - 1) / (index.hiX - index.loX);
    return index;
}

double cCurve::interpolate(const std::vector<double>& xs, const std::vector<double>& ys,
                           const PointIndex& index, double x, bool interpolateX)
{
    if (index.hiFound)
        setMaxLookup(index.hiY);
    if (index.loFound)
        setMinLookup(index.loY);
    // Flat beyond the ends (NaN lands here too).
    if (!(index.loX < x))
        return index.loY;
    if (!(x < index.hiX))
        return index.hiY;
    // From here loX < x < hiX.
    const bool bothEnds = index.hiFound && index.loFound;
    std::size_t i = 0;
    if (&index == &m_index && m_segmentStarts) {
        i = workingSegment(x);
    } else if (bothEnds && index.order == PointIndex::Order::Rising) {
        i = orderedSegment(xs, (x - index.loX) * index.pointsPerX, x, std::less<>());
    } else if (bothEnds && index.order == PointIndex::Order::Falling) {
        i = orderedSegment(xs, (index.hiX - x) * index.pointsPerX, x, std::greater<>());
    } else {
        const auto brackets = [x](double x0, double x1) {
            return (x0 <= x && x <= x1) || (x1 <= x && x <= x0);
        };
        while (i + 1 < xs.size() && !brackets(xs[i], xs[i + 1]))
            ++i;
        if (i + 1 >= xs.size())
            return ys.back();   // not reached: some segment brackets every x strictly inside the range
        if (xs[i] == xs[i + 1]) // zero width: the first of the points that share this x
            return interpolateX ? x : ys[i];
    }
    const double x0 = xs[i], x1 = xs[i + 1];
    if (interpolateX)
        return Numerics::interpolateLPW(x0, x1, x, x0, x1);
    return Numerics::interpolateLPW(x0, x1, x, ys[i], ys[i + 1]);
}

double cCurve::lookupControl(double x, bool interpolateX)
{
    if (m_cx.empty())
        return -1.0;
    return interpolate(m_cx, m_cy, indexPoints(m_cx, m_cy), x, interpolateX);
}

// --- working curve ---------------------------------------------------------------

void cCurve::ensureCurrent()
{
    if (m_dirty)
        calcCurve();
}

void cCurve::prepare()
{
    ensureCurrent();
}

void cCurve::calcCurve()
{
    m_wx.clear();
    m_wy.clear();
    const int n = controlCurve2DpointNum0();
    if (n == 255) {
        m_wx = m_cx;
        m_wy = m_cy;
    } else if (n >= 0) {
        m_wx.reserve(256);
        m_wy.reserve(256);
        const double xFirst = m_cx.front();
        const double xLast = m_cx[static_cast<std::size_t>(n)];
        const double step = (xLast - xFirst) / 255.0;
        // lookupControl(x, false) for each sample, with the control points'
        // ends and order found once rather than 256 times.
        const PointIndex control = indexPoints(m_cx, m_cy);
        double x = xFirst;
        for (int k = 0; k < 256; ++k) {
            appendCurvePoint(x, interpolate(m_cx, m_cy, control, x, false));
            x = x + step;
        }
    }
    indexWorkingCurve();
    m_dirty = false;
}

void cCurve::indexWorkingCurve()
{
    m_index = indexPoints(m_wx, m_wy);
    m_segmentStarts.reset();
    const std::size_t points = m_wx.size();
    const bool ordered = m_index.order != PointIndex::Order::Unordered;
    if (!ordered || !m_index.hiFound || !m_index.loFound || !(m_index.loX < m_index.hiX) || points < 3 ||
        points > std::numeric_limits<std::uint16_t>::max())
        return;
    const bool rising = m_index.order == PointIndex::Order::Rising;
    // The unit of point i, by the lookup's own formula: rounding keeps it
    // monotonic in x, so a point on an earlier unit than x lies before x.
    const auto unit = [&](std::size_t i) {
        return rising ? (m_wx[i] - m_index.loX) * m_index.pointsPerX : (m_index.hiX - m_wx[i]) * m_index.pointsPerX;
    };
    // Evenly spaced rows, most working curves, need no table: the lookup's
    // guess and its neighbours hold every x.
    bool even = true;
    for (std::size_t i = 0; i < points && even; ++i)
        even = std::fabs(unit(i) - static_cast<double>(i)) <= 0.5;
    if (even)
        return;
    // Finer than one unit a segment, so that a lookup seldom steps over more
    // than one point; scaling by a power of two keeps the units exact.
    const std::size_t units = kUnitsPerSegment * (points - 1);
    auto starts = std::make_unique<std::uint16_t[]>(units + 1);
    std::size_t last = 0;
    for (std::size_t k = 0; k <= units; ++k) {
        while (last + 1 < points && unit(last + 1) * kUnitsPerSegment < static_cast<double>(k))
            ++last;
        starts[k] = static_cast<std::uint16_t>(last);
    }
    m_segmentStarts = std::move(starts);
}

std::size_t cCurve::workingSegment(double x) const
{
    const bool rising = m_index.order == PointIndex::Order::Rising;
    const std::size_t segments = m_wx.size() - 1;
    const double u =
        (rising ? (x - m_index.loX) * m_index.pointsPerX : (m_index.hiX - x) * m_index.pointsPerX) * kUnitsPerSegment;
    const std::size_t units = kUnitsPerSegment * segments;
    const std::size_t k = u < static_cast<double>(units - 1) ? static_cast<std::size_t>(u) : units - 1;
    // The segment is the last point before x; it lies between the two
    // entries (the first is before x, the second is the last point that can be).
    std::size_t i = std::min<std::size_t>(m_segmentStarts[k], segments - 1);
    const std::size_t end = std::min<std::size_t>(m_segmentStarts[k + 1], segments - 1);
    const auto before = [rising, x](double xi) { return rising ? xi < x : xi > x; };
    if (end - i > 8) {
        const auto first = m_wx.begin() + static_cast<std::ptrdiff_t>(i) + 1;
        const auto stop = m_wx.begin() + static_cast<std::ptrdiff_t>(end) + 1;
        const auto after = rising ? std::lower_bound(first, stop, x, std::less<>())
                                  : std::lower_bound(first, stop, x, std::greater<>());
        return static_cast<std::size_t>(after - m_wx.begin()) - 1;
    }
    while (i < end && before(m_wx[i + 1]))
        ++i;
    return i;
}

void cCurve::appendCurvePoint(double x, double y)
{
    m_wx.push_back(x);
    m_wy.push_back(y);
}

int cCurve::curve2DpointNum0()
{
    ensureCurrent();
    return static_cast<int>(m_wx.size()) - 1;
}

double cCurve::curveArray2D(int axis, int index)
{
    ensureCurrent();
    const std::vector<double>& row = pickRow(axis, m_wx, m_wy);
    return row[checkedIndex(index, row.size())];
}

void cCurve::setCurveArray2D(int axis, int index, double value)
{
    ensureCurrent();
    if (axis != 0 && axis != 1)
        throw std::out_of_range("cCurve: axis must be 0 or 1");
    std::vector<double>& row = axis == 0 ? m_wx : m_wy;
    row[checkedIndex(index, row.size())] = value;
    m_dirty = true;
}

// The G7 and TVI solves look working curves up hundreds of thousands of
// times: the curve's ends and order are found once per working curve.
double cCurve::lookup(double x)
{
    ensureCurrent();
    if (m_wx.empty())
        return -1.0;
    return interpolate(m_wx, m_wy, m_index, x, false);
}

double cCurve::maxVal(int axis)
{
    ensureCurrent();
    const Extreme e = findExtreme(pickRow(axis, m_wx, m_wy), m_wy, true);
    if (e.found)
        setMaxLookup(e.y);
    return e.value;
}

double cCurve::minVal(int axis)
{
    ensureCurrent();
    const Extreme e = findExtreme(pickRow(axis, m_wx, m_wy), m_wy, false);
    if (e.found)
        setMinLookup(e.y);
    return e.value;
}

double cCurve::item(int index) const
{
    return curveArray1D[checkedIndex(index, curveArray1D.size())];
}

// --- whole curve ----------------------------------------------------------------

void cCurve::clearCurve()
{
    m_cx.clear();
    m_cy.clear();
    m_colors.clear();
    curveArray1D.clear();
    m_wx.clear();
    m_wy.clear();
    m_dirty = true;
}

std::shared_ptr<cCurve> cCurve::clone() const
{
    auto copy = std::make_shared<cCurve>();
    copy->curveType = curveType;
    copy->initialValue = initialValue;
    copy->spacing = spacing;
    copy->name = name;
    copy->curveArray1D = curveArray1D;
    return copy;
}

std::shared_ptr<cCurve> cCurve::clone2D() const
{
    auto copy = std::make_shared<cCurve>();
    copy->name = name;
    for (std::size_t i = 0; i < m_cx.size(); ++i)
        copy->appendControlPoint(m_cx[i], m_cy[i]);
    return copy;
}

// --- built-in density filters ---------------------------------------------------------

void cCurve::loadStatusT(int filter)
{
    curveArray1D.resize(39, 0.0);
    if (const SpectralTables::Table39* t = SpectralTables::statusT(filter))
        fill(curveArray1D, *t);
}

void cCurve::loadStatusE(int filter)
{
    curveArray1D.resize(39, 0.0);
    if (const SpectralTables::Table39* t = SpectralTables::statusE(filter))
        fill(curveArray1D, *t);
}

void cCurve::loadISOdens()
{
    fill(curveArray1D, SpectralTables::isoVisual());
}
