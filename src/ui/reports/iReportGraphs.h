// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/iReportContext.h"

#include <QImage>

// The graphs a report draws, as the run pane holds them: its curve graphs,
// its output curve graph and the graphs of its analysis tool. The run pane
// implements it with its canvases (each drawn by its imageForPrint); where
// there is no pane, RunReportGraphs draws the same graphs from the run.
class iReportGraphs
{
public:
    virtual ~iReportGraphs();

    // The graph in its print layout at factor x (width, height) pixels.
    virtual QImage imageForPrint(ReportGraph graph, int width, int height, bool legend, double factor) = 0;

    // The output curve graph: its channel mode (0 all four curves, 1 to 4
    // cyan, magenta, yellow or black alone), a new mode with its curves
    // rebuilt, and its picture.
    virtual int outputCurveMode() const = 0;
    virtual void setOutputCurveMode(int mode) = 0;
    virtual QImage outputCurveImageForPrint(int width, int height, bool legend, double factor) = 0;
};
