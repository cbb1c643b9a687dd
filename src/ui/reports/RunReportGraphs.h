// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/reports/iReportGraphs.h"

#include <functional>
#include <memory>

class cCompTest_G7;
class cSessionDocCurve;

// The report graphs drawn straight from a run and its G7 comparison, for
// reports printed without a run pane's canvases: neutral print density of
// the CMY gray and of black (aim and measured), the output curves, the G7
// test's weighted delta-L* and delta-F* over the tone scale, and through
// the pane's chart kinds the ink a*b* plane and the tone value increase.
class RunReportGraphs final : public iReportGraphs
{
public:
    RunReportGraphs(std::shared_ptr<cSessionDocCurve> run, std::function<std::shared_ptr<cCompTest_G7>()> g7Test);

    QImage imageForPrint(ReportGraph graph, int width, int height, bool legend, double factor) override;
    int outputCurveMode() const override { return m_mode; }
    void setOutputCurveMode(int mode) override { m_mode = mode; }
    QImage outputCurveImageForPrint(int width, int height, bool legend, double factor) override;

private:
    // The a*b* plane and the TVI, drawn by the chart kinds of the run pane.
    QImage chartOfRun(ReportGraph graph, int width, int height, bool legend, double factor);

    std::shared_ptr<cSessionDocCurve> m_run;
    std::function<std::shared_ptr<cCompTest_G7>()> m_g7Test;
    int m_mode = 0;
};
