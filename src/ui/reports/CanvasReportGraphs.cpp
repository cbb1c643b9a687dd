// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/reports/CanvasReportGraphs.h"

#include "ui/graphs/cQVGraphCanvas2.h"

CanvasReportGraphs::CanvasReportGraphs(std::array<cQVGraphCanvas2*, 6> canvases, OutputCurveGraph output,
                                       iReportGraphs* fallback)
    : m_outputCanvas(output.canvas), m_output(std::move(output)), m_fallback(fallback)
{
    // The raw pointers become QPointers, so a canvas destroyed later reads as null and its graph
    // goes to the fallback.
    for (std::size_t i = 0; i < canvases.size(); ++i)
        m_canvases[i] = canvases[i];
}

QImage CanvasReportGraphs::imageForPrint(ReportGraph graph, int width, int height, bool legend, double factor)
{
    // The ReportGraph value indexes the six canvases in the order the constructor received them.
    cQVGraphCanvas2* canvas = m_canvases[static_cast<std::size_t>(graph)];
    if (canvas) {
        readied(canvas);
        return canvas->imageForPrint(width, height, legend, factor);
    }
    // Without a canvas or a fallback the image is null.
    return m_fallback ? m_fallback->imageForPrint(graph, width, height, legend, factor) : QImage();
}

void CanvasReportGraphs::readied(cQVGraphCanvas2* canvas)
{
    // A graph whose page was never shown has not opened: it opens (its
    // owner binds it to the run) and fills itself now.
    if (canvas->isOpened())
        return;
    // open comes before refreshCurves; a canvas that is already opened is left as it is, so its
    // curves are not rebuilt for every print.
    canvas->open();
    canvas->refreshCurves();
}

int CanvasReportGraphs::outputCurveMode() const
{
    // Both the canvas and the mode getter are needed; otherwise the fallback answers, or 0 when
    // there is none.
    if (m_outputCanvas && m_output.mode)
        return m_output.mode();
    return m_fallback ? m_fallback->outputCurveMode() : 0;
}

void CanvasReportGraphs::setOutputCurveMode(int mode)
{
    // A missing setter passes the mode to the fallback, even when the canvas exists.
    if (m_outputCanvas && m_output.setMode)
        m_output.setMode(mode);
    else if (m_fallback)
        m_fallback->setOutputCurveMode(mode);
}

QImage CanvasReportGraphs::outputCurveImageForPrint(int width, int height, bool legend, double factor)
{
    if (m_outputCanvas) {
        readied(m_outputCanvas);
        return m_outputCanvas->imageForPrint(width, height, legend, factor);
    }
    return m_fallback ? m_fallback->outputCurveImageForPrint(width, height, legend, factor) : QImage();
}
