// SPDX-License-Identifier: GPL-3.0-or-later
// The run pane's graphs: binding them to the run when they open, the
// series each shows, redrawing after a change, the output graph's channel
// tabs, and growing a graph over its tab and back.
#include "ui/runpane/ccG7runs.h"

#include "color/Curve.h"
#include "compare/CompToolDatum.h"
#include "measurement/AggregateList.h"
#include "measurement/QVcolorList.h"
#include "plot/PlotItems.h"
#include "plot/RunChartSeries.h"
#include "session/cSessionDocCurve.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/QVlistBox.h"
#include "ui/graphs/ChartTabBinding.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/graphs/cCurveColorPatch.h"

#include <QGroupBox>
#include <QTabBar>
#include <QTabWidget>

namespace {

// The run's series of a kind, from the pane's run (none without one).
QList<std::shared_ptr<cPlotItem>> seriesOf(cSessionDocCurve* run, ChartSeries (*kind)(cSessionDocRoot&))
{
    return run ? kind(*run).items : QList<std::shared_ptr<cPlotItem>>();
}

} // namespace

// --- binding at open --------------------------------------------------------------------------

void ccG7runs::IdealCurveColor_Open()
{
    IdealCurveColor()->mySessionDoc = mySessionDoc;
    IdealCurveColor()->open();
}

void ccG7runs::averagedCurveColor_Open()
{
    averagedCurveColor()->mySessionDoc = mySessionDoc;
    averagedCurveColor()->open();
}

void ccG7runs::selectedCurveColor_Open()
{
    selectedCurveColor()->mySessionDoc = mySessionDoc;
    selectedCurveColor()->open();
}

void ccG7runs::canvasCurveCMY_Open()
{
    canvasCurveCMY()->mySessionDoc = mySessionDoc;
    canvasCurveCMY()->myCurve = QStringLiteral("CMY");
}

void ccG7runs::canvasCurveK_Open()
{
    canvasCurveK()->mySessionDoc = mySessionDoc;
    canvasCurveK()->myCurve = QStringLiteral("K");
}

void ccG7runs::canvasGrayBalanceGM_Open()
{
    canvasGrayBalanceGM()->mySessionDoc = mySessionDoc;
    canvasGrayBalanceGM()->myCurve = QStringLiteral("GrayBalance");
}

void ccG7runs::canvasTVIGM_Open()
{
    canvasTVIGM()->mySessionDoc = mySessionDoc;
}

void ccG7runs::canvasOutputCurves_Open()
{
    cOutputCurveCanvas* graph = canvasOutputCurves();
    graph->myCurve = QStringLiteral("Output Curves");
    graph->mySessionDoc = mySessionDoc;
    graph->flatCurveLine = true;
    if (!m_outputStrip)
        m_outputStrip = std::make_unique<ChartTabBinding>(tabPanelOutput(), m_layout);
    graph->attachTabPanel(m_outputStrip.get());
    // The graph moved down by the strip's height; the layout keeps it there.
    relock(graph, EdgeLayout::LockAll);
    outputCurveSpaceRight = ListBoxOutput()->x() - (graph->x() + graph->width());
    outputCurveSpaceBottom = GroupBoxGrayAims()->y() - (graph->y() + graph->height());
}

void ccG7runs::tabPanelOutput_Open()
{
    CustomTabPanelTabs* strip = tabPanelOutput();
    strip->setDrawSeparator(false);
    for (const char* caption : {"All", "Cyan", "Magenta", "Yellow", "Black"})
        strip->appendTab(QString::fromLatin1(caption));
    const QSignalBlocker block(strip);
    strip->setValue(0);
}

void ccG7runs::ccAnalyzeColorTool_Open()
{
    ccCurveCompTool* tool = ccAnalyzeColorTool();
    const std::weak_ptr<cSessionDocCurve> run = mySessionDoc;
    tool->sessDocLookup = [run] { return run.lock(); };
    tool->sessDocSourceLookup = [run]() -> std::shared_ptr<cSessionDocCurve> {
        const auto r = run.lock();
        return r ? r->mySourceCurveDoc : nullptr;
    };
    tool->setup(QStringLiteral("inRun"));
}

// --- what the graphs show ------------------------------------------------------------------------

void ccG7runs::canvasGrayBalanceGM_refreshCurves()
{
    cGraybalCanvas* graph = canvasGrayBalanceGM();
    if (mySessionDoc)
        for (const auto& item : RunChartSeries::grayBalance(*mySessionDoc, graph->showBlackCurve).items)
            graph->addPlotItem(item);
}

void ccG7runs::canvasTVIGM_refreshCurves()
{
    for (const auto& item : seriesOf(mySessionDoc.get(), &RunChartSeries::tvi))
        canvasTVIGM()->addPlotItem(item);
}

