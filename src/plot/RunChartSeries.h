// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/RGBColor.h"
#include "plot/PlotItems.h"

#include <QList>
#include <QStringView>

#include <memory>

class QVcolorList;
class cSessionDocRoot;

// The series and marks of a chart, in drawing order.
struct ChartSeries
{
    QList<std::shared_ptr<cPlotItem>> items;
    QList<std::shared_ptr<cPlotMark>> marks;
};

// What the run pane's self-filling charts show of a run. Each series takes
// its colour from its curve, so the curve's plot colour is set first (the
// run keeps it until the next refresh sets it again).
namespace RunChartSeries {

// Output correction curves: 0 all channels, 1 cyan, 2 magenta, 3 yellow,
// 4 black. A single channel's full curve is drawn in this grey under its
// control-point curve.
inline constexpr RGBColor kFullCurveGray{0x7F, 0x7F, 0x7F};

// The neutral print density chart of `which` ("K" or "CMY", any letter
// case): the selected measurement set's ramp, the aggregate's with a mark
// at its maximum density ("Max Density: 1.65"), and the aim.
ChartSeries density(cSessionDocRoot& run, QStringView which);

// The output chart in `mode`. Control points of a channel give a marker
// series followed by its line; nothing without the aggregate or for a mode
// outside 0..4. Without gray balance the run has only the cyan curve for
// the three colours, and the magenta and yellow views show it.
ChartSeries output(cSessionDocRoot& run, int mode);

// The aggregate's CMY a* and b* along the tone scale (magenta-red and
// blue), with `black` also the black ramp's a* and b* (dark and light
// grey); nothing without the aggregate.
ChartSeries grayBalance(cSessionDocRoot& run, bool black = false);
inline constexpr RGBColor kBlackAstarGray{0x40, 0x40, 0x40};
inline constexpr RGBColor kBlackBstarGray{0x9A, 0x9A, 0x9A};

// The aggregate's tone value increase: black first, then cyan, magenta and
// yellow; nothing without the aggregate.
ChartSeries tvi(cSessionDocRoot& run);

// The a*b* plane of the aggregate: its three secondaries' and three
// primaries' ramps, its solids, and the reference's solids as aims (when a
// reference list is given) with the delta-E circles of the preferences.
ChartSeries inkPlane(cSessionDocRoot& run, const QVcolorList* reference);

// The caption of the maximum-density mark.
QString maxDensityCaption(double density);

} // namespace RunChartSeries
