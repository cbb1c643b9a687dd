// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/GraphCanvases.h"

#include "plot/RunChartSeries.h"
#include "session/cSessionDocCurve.h"

namespace {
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
    showSeries(*this, RunChartSeries::density(*mySessionDoc, myCurve));
    redrawChart();
    update();
}

void cOutputCurveCanvas::refreshCurves()
{
    if (!mySessionDoc)
        return;
    showSeries(*this, RunChartSeries::output(*mySessionDoc, mode));
    redrawChart();
    update();
}
