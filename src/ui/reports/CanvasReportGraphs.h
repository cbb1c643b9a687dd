// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/reports/iReportGraphs.h"

#include <QPointer>

#include <array>
#include <functional>

class cQVGraphCanvas2;

// The report graphs of a run pane: its chart canvases, each drawn by the
// chart kit in its print layout. The pane names the canvas of every graph
// and how its output curve graph switches channels; a graph without a
// canvas is drawn by `fallback` (when given).
class CanvasReportGraphs final : public iReportGraphs
{
public:
    struct OutputCurveGraph
    {
        cQVGraphCanvas2* canvas = nullptr;
        std::function<int()> mode;            // the graph's channel mode
        std::function<void(int)> setMode;     // sets it and rebuilds the curves
    };

    CanvasReportGraphs(std::array<cQVGraphCanvas2*, 6> canvases, OutputCurveGraph output,
                       iReportGraphs* fallback = nullptr);

    QImage imageForPrint(ReportGraph graph, int width, int height, bool legend, double factor) override;
    int outputCurveMode() const override;
    void setOutputCurveMode(int mode) override;
    QImage outputCurveImageForPrint(int width, int height, bool legend, double factor) override;

private:
    static void readied(cQVGraphCanvas2* canvas);

    std::array<QPointer<cQVGraphCanvas2>, 6> m_canvases; // in ReportGraph order
    QPointer<cQVGraphCanvas2> m_outputCanvas;
    OutputCurveGraph m_output;
    iReportGraphs* m_fallback;
};