void ccG7runs::ccAnalyzeColorTool_ISOgraphRefreshCurves()
{
    cSessionDocCurve* run = mySessionDoc.get();
    if (!run)
        return;
    ccCurveCompTool* tool = ccAnalyzeColorTool();
    const auto test = tool->curTest();
    const std::shared_ptr<QVcolorList> reference = test && test->myRef ? test->myRef->asColorList() : nullptr;
    for (const auto& item : RunChartSeries::inkPlane(*run, reference.get()).items)
        tool->addPlotItem(QStringLiteral("CanvasISO"), item);
}

void ccG7runs::ccAnalyzeColorTool_abGraphRefreshCurves()
{
    ccCurveCompTool* tool = ccAnalyzeColorTool();
    // While a drag passes over the graph it shows the black ramp's too.
    if (mySessionDoc)
        for (const auto& item :
             RunChartSeries::grayBalance(*mySessionDoc, tool->canvasGrayBalance()->showBlackCurve).items)
            tool->addPlotItem(QStringLiteral("canvasGrayBalance"), item);
    tool->update();
}

void ccG7runs::ccAnalyzeColorTool_TVIgraphRefreshCurves()
{
    for (const auto& item : seriesOf(mySessionDoc.get(), &RunChartSeries::tvi))
        ccAnalyzeColorTool()->addPlotItem(QStringLiteral("canvasTVI"), item);
}

// --- redrawing -------------------------------------------------------------------------------------

void ccG7runs::refreshGraphs(bool selectionOnly)
{
    busy(true);
    canvasCurveK()->refreshCurves();
    canvasCurveCMY()->refreshCurves();
    canvasGrayBalanceGM()->refreshCurves();
    canvasTVIGM()->refreshCurves();
    if (!selectionOnly) {
        // The comparison graphs are drawn when their tab is shown.
        // The results list is redrawn with them: a test whose run changed
        // reports again.
        if (m_shownPage == PageAnalyze)
            ccAnalyzeColorTool()->refreshCurrentTest();
        else
            m_analyzeStale = true;
        canvasOutputCurves()->refreshCurves();
    }
    busy(false);
}

void ccG7runs::tabPanelOutput_TabChanged(int index)
{
    canvasOutputCurves()->mode = index;
    canvasOutputCurves()->refreshCurves();
}

// --- growing and shrinking ----------------------------------------------------------------------------

QRect ccG7runs::expandedRect(const QWidget* graph) const
{
    // The page area of the tab panel, below its tabs.
    QTabWidget* tabs = TabPanel1();
    QRect r = tabs->geometry();
    r.setTop(r.top() + tabs->tabBar()->height() + 4);
    r.adjust(6, 0, -6, -6);
    if (graph == canvasOutputCurves())
        r.adjust(0, 57, 0, 57 - 72);
    return r;
}

void ccG7runs::graphExpanding(cQVGraphCanvas2* graph, bool expanded, QWidget* keep)
{
    if (expanded) {
        // While grown the graph fills the tab; the pane's resizing keeps it so.
        m_layout->remove(graph);
        graph->setGeometry(expandedRect(graph));
        if (graph->useTabPanel)
            graph->bondTabPanel();
        graph->raise();
        if (keep)
            keep->raise();
    } else {
        // Back in its designed place for the pane's present size.
        m_layout->add(graph, designRect(graph), EdgeLayout::Locks(m_paneLocks.value(graph)));
        if (graph->useTabPanel)
            graph->bondTabPanel();
    }
    hidePanelSiblings(graph, expanded, keep);
    graph->redrawChart();
}

void ccG7runs::canvasCurveCMY_expanding(bool expanded)
{
    graphExpanding(canvasCurveCMY(), expanded, nullptr);
}

void ccG7runs::canvasCurveK_expanding(bool expanded)
{
    graphExpanding(canvasCurveK(), expanded, nullptr);
}

void ccG7runs::canvasGrayBalanceGM_expanding(bool expanded)
{
    graphExpanding(canvasGrayBalanceGM(), expanded, nullptr);
}

void ccG7runs::canvasTVIGM_expanding(bool expanded)
{
    graphExpanding(canvasTVIGM(), expanded, nullptr);
}

void ccG7runs::canvasOutputCurves_expanding(bool expanded)
{
    cOutputCurveCanvas* graph = canvasOutputCurves();
    graphExpanding(graph, expanded, tabPanelOutput());
    if (!expanded) {
        // Fit the table and the bottom edge as they are now, with the gaps
        // measured when the graph opened.
        graph->resize(ListBoxOutput()->x() - graph->x() - outputCurveSpaceRight,
                      GroupBoxGrayAims()->y() - graph->y() - outputCurveSpaceBottom);
        relock(graph, EdgeLayout::LockAll);
        graph->bondTabPanel();
        graph->redrawChart();
    }
}
