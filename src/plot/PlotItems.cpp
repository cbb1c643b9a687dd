// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/PlotItems.h"

#include "color/Curve.h"
#include "color/QVcolor.h"
#include "foundation/Numerics.h"
#include "foundation/REALEasyPrefs.h"
#include "measurement/QVcolorList.h"

#include <algorithm>
#include <cmath>

namespace {
// Device values 0..255 as tone values in percent: 255 / 2.55 is exactly 100.
constexpr double kPercent = 2.55;
// One sample per device value 0..255; the sampling loops below divide the loop index by kPercent,
// so x runs from 0 through 0.392 up to 100.
constexpr int kSamples = 256;
} // namespace

// The extents come from the given points; subclasses that want fixed ranges overwrite them after
// this constructor has run.
cPlotItem::cPlotItem(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y)
    : name(std::move(name)), plotColor(colour), dataX(std::move(x)), dataY(std::move(y))
{
    computeExtents();
}

void cPlotItem::computeExtents()
{
    // Takes the smallest and largest finite entry of v into lo and hi; for {NaN, 3, -1} it gives
    // -1..3, and with no finite entry both become 0.
    auto extent = [](const std::vector<double>& v, double& lo, double& hi) {
        bool any = false;
        for (double d : v) {
            if (!std::isfinite(d))
                continue;
            // The first finite value seeds both bounds, because any is still false for it; later
            // values only widen them.
            lo = any ? std::min(lo, d) : d;
            hi = any ? std::max(hi, d) : d;
            any = true;
        }
        if (!any)
            lo = hi = 0;
    };
    extent(dataX, minValX, maxValX);
    extent(dataY, minValY, maxValY);
}

// Only the named extents move; the others keep what the caller set, so a fixed 0..100 x range
// stays fixed while points are added.
void cPlotItem::appendWidening(double x, double y, bool minX, bool maxX, bool minY, bool maxY)
{
    dataX.push_back(x);
    dataY.push_back(y);
    // A sample that is not a number widens nothing: the extent would become
    // one and the chart's range with it.
    if (std::isfinite(x)) {
        if (minX)
            minValX = std::min(minValX, x);
        if (maxX)
            maxValX = std::max(maxValX, x);
    }
    if (std::isfinite(y)) {
        if (minY)
            minValY = std::min(minValY, y);
        if (maxY)
            maxValY = std::max(maxValY, y);
    }
}

// --- curve series ----------------------------------------------------------------

bool cPlotItem_curve::takeCurve(const std::shared_ptr<cCurve>& curve)
{
    // The curve is stored before the null check, so myCurve holds whatever was passed in, null
    // included.
    myCurve = curve;
    if (!curve)
        return false;
    name = curve->name;
    plotColor = curve->curvePlotColor;
    // Nothing to sample: neither control points nor working points.
    return curve->curve2DpointNum0() >= 0;
}

namespace {
// Tone-value series use a fixed 0..100 x range; the sampling loops then pass false for both x
// flags so it is never widened.
void fixPercentX(cPlotItem& item)
{
    item.minValX = 0;
    item.maxValX = 100;
}
} // namespace

// A missing or empty curve leaves the series without points and with 0..0 extents, since
// fixPercentX runs only after takeCurve succeeds.
cPlotItem_curveDens::cPlotItem_curveDens(const std::shared_ptr<cCurve>& curve)
{
    if (!takeCurve(curve))
        return;
    fixPercentX(*this);
    // y starts at 0 and only its maximum is widened, so the range is 0 up to the largest density.
    minValY = 0;
    for (int i = 0; i < kSamples; ++i)
        appendWidening(i / kPercent, Numerics::YasDensity(curve->lookup(i)), false, false, false, true);
}

// The given points set the extents first; only x is then forced to 0..100, and y keeps the data's
// range.
cPlotItem_curveDens::cPlotItem_curveDens(QString name, RGBColor colour, std::vector<double> x,
                                         std::vector<double> y)
    : cPlotItem_curve(std::move(name), colour, std::move(x), std::move(y))
{
    fixPercentX(*this);
}

cPlotItem_curveDevice::cPlotItem_curveDevice(const std::shared_ptr<cCurve>& curve)
{
    if (!takeCurve(curve))
        return;
    fixPercentX(*this);
    // Output device value 255 maps to y = 100, the same scaling as x.
    minValY = 0;
    for (int i = 0; i < kSamples; ++i)
        appendWidening(i / kPercent, curve->lookup(i) / kPercent, false, false, false, true);
}

