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

constexpr RGBColor kGrayA{242, 8, 132};
constexpr RGBColor kGrayB{0, 0, 212};

// The aggregate's curve `index`, coloured; null without an aggregate.
std::shared_ptr<cCurve> aggregateCurve(cSessionDocCurve* run, int index, RGBColor colour)
{
    if (!run || !run->agListAvailable || !run->agList)
        return nullptr;
    std::shared_ptr<cCurve> curve = run->agList->grayBalcurves(index);
    if (curve)
        curve->curvePlotColor = colour;
    return curve;
}

// The gray-balance series: CMY a* and b* along the tone scale.
QList<std::shared_ptr<cPlotItem>> grayBalanceSeries(cSessionDocCurve* run)
{
    QList<std::shared_ptr<cPlotItem>> items;
    if (auto a = aggregateCurve(run, 8, kGrayA))
        items.append(std::make_shared<cPlotItem_grayRamp>(a));
    if (auto b = aggregateCurve(run, 9, kGrayB))
        items.append(std::make_shared<cPlotItem_grayRamp>(b));
    return items;
}

// The tone value increase series: K first, then C, M and Y.
QList<std::shared_ptr<cPlotItem>> tviSeries(cSessionDocCurve* run)
{
    QList<std::shared_ptr<cPlotItem>> items;
    const std::pair<int, RGBColor> channels[] = {
        {13, {0, 0, 0}}, {10, {0, 255, 255}}, {11, {255, 0, 255}}, {12, {255, 255, 0}}};
    for (const auto& [index, colour] : channels)
        if (auto curve = aggregateCurve(run, index, colour))
            items.append(std::make_shared<cPlotItem_TVI>(curve));
    return items;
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
    for (const auto& item : grayBalanceSeries(mySessionDoc.get()))
        canvasGrayBalanceGM()->addPlotItem(item);
}

void ccG7runs::canvasTVIGM_refreshCurves()
{
    for (const auto& item : tviSeries(mySessionDoc.get()))
        canvasTVIGM()->addPlotItem(item);
}

void ccG7runs::ccAnalyzeColorTool_ISOgraphRefreshCurves()
{
    cSessionDocCurve* run = mySessionDoc.get();
    if (!run || !run->agListAvailable || !run->agList)
        return;
    ccCurveCompTool* tool = ccAnalyzeColorTool();
    const QString graph = QStringLiteral("CanvasISO");
    // The secondaries' and primaries' a*b* ramps; cyan a little darker than
    // its pure colour, so that it reads on the light backdrop.
    const std::pair<int, RGBColor> ramps[] = {{3, {255, 0, 0}},   {4, {0, 255, 0}},   {5, {0, 0, 255}},
                                              {0, {0, 225, 225}}, {1, {255, 0, 255}}, {2, {255, 255, 0}}};
    for (const auto& [index, colour] : ramps)
        if (auto curve = aggregateCurve(run, index, colour))
            tool->addPlotItem(graph, std::make_shared<cPlotItem_colorRampAB>(curve));
    if (auto solids = run->agList->primariesSecondaries())
        tool->addPlotItem(graph, std::make_shared<cPlotItem_points>(solids));
    if (const auto test = tool->curTest(); test && test->myRef)
        if (const auto reference = test->myRef->asColorList())
            if (auto aims = reference->primariesSecondaries())
                tool->addPlotItem(graph, std::make_shared<cPlotItem_pointAims>(aims));
}

void ccG7runs::ccAnalyzeColorTool_abGraphRefreshCurves()
{
    ccCurveCompTool* tool = ccAnalyzeColorTool();
    for (const auto& item : grayBalanceSeries(mySessionDoc.get()))
        tool->addPlotItem(QStringLiteral("canvasGrayBalance"), item);
    tool->update();
}

void ccG7runs::ccAnalyzeColorTool_TVIgraphRefreshCurves()
{
    for (const auto& item : tviSeries(mySessionDoc.get()))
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
