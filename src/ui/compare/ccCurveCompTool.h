// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/CompResults.h"
#include "compare/CompareTestSet.h"
#include "compare/ComparisonTest.h"
#include "ui/controls/iCurvePane.h"
#include "ui/graphs/cQVGraphCanvas2.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CustomTabPanelTabs;
class EdgeLayout;
class QDropEvent;
class QStackedWidget;
class QVlistBox;
class QVpopupMenu;
class cPlotItem;
class cGraybalCanvas;
class cISOcurveCanvas;
class cTVIcurveCanvas;
class cSessionDocCurve;
class cSuperSessionDoc;

// The comparison container: compares a sample with a reference by the tests
// of its host's mode, lists the chosen test's results beside its graphs and
// lets the user pick the reference.
//
//   +- Tests: -----------------------------  Compare To: [ reference   v] -+
//   | [Ink & Paper][G7][TVI]                                              |
//   | Results              | page 0: ink hue / chroma                     |
//   | Metric  Avg  Max     | page 1: curve shape over gray balance         |
//   | ...                  | page 2: TVI                                  |
//   +---------------------------------------------------------------------+
//
// The host tells the container where its runs are through the lookups
// below (a lookup that throws counts as no run), calls setup() with its mode
// when it opens, and answers the three graph events by handing series to
// addPlotItem() while the graph refreshes. Each test's report chooses the
// graph page itself; the tab strip never switches pages.
class ccCurveCompTool : public QWidget, public iCurvePane, public iCompareHost
{
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{738, 439};
    // The a*b* graph shows a* and b* from minus to plus this.
    static constexpr double kISORange = 128;

    explicit ccCurveCompTool(QWidget* parent = nullptr);
    ~ccCurveCompTool() override;

    // --- where the host's runs are ----------------------------------------
    // The run compared (the run pane's run, the verification pane's run).
    std::function<std::shared_ptr<cSessionDocCurve>()> sessDocLookup;
    // The run that run is based on (run pane only).
    std::function<std::shared_ptr<cSessionDocCurve>()> sessDocSourceLookup;
    // The pane's session where the run may be missing (verification pane).
    std::function<std::shared_ptr<cSuperSessionDoc>()> paneSessionLookup;
    // The colour standards offered as references; the registry's when unset.
    std::function<const std::vector<std::shared_ptr<cCompToolDatum>>&()> standardsLookup;

    std::shared_ptr<cSessionDocCurve> mySessDoc() const override;
    std::shared_ptr<cSessionDocCurve> mySessDocSource() const override;
    std::shared_ptr<cSuperSessionDoc> paneSession() const override;
    const std::vector<std::shared_ptr<cCompToolDatum>>& colorStandards() const override;

    // --- controls ------------------------------------------------------------
    QVlistBox* ListboxResults() const { return m_list; }
    QLabel* textCanvasISOtitle1() const { return m_resultsTitle; }
    QLabel* StaticText1() const { return m_compareLabel; }
    QStackedWidget* PagePanel1() const { return m_pages; }
    cISOcurveCanvas* CanvasISO() const { return m_iso; }
    QLabel* textCanvasISOtitle() const { return m_isoTitle; }
    QLabel* textCanvasGrayBalanceTitle() const { return m_grayTitle; }
    cGraybalCanvas* canvasGrayBalance() const { return m_gray; }
    cTVIcurveCanvas* canvasTVI() const { return m_tvi; }
    QLabel* textCanvasTVItitle() const { return m_tviTitle; }
    cGraybalCanvas* canvasDeltaL() const { return m_deltaL; }
    QLabel* textCanvasDL() const { return m_dlTitle; }
    QVpopupMenu* popupRef() const { return m_popup; }
    CustomTabPanelTabs* tabPanelTests() const { return m_tabs; }
    QLabel* StaticText2() const { return m_testsLabel; }

    // --- state -------------------------------------------------------------
    std::shared_ptr<cComparisonTest> curTest() const { return m_curTest; }
    QString mode() const { return m_set.mode(); }
    const std::vector<std::shared_ptr<cComparisonTest>>& tests() const { return m_set.tests(); }
    std::shared_ptr<QVcolorList> sampleFIle() const { return m_set.sampleFile(); }
    // What the results list shows (the last report, or the design rows).
    const cCompResults& results() const { return m_results; }
    const cCompMenu& referenceMenu() const { return m_menu; }