cPlotItem_curveDevice::cPlotItem_curveDevice(QString name, RGBColor colour, std::vector<double> x,
                                             std::vector<double> y)
    : cPlotItem_curve(std::move(name), colour, std::move(x), std::move(y))
{
    fixPercentX(*this);
}

cPlotItem_curveDevicePoints::cPlotItem_curveDevicePoints(const std::shared_ptr<cCurve>& curve,
                                                         const std::vector<double>& points)
{
    if (!takeCurve(curve))
        return;
    fixPercentX(*this);
    minValY = 0;
    // Starting at 1 and stopping before the last entry skips both ends; with fewer than three
    // entries no marker is made. An entry of 128 gives x = 128 / 2.55, about 50.2.
    for (std::size_t k = 1; k + 1 < points.size(); ++k)
        appendWidening(points[k] / kPercent, curve->lookup(points[k]) / kPercent, false, false, false, true);
}

cPlotItem_curveDevicePoints::cPlotItem_curveDevicePoints(QString name, RGBColor colour, std::vector<double> x,
                                                         std::vector<double> y)
    : cPlotItem_curve(std::move(name), colour, std::move(x), std::move(y))
{
    fixPercentX(*this);
}

cPlotItem_grayRamp::cPlotItem_grayRamp(const std::shared_ptr<cCurve>& curve)
{
    if (!takeCurve(curve))
        return;
    fixPercentX(*this);
    // Both y bounds widen from their starting value of 0, so the y range always contains 0 as well
    // as the curve's values.
    for (int i = 0; i < kSamples; ++i)
        appendWidening(i / kPercent, curve->lookup(i), false, false, true, true);
}

cPlotItem_grayRamp::cPlotItem_grayRamp(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y)
    : cPlotItem_curve(std::move(name), colour, std::move(x), std::move(y))
{
    fixPercentX(*this);
}

cPlotItem_TVI::cPlotItem_TVI(const std::shared_ptr<cCurve>& curve)
{
    if (!takeCurve(curve))
        return;
    fixPercentX(*this);
    // minValY is set to 0 but minY is still widened, so a curve with negative values pulls the
    // lower bound below 0.
    minValY = 0;
    for (int i = 0; i < kSamples; ++i)
        appendWidening(i / kPercent, curve->lookup(i) / kPercent, false, false, true, true);
}

cPlotItem_TVI::cPlotItem_TVI(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y)
    : cPlotItem_curve(std::move(name), colour, std::move(x), std::move(y))
{
    fixPercentX(*this);
}

cPlotItem_colorRampAB::cPlotItem_colorRampAB(const std::shared_ptr<cCurve>& curve)
{
    // The result of takeCurve is not used here: a curve without control points adds no points, and
    // a null curve returns below.
    takeCurve(curve);
    if (!curve)
        return;
    // All four extents start at 0 and each control point widens them, which keeps the origin in
    // view.
    for (int k = 0; k <= curve->controlCurve2DpointNum0(); ++k)
        appendWidening(curve->controlCurveArray2D(0, k), curve->controlCurveArray2D(1, k), true, true, true, true);
}

cPlotItem_colorRampAB::cPlotItem_colorRampAB(QString name, RGBColor colour, std::vector<double> a,
                                             std::vector<double> b)
    : cPlotItem_curve(std::move(name), colour, std::move(a), std::move(b))
{
    // Extents start from 0, so the origin is always in view.
    minValX = std::min(minValX, 0.0);
    maxValX = std::max(maxValX, 0.0);
    minValY = std::min(minValY, 0.0);
    maxValY = std::max(maxValY, 0.0);
}

// --- measurement point series --------------------------------------------------------

cPlotItem_points::cPlotItem_points(const std::shared_ptr<QVcolorList>& list)
    : cPlotItem(list ? list->name : QString(), RGBColor{})
{
    // With a null list extractListData returns at once, leaving an empty series with 0..0 extents.
    mylist = list;
    extractListData();
}

