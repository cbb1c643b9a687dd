// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/graphs/cQVGraphCanvas2.h"

#include <QString>

#include <memory>

class cSessionDocCurve;

// The five chart kinds every pane shows. The density and output charts fill
// themselves from their run; the gray-balance, ISO and TVI charts are filled
// by their owner (in its refreshCurvesEvent handler or directly), and their
// kind gives them their own axis ranges.

// Neutral print density of a run: `myCurve` "K" or "CMY" (any letter case).
class cCurveCanvas : public cQVGraphCanvas2
{
    Q_OBJECT
public:
    using cQVGraphCanvas2::cQVGraphCanvas2;
    QString myCurve;
    std::shared_ptr<cSessionDocCurve> mySessionDoc;

    // Without a run the chart keeps what it shows.
    void refreshCurves() override;
};

class cGraybalCanvas : public cQVGraphCanvas2
{
    Q_OBJECT
public:
    using cQVGraphCanvas2::cQVGraphCanvas2;
    Kind chartKind() const override { return Kind::Graybal; }
    QString myCurve;
    std::shared_ptr<cSessionDocCurve> mySessionDoc;
    // Read by the owner's handler: true adds the black gray-balance curves.
    bool showBlackCurve = false;
};

// The run's output correction curves; `mode` is the output tab: 0 all,
// 1 cyan, 2 magenta, 3 yellow, 4 black.
class cOutputCurveCanvas : public cQVGraphCanvas2
{
    Q_OBJECT
public:
    using cQVGraphCanvas2::cQVGraphCanvas2;
    int mode = 0;
    QString myCurve;
    std::shared_ptr<cSessionDocCurve> mySessionDoc;

    bool isOutputCurveCanvas() const override { return true; }
    // Without a run the chart keeps what it shows.
    void refreshCurves() override;
};

// The square a*b* chart.
class cISOcurveCanvas : public cQVGraphCanvas2
{
    Q_OBJECT
public:
    using cQVGraphCanvas2::cQVGraphCanvas2;
    Kind chartKind() const override { return Kind::ISO; }
    // The plane as the comparison graphs show it: both axes through the
    // origin, a* and b* from -range to range on a square plot with narrow
    // margins, over the a*b* plane's colours.
    void setupInkPlane(double range);
    QString myCurve;
    std::shared_ptr<cSessionDocCurve> mySessionDoc;
};

class cTVIcurveCanvas : public cQVGraphCanvas2
{
    Q_OBJECT
public:
    using cQVGraphCanvas2::cQVGraphCanvas2;
    Kind chartKind() const override { return Kind::TVI; }
    QString myCurve;
    std::shared_ptr<cSessionDocCurve> mySessionDoc;
};
