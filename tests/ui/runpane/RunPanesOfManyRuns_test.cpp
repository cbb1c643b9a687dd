// SPDX-License-Identifier: GPL-3.0-or-later
// A session of many chained runs in its window: only the pane of the run
// shown is made, a hidden pane draws nothing when its run changes and
// redraws once when shown again, and the runs based on a changed run are
// recomposed without being solved again, to the same curves.
#include "color/Curve.h"
#include "measurement/QVcolorList.h"
#include "session/FreedMemory.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/RecordingUserMessages.h"
#include "support/SessionWindowViews.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/graphs/cQVGraphCanvas2.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/runpane/ccGrayControls.h"
#include "ui/session/wTonvale2.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

using sessionwindowtest::PaneViews;
using sessionwindowtest::sample;

constexpr int kRuns = 10;

// Every gray and final output curve of the runs, point by point.
std::vector<double> curvesOf(const cSuperSessionDoc& session)
{
    std::vector<double> values;
    for (const auto& run : session.mySessRunDocs)
        for (const auto& curve : {run->CgrayCurve, run->MgrayCurve, run->YgrayCurve, run->KgrayCurve,
                                  run->CgrayCurvePts, run->MgrayCurvePts, run->YgrayCurvePts,
                                  run->KgrayCurvePts})
            for (int i = 0; curve && i <= curve->controlCurve2DpointNum0(); ++i) {
                values.push_back(curve->controlCurveArray2D(0, i));
                values.push_back(curve->controlCurveArray2D(1, i));
            }
    return values;
}

std::vector<int> solvesOf(const cSuperSessionDoc& session)
{
    std::vector<int> solves;
    for (const auto& run : session.mySessRunDocs)
        solves.push_back(run->solveCount());
    return solves;
}

// How often the pane's graphs were drawn, all together.
int drawsOf(const ccG7runs& pane)
{
    int draws = 0;
    for (const cQVGraphCanvas2* graph : pane.findChildren<cQVGraphCanvas2*>())
        draws += graph->drawCount();
    return draws;
}