void cPlotItem_points::extractListData()
{
    if (!mylist)
        return;
    // Clearing first lets the data be extracted again from mylist without duplicating points; the
    // three vectors grow together and stay the same length.
    dataX.clear();
    dataY.clear();
    plotColors.clear();
    fixPercentX(*this);
    // maxValY is not touched here, so y keeps whatever upper bound the series already had.
    minValY = 0;
    // colorCount0 is a last index, hence the inclusive bound; a list of 3 patches gives i = 0, 1,
    // 2.
    for (int i = 0; i <= mylist->colorCount0(); ++i) {
        const std::shared_ptr<QVcolor> c = mylist->colorN(i);
        dataX.push_back(c ? c->a() : 0.0);
        dataY.push_back(c ? c->b() : 0.0);
        plotColors.push_back(c ? c->monitorRGB() : RGBColor{});
    }
}

cPlotItem_points::cPlotItem_points(std::vector<double> a, std::vector<double> b)
    : cPlotItem(QString(), RGBColor{}, std::move(a), std::move(b))
{
    fixPercentX(*this);
}

cPlotItem_pointAims::cPlotItem_pointAims(const std::shared_ptr<QVcolorList>& list) : cPlotItem_points(list)
{
    // The thresholds as they are now: a new series follows the preferences.
    const double warning = REALEasyPrefs::GetPrefDouble(u"MeasurementWarning", 2.5);
    const double critical = REALEasyPrefs::GetPrefDouble(u"MeasurementCritical", 5);
    // One diameter per point: a warning threshold of 2.5 gives circles 5 a*b* units across.
    aimSizesGood.assign(dataX.size(), 2 * warning);
    aimSizesWarn.assign(dataX.size(), 2 * critical);
}

cPlotItem_pointAims::cPlotItem_pointAims(std::vector<double> a, std::vector<double> b, double warning,
                                         double critical)
    : cPlotItem_points(std::move(a), std::move(b))
{
    aimSizesGood.assign(dataX.size(), 2 * warning);
    aimSizesWarn.assign(dataX.size(), 2 * critical);
}

// The comparison ignores letter case, so "Y" and "y" both select the y axis.
bool cPlotMark::onYAxis() const { return myAxis.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0; }

// --- dash codes ---------------------------------------------------------------------

PlotDashPattern plotDashPattern(std::int64_t code, double penWidth)
{
    struct Run
    {
        bool dash;
        double length;
    };
    std::vector<Run> runs;
    // i = 0 reads bits 24..31; only the low 32 bits of the code are used. An even i is a dash, an
    // odd i a gap.
    for (int i = 0; i < 4; ++i) {
        const int length = int((code >> (8 * (3 - i))) & 0xFF);
        if (length == 0)
            continue;
        const bool dash = i % 2 == 0;
        // Zero bytes are skipped, so runs of one kind that become neighbours merge: 0x04000300
        // gives one dash of 7 and no gap.
        if (!runs.empty() && runs.back().dash == dash)
            runs.back().length += length;
        else
            runs.push_back({dash, double(length)});
    }
    const bool anyDash = std::any_of(runs.begin(), runs.end(), [](const Run& r) { return r.dash; });
    const bool anyGap = std::any_of(runs.begin(), runs.end(), [](const Run& r) { return !r.dash; });
    PlotDashPattern result;
    // Without both kinds there is nothing to alternate; the default code 0x10000000 holds a single
    // dash and gives a solid line.
    if (!anyDash || !anyGap)
        return result;
    // The pattern repeats: a last run of the first run's kind joins it, and
    // the code's start then lies that far into the joined run.
    double start = 0;
    // For code 0x00030205 the runs are gap 3, dash 2, gap 5; the last gap joins the first, giving
    // gap 8, dash 2 with start 5.
    if (runs.size() > 1 && runs.front().dash == runs.back().dash) {
        start = runs.back().length;
        runs.front().length += runs.back().length;
        runs.pop_back();
    }
    // A pen's pattern starts with a dash.
    if (!runs.front().dash) {
        double total = 0;
        for (const Run& r : runs)
            total += r.length;
        // Rotating the leading gap to the end moves the code's start forward by the other runs'
        // length: in the case above start becomes 5 + 2 = 7 on the pattern dash 2, gap 8.
        start += total - runs.front().length;
        std::rotate(runs.begin(), runs.begin() + 1, runs.end());
    }
    // A pen width of zero or less counts as 1, so lengths stay in pixels; with width 2 the pattern
    // dash 2, gap 8 becomes 1, 4 and the offset 3.5.
    const double unit = penWidth > 0 ? penWidth : 1.0;
    for (const Run& r : runs)
        result.pattern.append(r.length / unit);
    result.offset = start / unit;
    return result;
}
