// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/RGBColor.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class cCurve;
class QVcolorList;

// One plot series of a chart canvas. A series samples its source once, when
// it is made; the canvas holds series by shared reference and never changes
// them. What the chart draws depends on the series' class: curves are lines,
// device points are markers, points and aims are circles.
class cPlotItem
{
public:
    cPlotItem() = default;
    cPlotItem(QString name, RGBColor colour) : name(std::move(name)), plotColor(colour) {}
    // Points given directly; the extents are those of the data (0..0
    // without points).
    cPlotItem(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y);
    virtual ~cPlotItem() = default;

    QString name;
    RGBColor plotColor;
    // The dash code: four lengths in pixels from the most significant byte,
    // dash, gap, dash, gap (plotDashPattern).
    std::int32_t plotLineStyle = 0x10000000;
    bool dropShadow = true;
    std::vector<double> dataX;
    std::vector<double> dataY;
    double maxValX = 0;
    double maxValY = 0;
    double minValX = 0;
    double minValY = 0;

    // Extents from the data (0..0 without points).
    void computeExtents();

protected:
    // Appends a point and widens the extents the caller names to include it.
    void appendWidening(double x, double y, bool minX, bool maxX, bool minY, bool maxY);
};

// The curve series: made from a tone curve, sampled at the 256 device values
// 0..255 with x = input / 2.55 (tone value in percent). Their x extent is
// 0..100 whatever the curve holds. A curve without points, or no curve,
// gives a series without points.
class cPlotItem_curve : public cPlotItem
{
public:
    using cPlotItem::cPlotItem;
    std::shared_ptr<cCurve> myCurve;

protected:
    // Name and colour from the curve; false when it gives nothing to sample.
    bool takeCurve(const std::shared_ptr<cCurve>& curve);
};

// y = density of the curve's luminance factor at the input.
class cPlotItem_curveDens : public cPlotItem_curve
{
public:
    explicit cPlotItem_curveDens(const std::shared_ptr<cCurve>& curve);
    cPlotItem_curveDens(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y);
};

// y = the curve's device value / 2.55 (output in percent).
class cPlotItem_curveDevice : public cPlotItem_curve
{
public:
    explicit cPlotItem_curveDevice(const std::shared_ptr<cCurve>& curve);
    cPlotItem_curveDevice(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y);
};

// Markers on a curve without a line: one per given input (device values)
// except the first and the last, which are the ends of the tone scale.
class cPlotItem_curveDevicePoints : public cPlotItem_curve
{
public:
    cPlotItem_curveDevicePoints(const std::shared_ptr<cCurve>& curve, const std::vector<double>& points);
    cPlotItem_curveDevicePoints(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y);
};

// y = the curve's value as it is (a*, b*, delta L, delta F).
class cPlotItem_grayRamp : public cPlotItem_curve
{
public:
    explicit cPlotItem_grayRamp(const std::shared_ptr<cCurve>& curve);
    cPlotItem_grayRamp(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y);
};

// Tone value increase stored in device units: y = value / 2.55; its y
// extent reaches below 0 when the curve does.
class cPlotItem_TVI : public cPlotItem_curve
{
public:
    explicit cPlotItem_TVI(const std::shared_ptr<cCurve>& curve);
    cPlotItem_TVI(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y);
};

// A path through the a*b* plane along the curve's control points (a*, b*),
// in their order; its extents cover the points and the origin.
class cPlotItem_colorRampAB : public cPlotItem_curve
{
public:
    explicit cPlotItem_colorRampAB(const std::shared_ptr<cCurve>& curve);
    cPlotItem_colorRampAB(QString name, RGBColor colour, std::vector<double> a, std::vector<double> b);
};

// Measured colours as a*b* points, one per patch in list order (a patch
// without Lab values at the origin). Extents x 0..100, y 0..0: the graph
// that shows them has fixed ranges.
class cPlotItem_points : public cPlotItem
{
public:
    explicit cPlotItem_points(const std::shared_ptr<QVcolorList>& list);
    cPlotItem_points(std::vector<double> a, std::vector<double> b);
    std::shared_ptr<QVcolorList> mylist;
    std::vector<RGBColor> plotColors;

protected:
    void extractListData();
};

// Aim colours with two tolerance circles each: the diameters, in a*b*
// units, are twice the delta-E warning and critical thresholds of the
// preferences ("MeasurementWarning", 2.5, and "MeasurementCritical", 5, when
// missing), read when the series is made.
class cPlotItem_pointAims : public cPlotItem_points
{
public:
    explicit cPlotItem_pointAims(const std::shared_ptr<QVcolorList>& list);
    cPlotItem_pointAims(std::vector<double> a, std::vector<double> b, double warning = 2.5, double critical = 5);
    std::vector<double> aimSizesGood;
    std::vector<double> aimSizesWarn;
};

// A captioned marker line at one axis value; "y" in any letter case puts it
// on the y axis (a horizontal line), anything else on the x axis.
class cPlotMark
{
public:
    cPlotMark(QString axis, double value, QString caption)
        : caption(std::move(caption)), lineValue(value), myAxis(std::move(axis))
    {
    }
    QString caption;
    double lineValue = 0;
    QString myAxis;

    bool onYAxis() const;
};

// A dash code as a pen's dash pattern. The code's four bytes, from the most
// significant, are the lengths in pixels of a dash, a gap, a dash and a gap;
// the pattern repeats, and a length of 0 adds nothing, so neighbouring gaps
// (or dashes) join. The pattern and the offset are in units of the pen's
// width, as a pen takes them, the pattern starting with a dash; the offset
// puts the line's start where the code starts. A code without both dashes
// and gaps draws a solid line (empty pattern).
struct PlotDashPattern
{
    QList<double> pattern;
    double offset = 0;
    bool solid() const { return pattern.isEmpty(); }
};
PlotDashPattern plotDashPattern(std::int64_t code, double penWidth);
