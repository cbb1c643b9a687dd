// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/GraphCanvases.h"

#include "plot/RunChartSeries.h"
#include "ui/graphs/Backdrops.h"
#include "session/cSessionDocCurve.h"

namespace {
// The chart's plot items are cleared before the series' items go in, so calling this again
// replaces the curves instead of stacking a second copy; marks are only added here.
void showSeries(ChartCanvasModel& chart, const ChartSeries& series)
{
    chart.clearPlotItems();
    for (const auto& item : series.items)
        chart.addPlotItem(item);
    for (const auto& mark : series.marks)
        chart.addMark(mark);
}
} // namespace

void cCurveCanvas::refreshCurves()
{
    if (!mySessionDoc)
        return;
    // The series is rebuilt from the run and `myCurve` on each refresh; the chart is redrawn only
    // after all items and marks are in, then a repaint is scheduled.
    showSeries(*this, RunChartSeries::density(*mySessionDoc, myCurve));
    redrawChart();
    update();
}

void cOutputCurveCanvas::refreshCurves()
{
    if (!mySessionDoc)
        return;
    // `mode` picks which output curves the series holds, so changing the tab needs another refresh
    // to show.
    showSeries(*this, RunChartSeries::output(*mySessionDoc, mode));
    redrawChart();
    update();
}

void cISOcurveCanvas::setupInkPlane(double range)
{
    // The ranges are symmetric about zero: range 50 gives -50..50 on both axes.
    axisAtOriginX = true;
    axisAtOriginY = true;
    graphMinX = -range;
    graphMaxX = range;
    graphMinY = -range;
    graphMaxY = range;
    keepSquare = true;
    marginLeft = 2;
    marginRight = 2;
    marginTop = 2;
    // The backdrop is built only while none is set, so a later call with another range moves the
    // axes but keeps the first backdrop.
    if (backdrop().isNull()) {
        setBackdrop(backdrops::abPlane(256, 82, range));
        setupBackdrop(0, 0);
    }
}
