// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include "foundation/RGBColor.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class cCurve;

// One plot series of a chart canvas. The canvas holds series by shared
// reference and never changes them; what the chart draws depends on the
// series' class (curves are lines, points and aims are symbols).
class cPlotItem
{
public:
    cPlotItem() = default;
    cPlotItem(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y);
    virtual ~cPlotItem() = default;

    QString name;
    RGBColor plotColor;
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
};

// The curve series. The tone-curve kinds span x 0..100 whatever their data.
class cPlotItem_curve : public cPlotItem
{
public:
    using cPlotItem::cPlotItem;
};

class cPlotItem_curveDens : public cPlotItem_curve
{
public:
    cPlotItem_curveDens(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y);
};

class cPlotItem_curveDevice : public cPlotItem_curve
{
public:
    // Sampled at the 256 inputs 0..255: x = input / 2.55, y = value / 2.55.
    explicit cPlotItem_curveDevice(cCurve& curve);
    cPlotItem_curveDevice(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y);
};

// Markers on a curve without a line: one per given input except the first
// and the last.
class cPlotItem_curveDevicePoints : public cPlotItem
{
public:
    cPlotItem_curveDevicePoints(cCurve& curve, const std::vector<double>& points);
    cPlotItem_curveDevicePoints(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y);
};

class cPlotItem_grayRamp : public cPlotItem_curve
{
public:
    cPlotItem_grayRamp(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y);
};

class cPlotItem_TVI : public cPlotItem_curve
{
public:
    cPlotItem_TVI(QString name, RGBColor colour, std::vector<double> x, std::vector<double> y);
};

// A path through the a*b* plane; its extents come from its data, from 0.
class cPlotItem_colorRampAB : public cPlotItem_curve
{
public:
    cPlotItem_colorRampAB(QString name, RGBColor colour, std::vector<double> a, std::vector<double> b);
};

// Measured colours as a*b* points.
class cPlotItem_points : public cPlotItem
{
public:
    cPlotItem_points(std::vector<double> a, std::vector<double> b);
};

// Aim colours with two tolerance circles each; the sizes are diameters in
// a*b* units.
class cPlotItem_pointAims : public cPlotItem
{
public:
    cPlotItem_pointAims(std::vector<double> a, std::vector<double> b, double warning = 2.5, double critical = 5);
    std::vector<double> aimSizesGood;
    std::vector<double> aimSizesWarn;
};

// A captioned marker line at one axis value; "y" in any letter case puts it
// on the y axis, anything else on the x axis.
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
};