// The results list of a pane's comparison, row by row.
QStringList resultsOf(const ccCurveCompTool& tool)
{
    QStringList rows;
    const QVlistBox* list = tool.ListboxResults();
    for (int r = 0; r < list->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells.append(list->item(r, c) ? list->item(r, c)->text() : QString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// Clicks the zoom-in tool in the middle of a chart's plot.
void zoomIn(cQVGraphCanvas2& chart)
{
    chart.redrawChart();
    const QPoint centre(chart.plotAreaLeft() + chart.plotAreaWidth() / 3, chart.height() / 3);
    chart.toolZoomIn = true;
    chart.mouseDownAt(centre.x(), centre.y());
    chart.mouseUpAt(centre.x(), centre.y());
}

// What the user chose, scrolled and sees in a run pane: the tabs, the
// reference of the comparison and its figures, the selected set and its
// spread, the control-point row, every chart's window and tool, the gray
// controls' page and units, the export form and the lists' scroll positions.
QStringList viewOf(ccG7runs& pane)
{
    QStringList seen;
    ccCurveCompTool* tool = pane.ccAnalyzeColorTool();
    seen.append(QStringLiteral("tabs %1 %2 %3")
                    .arg(pane.TabPanel1()->currentIndex())
                    .arg(pane.tabPanelOutput()->value())
                    .arg(tool->tabPanelTests()->currentCaption()));
    seen.append(QStringLiteral("compare to ") + tool->popupRef()->currentText());
    seen.append(resultsOf(*tool));
    QVlistBox* sets = pane.listMeasurements();
    seen.append(QStringLiteral("set row %1 ").arg(sets->selectionModel()->hasSelection() ? sets->currentRow() : -1) +
                pane.textMeasSelect()->text());
    QVlistBox* points = pane.ListBoxOutput();
    const int pointRow = points->selectionModel()->hasSelection() ? points->currentRow() : -1;
    seen.append(QStringLiteral("point row %1 ").arg(pointRow) +
                (pointRow >= 0 && points->item(pointRow, 0) ? points->item(pointRow, 0)->text() : QString()));
    for (cQVGraphCanvas2* chart : pane.findChildren<cQVGraphCanvas2*>()) {
        const auto& v = chart->viewport;
        seen.append(chart->objectName() +
                    // A chart not drawn yet shows the whole of it when it is.
                    QStringLiteral(" window %1 %2 %3 %4")
                        .arg(v ? v->getViewPortLeft() : 0)
                        .arg(v ? v->getViewPortTop() : 0)
                        .arg(v ? v->getViewPortWidth() : 1)
                        .arg(v ? v->getViewPortHeight() : 1) +
                    QStringLiteral(" tool %1 %2 black %3")
                        .arg(chart->toolZoomIn)
                        .arg(chart->toolMoveOn)
                        .arg(dynamic_cast<cGraybalCanvas*>(chart) ? dynamic_cast<cGraybalCanvas*>(chart)->showBlackCurve
                                                                  : false));
    }
    ccGrayControls* gray = pane.ccGrayControls1();
    seen.append(QStringLiteral("gray page %1 lab %2 aims %3")
                    .arg(gray->tabPanelOutput1()->value())
                    .arg(gray->radioAimsAsL()->isChecked())
                    .arg(gray->ListBox50aimsPI()->item(1, 0)->text()));
    seen.append(QStringLiteral("export %1 %2 %3 format %4")
                    .arg(pane.RadioExportFile()->isChecked())
                    .arg(pane.RadioExportLink()->isChecked())
                    .arg(pane.RadioExportPScurve()->isChecked())
                    .arg(pane.PopupExportFormat()->currentIndex()));
    for (QAbstractScrollArea* area : std::initializer_list<QAbstractScrollArea*>{
             sets, points, tool->ListboxResults(), pane.EditField1()})
        seen.append(area->objectName() + QStringLiteral(" scrolled %1").arg(area->verticalScrollBar()->value()));
    return seen;
}

} // namespace

class RunPanesOfManyRunsTest : public QObject
{
    Q_OBJECT

private:
    RecordingUserMessages m_messages;
    std::unique_ptr<ScopedUserMessages> m_messagesScope;
    PaneViews m_views;
    std::unique_ptr<ScopedSessionViews> m_viewsScope;
    QTemporaryDir m_folder;
    QString m_file;

private slots:
    void initTestCase()
    {
        m_messagesScope = std::make_unique<ScopedUserMessages>(m_messages);
        // Ten runs of two sheets, each based on the one before, written
        // without a window.
        const auto session = cSuperSessionDoc::create();
        session->display();
        for (int i = 1; i < kRuns; ++i)
            session->newSession();
        std::shared_ptr<cSessionDocCurve> previous;
        for (const auto& run : session->mySessRunDocs) {
            QVERIFY(run->addMeasurementFile(sample(1)));
            QVERIFY(run->addMeasurementFile(sample(2)));
            run->calcAggregateCurve();
            run->setSourceCurves(previous);
            previous = run;
        }
        m_file = m_folder.filePath(QStringLiteral("chain.sess2"));
        session->filespec = m_file;
        QVERIFY(session->saveSessionDocument());
        session->close();
        m_viewsScope = std::make_unique<ScopedSessionViews>(m_views);
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
    }

    void cleanupTestCase()
    {
        wTonvale2::setRunPaneMaker({});
        m_viewsScope.reset();
        m_messagesScope.reset();
    }

    void onlyTheShownRunHasAPaneAndHiddenPanesRedrawWhenShown()
    {
        const auto session = cSuperSessionDoc::openSessionFile(m_file);
        QVERIFY(session);
        QPointer<wTonvale2> window = m_views.last;
        QVERIFY(window);
        QCOMPARE(int(session->mySessRunDocs.size()), kRuns);
        QCoreApplication::processEvents();

        // As before: the last run is selected and shown; its pane is the only one.
        const auto first = session->mySessRunDocs.front();
        const auto last = session->mySessRunDocs.back();
        QVERIFY(window->currentSessDoc() == last);
        QCOMPARE(window->currentPaneID(), 3);
        QCOMPARE(window->runPanesMade(), 1);
        QCOMPARE(window->findChildren<ccG7runs*>().size(), 1);
        auto* lastPane = dynamic_cast<ccG7runs*>(window->currentPane());
        QVERIFY(lastPane && !lastPane->isHidden());
        QCOMPARE(window->listBoxRuns()->rowCount(), kRuns);
        for (const auto& run : session->mySessRunDocs)
            QVERIFY(run->pane()); // every run knows it is shown in the window
        // The Based On choices: "Linear (none)", the runs it may be based on, press matching.
        QCOMPARE(lastPane->popupBasedOn()->currentText(), session->mySessRunDocs[kRuns - 2]->name);

        // The first run shown: its pane is made; the last run's stays, hidden.
        window->selectStageItem(first);
        QCOMPARE(window->runPanesMade(), 2);
        auto* firstPane = dynamic_cast<ccG7runs*>(window->currentPane());
        QVERIFY(firstPane && firstPane != lastPane);
        QVERIFY(lastPane->isHidden());
        firstPane->flushPendingRedraw();
        QCoreApplication::processEvents();

        // A sheet of the first run ticked out: every run changes, only the
        // first is solved, and the hidden pane draws nothing.
        const std::vector<int> solved = solvesOf(*session);
        const std::vector<double> before = curvesOf(*session);
        const int hiddenDraws = drawsOf(*lastPane);
        const int hiddenRedraws = lastPane->redrawCount();
        const int shownRedraws = firstPane->redrawCount();
        QTableWidgetItem* check = firstPane->listMeasurements()->item(0, 0);
        QVERIFY(check);
        check->setCheckState(Qt::Unchecked);
        QCoreApplication::processEvents();
        QCOMPARE(firstPane->redrawCount(), shownRedraws + 1);
        QCOMPARE(drawsOf(*lastPane), hiddenDraws);
        QCOMPARE(lastPane->redrawCount(), hiddenRedraws);
        QVERIFY(lastPane->isStale());
        std::vector<int> expected = solved;
        ++expected.front();
        QCOMPARE(solvesOf(*session), expected);
        QVERIFY(curvesOf(*session) != before);

        // Shown again: redrawn once, before it is painted.
        window->selectStageItem(last);
        QCOMPARE(window->runPanesMade(), 2);
        QCOMPARE(lastPane->redrawCount(), hiddenRedraws + 1);
        QVERIFY(drawsOf(*lastPane) > hiddenDraws);
        QVERIFY(!lastPane->isStale());
        QCoreApplication::processEvents();
        QCOMPARE(lastPane->redrawCount(), hiddenRedraws + 1);

        // Ticked in again: the curves of the file, to the last digit, still
        // without solving the runs after the first.
        window->selectStageItem(first);
        firstPane->listMeasurements()->item(0, 0)->setCheckState(Qt::Checked);
        QCoreApplication::processEvents();
        ++expected.front();
        QCOMPARE(solvesOf(*session), expected);
        QVERIFY(curvesOf(*session) == before);

        // Closed: the memory goes back once everything is gone.
        const int released = FreedMemory::releases();
        session->setDirty(false);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!window);
        QTRY_VERIFY(FreedMemory::releases() > released);
    }

    // Every run shown in turn: only the panes shown last are kept, so the
    // window's memory does not grow with the runs visited; every run stays
    // shown in the window (and recalculates), and a pane let go is made
    // again, showing the run as it is now.
    void onlyAFewRecentPanesAreKept()
    {
        static_assert(wTonvale2::kKeptRunPanes < std::size_t(kRuns));
        const auto session = cSuperSessionDoc::openSessionFile(m_file);
        QVERIFY(session);
        QPointer<wTonvale2> window = m_views.last;
        QVERIFY(window);
        QCoreApplication::processEvents();
        // The user leaves the first run on another tab than a new pane shows.
        const auto first = session->mySessRunDocs.front();
        window->selectStageItem(first);
        auto* firstPane = dynamic_cast<ccG7runs*>(window->currentPane());
        QVERIFY(firstPane);
        const int page = firstPane->TabPanel1()->count() - 1;
        QVERIFY(page > 0 && firstPane->TabPanel1()->currentIndex() != page);
        firstPane->TabPanel1()->setCurrentIndex(page);
        for (const auto& run : session->mySessRunDocs) {
            window->selectStageItem(run);
            QCoreApplication::processEvents();
            QVERIFY(window->findChildren<ccG7runs*>().size() <= int(wTonvale2::kKeptRunPanes));
        }
        // The last run's pane, made at the open and then shown longest ago,
        // was let go and made again when it was shown again.
        QCOMPARE(window->runPanesMade(), kRuns + 1);
        const auto last = session->mySessRunDocs.back();
        QVERIFY(!window->builtRunPane(first.get()));
        QVERIFY(window->builtRunPane(last.get()));
        for (const auto& run : session->mySessRunDocs)
            QVERIFY(run->pane());

        // The first run's sheet ticked out through the model while its pane
        // is gone: shown again, its pane is made anew, on the tab the user
        // left it on, and lists the sheet as it is now.
        first->setMeasurementIncluded(first->measLists.front(), false);
        window->selectStageItem(first);
        QCoreApplication::processEvents();
        QCOMPARE(window->runPanesMade(), kRuns + 2);
        auto* pane = dynamic_cast<ccG7runs*>(window->currentPane());
        QVERIFY(pane && pane == window->builtRunPane(first.get()).get());
        QCOMPARE(pane->listMeasurements()->item(0, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(pane->TabPanel1()->currentIndex(), page);
        QVERIFY(window->findChildren<ccG7runs*>().size() <= int(wTonvale2::kKeptRunPanes));

        session->setDirty(false);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!window);
    }

    // The pane of a run let go and made again looks exactly as the user left
    // it, and showing it again changes nothing in the session.
    void aRunShownAgainLooksAsTheUserLeftIt()
    {
        const auto session = cSuperSessionDoc::openSessionFile(m_file);
        QVERIFY(session);
        QPointer<wTonvale2> window = m_views.last;
        QVERIFY(window);
        QCoreApplication::processEvents();
        const auto first = session->mySessRunDocs.front();
        window->selectStageItem(first);
        auto* pane = dynamic_cast<ccG7runs*>(window->currentPane());
        QVERIFY(pane);
        pane->flushPendingRedraw();
        QCoreApplication::processEvents();

        // The second set selected: its curve and its spread are shown.
        pane->listMeasurements()->selectRow(1);
        QVERIFY(first->selectedMeas == first->measLists[1]);
        QVERIFY(!pane->textMeasSelect()->text().isEmpty());
        // Create Curves: the cyan curve, a control point, the gray aims in
        // L*, the white aim's page, the device-link export, the chart zoomed.
        pane->TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
        pane->tabPanelOutput()->setValue(1);
        QVERIFY(pane->ListBoxOutput()->rowCount() > 3);
        pane->ListBoxOutput()->selectRow(3);
        pane->ListBoxOutput()->verticalScrollBar()->setValue(pane->ListBoxOutput()->verticalScrollBar()->maximum());
        pane->ccGrayControls1()->radioAimsAsL()->setChecked(true);
        pane->ccGrayControls1()->tabPanelOutput1()->setValue(1);
        pane->RadioExportLink()->click();
        zoomIn(*pane->canvasOutputCurves());
        // Measurements: the black density chart zoomed, the gray balance
        // chart with the move tool picked.
        pane->TabPanel1()->setCurrentIndex(ccG7runs::PageMeasurements);
        zoomIn(*pane->canvasCurveK());
        zoomIn(*pane->canvasCurveK());
        pane->canvasGrayBalanceGM()->toolMoveOn = true;
        // Run notes scrolled down a long note.
        QString note;
        for (int i = 0; i < 80; ++i)
            note += QStringLiteral("line %1\n").arg(i);
        pane->TabPanel1()->setCurrentIndex(ccG7runs::PageRunNotes);
        pane->EditField1()->setPlainText(note);
        QCoreApplication::processEvents();
        pane->EditField1()->verticalScrollBar()->setValue(20);
        // Analyze: the G7 test first, then Ink & Paper compared with another
        // standard than the one offered first, its chart zoomed, the
        // results scrolled.
        pane->TabPanel1()->setCurrentIndex(ccG7runs::PageAnalyze);
        ccCurveCompTool* tool = pane->ccAnalyzeColorTool();
        tool->tabPanelTests()->selectByname(QStringLiteral("G7"));
        zoomIn(*tool->canvasDeltaL());
        tool->tabPanelTests()->selectByname(QStringLiteral("Ink & Paper"));
        QVpopupMenu* reference = tool->popupRef();
        const QString offered = reference->currentText();
        int other = -1;
        for (int row = reference->count() - 1; row >= 0 && other < 0; --row)
            if (reference->isRowEnabled(row) && !reference->itemText(row).isEmpty() &&
                reference->itemText(row) != offered)
                other = row;
        QVERIFY(other >= 0);
        const QStringList offeredResults = resultsOf(*tool);
        reference->setCurrentIndex(other);
        QCOMPARE(reference->currentText(), reference->itemText(other));
        QVERIFY(resultsOf(*tool) != offeredResults);
        zoomIn(*tool->CanvasISO());
        QCoreApplication::processEvents();
        tool->ListboxResults()->verticalScrollBar()->setValue(3);
        QCoreApplication::processEvents();

        session->setDirty(false);
        const std::vector<double> curves = curvesOf(*session);
        const QStringList before = viewOf(*pane);

        // Every other run shown: the first run's pane is let go.
        for (const auto& run : session->mySessRunDocs) {
            window->selectStageItem(run);
            QCoreApplication::processEvents();
        }
        QVERIFY(!window->builtRunPane(first.get()));
        const int made = window->runPanesMade();

        // Shown again: made anew, as the user left it.
        window->selectStageItem(first);
        QCoreApplication::processEvents();
        QCOMPARE(window->runPanesMade(), made + 1);
        auto* again = dynamic_cast<ccG7runs*>(window->currentPane());
        QVERIFY(again && again == window->builtRunPane(first.get()).get());
        QTRY_COMPARE(viewOf(*again), before);
        QVERIFY(!session->dirty());
        QVERIFY(curvesOf(*session) == curves);
        QCOMPARE(again->EditField1()->toPlainText(), note);

        session->setDirty(false);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!window);
    }

    // The comparison with the run a run is based on follows that run while
    // the pane is hidden: shown again it reports the figures a new pane
    // reports, and "n/a" once the source has no included set.
    void aHiddenPaneFollowsTheRunItIsComparedWith()
    {
        const auto session = cSuperSessionDoc::openSessionFile(m_file);
        QVERIFY(session);
        QPointer<wTonvale2> window = m_views.last;
        QVERIFY(window);
        QCoreApplication::processEvents();
        const auto source = session->mySessRunDocs[0];
        const auto based = session->mySessRunDocs[1];
        QVERIFY(based->mySourceCurveDoc == source);
        const auto freshResults = [&based] {
            std::shared_ptr<RunPaneView> made = ccG7runs::make(based, nullptr);
            auto* fresh = dynamic_cast<ccG7runs*>(made.get());
            fresh->setAttribute(Qt::WA_DontShowOnScreen);
            fresh->show();
            fresh->TabPanel1()->setCurrentIndex(ccG7runs::PageAnalyze);
            fresh->ccAnalyzeColorTool()->tabPanelTests()->selectByname(QStringLiteral("Run-to-Run"));
            fresh->flushPendingRedraw();
            return resultsOf(*fresh->ccAnalyzeColorTool());
        };

        window->selectStageItem(based);
        auto* pane = dynamic_cast<ccG7runs*>(window->currentPane());
        QVERIFY(pane);
        pane->TabPanel1()->setCurrentIndex(ccG7runs::PageAnalyze);
        ccCurveCompTool* tool = pane->ccAnalyzeColorTool();
        tool->tabPanelTests()->selectByname(QStringLiteral("Run-to-Run"));
        QCOMPARE(tool->curTest()->kind(), QStringLiteral("R2R"));
        QCoreApplication::processEvents();
        const QStringList before = resultsOf(*tool);
        QCOMPARE(before, freshResults());

        // The source's first sheet ticked out while this pane is hidden.
        window->selectStageItem(source);
        auto* sourcePane = dynamic_cast<ccG7runs*>(window->currentPane());
        QVERIFY(sourcePane && sourcePane != pane);
        sourcePane->listMeasurements()->item(0, 0)->setCheckState(Qt::Unchecked);
        QCoreApplication::processEvents();
        window->selectStageItem(based);
        QCoreApplication::processEvents();
        QCOMPARE(window->currentPane(), static_cast<iCurvePane*>(pane));
        const QStringList changed = resultsOf(*tool);
        QVERIFY(changed != before);
        QCOMPARE(changed, freshResults());

        // Renamed while this pane is hidden: the reference row names it anew.
        window->selectStageItem(source);
        source->rename(QStringLiteral("Press renamed"));
        window->selectStageItem(based);
        QCoreApplication::processEvents();
        QCOMPARE(tool->popupRef()->currentText(), QStringLiteral("< Press renamed >"));

        // Its last sheet too: nothing to compare with, every figure "n/a".
        window->selectStageItem(source);
        sourcePane->listMeasurements()->item(1, 0)->setCheckState(Qt::Unchecked);
        QCoreApplication::processEvents();
        QVERIFY(!source->agListAvailable);
        window->selectStageItem(based);
        QCoreApplication::processEvents();
        const QStringList none = resultsOf(*tool);
        QCOMPARE(none, freshResults());
        int missing = 0;
        for (const QString& row : none)
            for (const QString& cell : row.split(u'|').mid(1)) {
                QVERIFY2(!cell.contains(QRegularExpression(QStringLiteral("[0-9]"))), qPrintable(row));
                missing += cell == u"n/a";
            }
        QVERIFY(missing > 8);

        session->setDirty(false);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!window);
    }
};

TONVALE_QTEST(RunPanesOfManyRunsTest);

#include "RunPanesOfManyRuns_test.moc"