    // --- operations for the hosts -------------------------------------------
    // Builds the tests for the mode; an empty mode rebuilds in the stored one.
    void setup(const QString& mode);
    void updateTestTabs();
    // Adds a series to "CanvasISO", "canvasGrayBalance", "canvasDeltaL" or
    // "canvasTVI" (any letter case); other names drop it.
    void addPlotItem(const QString& graphName, std::shared_ptr<cPlotItem> item);
    // What a sample pane adds to the a*b* graph: the sample's six ink ramps
    // (its curves take their plot colours), its solids, and the current
    // test's reference solids as aims with the delta-E circles of the
    // preferences.
    void addInkSeries(QVcolorList& sample);
    void addSampleFile(const std::shared_ptr<QVcolorList>& list);
    void clearSample();
    void dirtyTests();
    std::shared_ptr<cComparisonTest> getTestByName(const QString& kind) const;
    bool handlePaneChange(int key) override;
    void refreshAllTests();
    void refreshCurrentTest();
    void refreshCurves();
    void refreshDFgraph();
    void refreshDLgraph();
    void setG7Reference();
    // The standards offered changed (the target chosen in Setup): the menu is
    // filled again, and a test whose reference moved reports again.
    void followTarget();
    // Shares the middle page between the curve-shape and gray-balance graphs.
    void centerGraphs();

    // What the user chose in the container, as a plain value: the test in
    // front (its tab caption), the reference chosen for each test (by kind,
    // the name of the chosen row) and each graph's zoom, tool and growing.
    struct ViewState
    {
        QString test;
        QHash<QString, QString> references;
        QHash<QString, cQVGraphCanvas2::ViewState> graphs;
        bool operator==(const ViewState&) const = default;
    };
    ViewState viewState() const;
    // Shows the choices again without touching the run: a reference is
    // chosen when its test fills its menu (at once for the test in front).
    void showViewState(const ViewState& state);
    void hidePanelSiblings(QWidget* control, bool hide);

    // Paints one cell's background of a results list from the rows' colours:
    // a row beyond the list's rows is the empty space below them.
    static void paintResultCell(QPainter& g, const QRect& cell, const cCompResults& results, int row,
                                int column);
    static constexpr QRgb kBelowRows = 0xE1E1E1;

signals:
    void ISOgraphRefreshCurves();
    void abGraphRefreshCurves();
    void TVIgraphRefreshCurves();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void showDesignRows();
    void showResults();
    void reportCurrent();
    void fillReferenceMenu();
    void showMenu();
    void afterTestsBuilt();
    void followCurveMethod();
    std::shared_ptr<cComparisonTest> lastG7() const;
    void onTabChanged(int index);
    void onReferenceChosen();
    void onExpanding(cQVGraphCanvas2* canvas, bool expanded);
    void onGraphOpened(cQVGraphCanvas2* canvas);
    // A drag over the gray balance graph shows the black curves while it
    // lasts; the graph takes no drop.
    bool grayBalanceDragEvent(QEvent* event);
    // Hands a drag's move or drop to the nearest widget around the graph
    // that takes drops, and answers as it did.
    void passDragOn(QDropEvent* event);
    void canvasGrayBalance_DragEnter();
    void canvasGrayBalance_DragExit();
    // The reference the user chose for a test whose menu was not filled
    // since the state was shown.
    void applyPendingReference();
    // The name of the reference a test compares with ("" without one).
    static QString referenceName(const cComparisonTest& test);

    cCompareTestSet m_set;
    std::shared_ptr<cComparisonTest> m_curTest;
    cCompResults m_results;
    cCompMenu m_menu;
    QHash<QString, QString> m_pendingReferences; // by test kind

    QVlistBox* m_list = nullptr;
    QLabel* m_resultsTitle = nullptr;
    QLabel* m_compareLabel = nullptr;
    QStackedWidget* m_pages = nullptr;
    cISOcurveCanvas* m_iso = nullptr;
    QLabel* m_isoTitle = nullptr;
    QLabel* m_grayTitle = nullptr;
    cGraybalCanvas* m_gray = nullptr;
    cTVIcurveCanvas* m_tvi = nullptr;
    QLabel* m_tviTitle = nullptr;
    cGraybalCanvas* m_deltaL = nullptr;
    QLabel* m_dlTitle = nullptr;
    QVpopupMenu* m_popup = nullptr;
    CustomTabPanelTabs* m_tabs = nullptr;
    QLabel* m_testsLabel = nullptr;

    EdgeLayout* m_layout = nullptr;
    int m_middleWidth = 461; // the page width the middle page was laid out for
    std::vector<EdgeLayout*> m_pageLayouts; // one per page
};
