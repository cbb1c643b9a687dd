// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "ui/graphs/PlotItems.h"

#include "color/Curve.h"

#include <algorithm>
#include <cmath>

cPlotItem::cPlotItem(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y)
    : name(std::move(name)), plotColor(colour), dataX(std::move(x)), dataY(std::move(y))
{
    computeExtents();
}

void cPlotItem::computeExtents()
{
    // Non-finite values are skipped and the first finite value seeds both bounds: {NaN, 3, -1,
    // inf} gives -1..3. An empty or all non-finite vector gives 0..0.
    auto extent = [](const std::vector<double>& v, double& lo, double& hi) {
        bool any = false;
        for (double d : v) {
            if (!std::isfinite(d))
                continue;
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

namespace {
// Overwrites only the x extents with 0..100 and leaves y from the data; it must run after
// computeExtents, which would otherwise reset x.
void percentAxis(cPlotItem& item)
{
    item.minValX = 0;
    item.maxValX = 100;
}
} // namespace

// The base constructor computes extents from the data first, then x is fixed to 0..100 whatever
// the data span.
cPlotItem_curveDens::cPlotItem_curveDens(QString name, RGBColor colour, std::vector<double> x,
                                         std::vector<double> y)
    : cPlotItem_curve(std::move(name), colour, std::move(x), std::move(y))
{
    percentAxis(*this);
}

// The base is default-constructed, so name, colour and data are filled here. A negative
// curve2DpointNum0() leaves the data empty, giving y 0..0 and x 0..100.
cPlotItem_curveDevice::cPlotItem_curveDevice(cCurve& curve)
{
    name = curve.name;
    plotColor = curve.curvePlotColor;
    if (curve.curve2DpointNum0() >= 0) {
        dataX.reserve(256);
        dataY.reserve(256);
        for (int input = 0; input < 256; ++input) {
            // The 0..255 scale is mapped to 0..100: input 51 plots at x 20 and a lookup value of
            // 255 at y 100.
            dataX.push_back(input / 2.55);
            dataY.push_back(curve.lookup(input) / 2.55);
        }
    }
    // Extents are computed only after the samples are in, and the percent axis set after that so
    // it wins.
    computeExtents();
    percentAxis(*this);
}

cPlotItem_curveDevice::cPlotItem_curveDevice(QString name, RGBColor colour, std::vector<double> x,
                                             std::vector<double> y)
    : cPlotItem_curve(std::move(name), colour, std::move(x), std::move(y))
{
    percentAxis(*this);
}

cPlotItem_curveDevicePoints::cPlotItem_curveDevicePoints(cCurve& curve, const std::vector<double>& points)
{
    name = curve.name;
    plotColor = curve.curvePlotColor;
    // The first and last inputs are skipped: points {0, 64, 128, 255} give markers at 64 and 128
    // only. With fewer than three inputs nothing is plotted; starting at 1 and testing i + 1 keeps
    // an empty vector from underflowing.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        dataX.push_back(points[i] / 2.55);
        dataY.push_back(curve.lookup(points[i]) / 2.55);
    }
    computeExtents();
    percentAxis(*this);
}

// Derives from cPlotItem directly, not cPlotItem_curve, so it is not treated as a curve series.
cPlotItem_curveDevicePoints::cPlotItem_curveDevicePoints(QString name, RGBColor colour, std::vector<double> x,
                                                         std::vector<double> y)
    : cPlotItem(std::move(name), colour, std::move(x), std::move(y))
{
    percentAxis(*this);
}

cPlotItem_grayRamp::cPlotItem_grayRamp(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y)
    : cPlotItem_curve(std::move(name), colour, std::move(x), std::move(y))
{
    percentAxis(*this);
}

cPlotItem_TVI::cPlotItem_TVI(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y)
    : cPlotItem_curve(std::move(name), colour, std::move(x), std::move(y))
{
    percentAxis(*this);
}

// Extents come from the data, then stretch to take in 0: a values 10..30 give x 0..30, and b
// values -8..-2 give y -8..0.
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

// No name and a default colour; the base computes extents, then x is set to 0..100 like the curve
// kinds.
cPlotItem_points::cPlotItem_points(std::vector<double> a, std::vector<double> b)
    : cPlotItem(QString(), RGBColor{}, std::move(a), std::move(b))
{
    percentAxis(*this);
}

cPlotItem_pointAims::cPlotItem_pointAims(std::vector<double> a, std::vector<double> b, double warning,
                                         double critical)
    : cPlotItem(QString(), RGBColor{}, std::move(a), std::move(b))
{
    percentAxis(*this);
    // One size per point in each list, twice the given value: the defaults 2.5 and 5 give 5 and 10
    // for every point.
    aimSizesGood.assign(dataX.size(), 2 * warning);
    aimSizesWarn.assign(dataX.size(), 2 * critical);
}
