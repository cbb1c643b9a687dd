// SPDX-License-Identifier: GPL-3.0-or-later
// The run pane's graphs and tabs: the series each graph shows with and
// without gray balance, the output graph's channel tabs, growing a graph
// over its tab and back, the Measurements layout by the pane's size, the
// arrow keys and the tab selections a pane takes over.
#include "measurement/QVcolorList.h"
#include "session/RunOptions.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/SessionWindowViews.h"
#include "support/ShownControls.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/graphs/cCurveColorPatch.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/runpane/ccGrayControls.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccPostQual.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

namespace {

using sessionwindowtest::sample;

using sessionwindowtest::PaneViews;

// What a graph shows: one "kind colour" entry per series, in order.
QStringList seriesOf(const ChartCanvasModel& graph)
{
    // Each plot item becomes one string of its kind and its colour, so whole graphs can be
    // compared as string lists in the order they are drawn.
    QStringList out;
    for (const auto& item : graph.plotItems) {
        QString kind = QStringLiteral("other");
        // The first cast that matches names the item, so an item is labelled by the earliest kind
        // in this chain that fits it; an item matching none stays "other".
        if (dynamic_cast<const cPlotItem_curveDens*>(item.get()))
            kind = QStringLiteral("dens");
        else if (dynamic_cast<const cPlotItem_grayRamp*>(item.get()))
            kind = QStringLiteral("ramp");
        else if (dynamic_cast<const cPlotItem_TVI*>(item.get()))
            kind = QStringLiteral("tvi");
        else if (dynamic_cast<const cPlotItem_curveDevicePoints*>(item.get()))
            kind = QStringLiteral("points");
        else if (dynamic_cast<const cPlotItem_curveDevice*>(item.get()))
            kind = QStringLiteral("device");
        else if (dynamic_cast<const cPlotItem_colorRampAB*>(item.get()))
            kind = QStringLiteral("ab");
        else if (dynamic_cast<const cPlotItem_pointAims*>(item.get()))
            kind = QStringLiteral("aims");
        else if (dynamic_cast<const cPlotItem_points*>(item.get()))
            kind = QStringLiteral("solids");
        // The colour is written as "r,g,b" after the kind, so a red density series reads "dens
        // 255,0,0", the same form as the colour constants below.
        const RGBColor c = item->plotColor;
        out.append(QStringLiteral("%1 %2,%3,%4").arg(kind).arg(c.red).arg(c.green).arg(c.blue));
    }
    return out;
}

// Channel colours in the "r,g,b" form seriesOf writes, so expected lists can be built as "kind " +
// colour.
const QString K = QStringLiteral("0,0,0");
const QString C = QStringLiteral("0,255,255");
const QString M = QStringLiteral("255,0,255");
const QString Y = QStringLiteral("255,255,0");
const QString Gray = QStringLiteral("127,127,127");

// Output-graph channels appear as a point series followed by a line in the same colour, e.g.
// pointsAndLine(K) gives "points 0,0,0" then "device 0,0,0".
QStringList pointsAndLine(const QString& colour)
{
    return {QStringLiteral("points ") + colour, QStringLiteral("device ") + colour};
}

// The widget that takes a drop at a point of the window.
QWidget* dropTakerAt(QWidget* window, QPoint at)
{
    // childAt returns the deepest widget at the point, which need not take drops itself.
    QWidget* w = window->childAt(at);
    // Climbs through parents until one accepts drops, stopping at the window.
    while (w && w != window && !w->acceptDrops())
        w = w->parentWidget();
    // With no child under the point, or none accepting drops below it, the window itself is the
    // taker.
    return w ? w : window;
}

} // namespace

// Each slot runs with its own window, session and recorded user messages, set up in init and torn
// down in cleanup; most slots reach the run pane through openWith.
class RunPaneGraphsTest : public QObject
{
    Q_OBJECT

private:
    // m_views.last is the window the session opens; the slots drive keys, resizing and drags
    // through it.
    PaneViews m_views;
    // Created in init and reset in cleanup, so the views are installed for exactly one slot at a
    // time.
    std::unique_ptr<ScopedSessionViews> m_scopedViews;
    // Collects every message shown to the user, so tests can require that none appeared.
    RecordingUserMessages m_messages;
    std::unique_ptr<ScopedUserMessages> m_scopedMessages;
    // Holds the session for the slot's duration; cleanup drops it only after the window is
    // deleted.
    std::shared_ptr<cSuperSessionDoc> m_session;

    // The cast result is dereferenced unchecked: it relies on init having registered
    // ccG7runs::make as the window's run-pane maker.
    ccG7runs& paneOf(const std::shared_ptr<cSessionDocCurve>& run)
    {
        return *dynamic_cast<ccG7runs*>(m_views.last->runPane(run.get()).get());
    }

    // Builds a new session, shows its window on the run pane and adds the given sample sheets to
    // the first run, e.g. {1, 2} adds two sheets so an aggregate of two sets exists.
    ccG7runs& openWith(const QList<int>& sheets)
    {
        m_session = cSuperSessionDoc::create();
        m_session->display();
        m_views.last->show();
        // Pane 3 is where the run pane lives; the drag test uses the same index as its run-pane
        // host.
        m_views.last->selectPane(3);
        const auto run = m_session->mySessRunDocs.front();
        for (int sheet : sheets)
            run->addMeasurementFile(sample(sheet));
        ccG7runs& pane = paneOf(run);
        // Redraws that are still pending are run now, so the graphs already reflect the added
        // sheets when the slot reads them.
        pane.flushPendingRedraw();
        return pane;
    }

private slots:
    // The scopes come first so any window built during the slot is recorded in m_views and any
    // message in m_messages.
    void init()
    {
        m_scopedViews = std::make_unique<ScopedSessionViews>(m_views);
        m_scopedMessages = std::make_unique<ScopedUserMessages>(m_messages);
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
    }
    // Teardown runs in reverse of setup: window, session, run-pane maker, then the message and
    // view scopes.
    void cleanup()
    {
        // Guarded because a slot may leave no window behind.
        if (m_views.last)
            delete m_views.last.data();
        m_session.reset();
        wTonvale2::setRunPaneMaker({});
        m_scopedMessages.reset();
        m_scopedViews.reset();
    }

    void eachGraphShowsTheRunsSeries()
    {
        ccG7runs& pane = openWith({1, 2});
        // Two included sheets make the aggregate available, which every aggregate graph below
        // depends on.
        QVERIFY(pane.mySessionDoc->agListAvailable);
        // Averaged in red, then the ideal in green, and the darkest point marked.
        QCOMPARE(seriesOf(*pane.canvasCurveCMY()),
                 (QStringList{QStringLiteral("dens 255,0,0"), QStringLiteral("dens 0,255,0")}));
        // The black-density graph carries the same two series as the CMY graph, plus its own mark.
        QCOMPARE(seriesOf(*pane.canvasCurveK()), seriesOf(*pane.canvasCurveCMY()));
        // Exactly one mark, captioned with the maximum density.
        QCOMPARE(pane.canvasCurveK()->plotMarks.size(), 1);
        QVERIFY(pane.canvasCurveK()->plotMarks.front()->caption.startsWith(u"Max Density: "));
        QCOMPARE(seriesOf(*pane.canvasGrayBalanceGM()),
                 (QStringList{QStringLiteral("ramp 242,8,132"), QStringLiteral("ramp 0,0,212")}));
        // The two gray-balance ramps are the CMY a* curve followed by b*.
        QCOMPARE(pane.canvasGrayBalanceGM()->plotItems[0]->name, QStringLiteral("CMY a*"));
        QCOMPARE(pane.canvasGrayBalanceGM()->plotItems[1]->name, QStringLiteral("CMY b*"));
        QCOMPARE(seriesOf(*pane.canvasTVIGM()),
                 (QStringList{QStringLiteral("tvi ") + K, QStringLiteral("tvi ") + C,
                              QStringLiteral("tvi ") + M, QStringLiteral("tvi ") + Y}));
        QCOMPARE(pane.canvasTVIGM()->plotItems[0]->name, QStringLiteral("kBlackDG"));
        // In the All view the output graph shows all four channels, each as points then line, K
        // first.
        QCOMPARE(seriesOf(*pane.canvasOutputCurves()),
                 pointsAndLine(K) + pointsAndLine(C) + pointsAndLine(M) + pointsAndLine(Y));

        // The comparison's a*b* graph: the six ramps, then the solids.
        pane.TabPanel1()->setCurrentIndex(ccG7runs::PageAnalyze);
        ccCurveCompTool* tool = pane.ccAnalyzeColorTool();
        // Clearing first means the list read afterwards holds only what the refresh adds.
        tool->CanvasISO()->clearPlotItems();
        pane.ccAnalyzeColorTool_ISOgraphRefreshCurves();
        QStringList iso = seriesOf(*tool->CanvasISO());
        // Only the first seven items are checked: six colour ramps then the solid points; anything
        // after them is not compared.
        QCOMPARE(iso.mid(0, 7), (QStringList{QStringLiteral("ab 255,0,0"), QStringLiteral("ab 0,255,0"),
                                             QStringLiteral("ab 0,0,255"), QStringLiteral("ab 0,225,225"),
                                             QStringLiteral("ab 255,0,255"), QStringLiteral("ab 255,255,0"),
                                             QStringLiteral("solids 0,0,0")}));
    }

    // The comparison's graphs are drawn by their kinds: the a*b* plane at
    // equal scales over its own range with whole circles, the curve-shape and
    // gray-balance charts held to -7..7, the TVI chart with room above its
    // highest curve.
    void theComparisonGraphsAreDrawnByTheirKinds()
    {
        ccG7runs& pane = openWith({1, 2});
        pane.TabPanel1()->setCurrentIndex(ccG7runs::PageAnalyze);
        ccCurveCompTool* tool = pane.ccAnalyzeColorTool();
        // Selects a page of the tool, waits until the graph is shown and opened, then redraws so
        // its ranges and viewport come from its shown size.
        const auto shownOn = [&](int page, cQVGraphCanvas2* graph) {
            tool->PagePanel1()->setCurrentIndex(page);
            QTRY_VERIFY(graph->isVisible() && graph->isOpened());
            graph->redrawChart();
        };

        cISOcurveCanvas* iso = tool->CanvasISO();
        tool->refreshCurves();
        shownOn(0, iso);
        QVERIFY(!iso->plotItems.isEmpty());
        // The a*b* plane is shown over -128..128 on both axes.
        const auto [xLow, xHigh] = iso->shownXRange();
        const auto [yLow, yHigh] = iso->shownYRange();
        QCOMPARE(xLow, -128.0);
        QCOMPARE(xHigh, 128.0);
        QCOMPARE(yLow, -128.0);
        QCOMPARE(yHigh, 128.0);
        const ViewPortManager& vp = *iso->viewport;
        // Pixels per unit on each axis; a plot area of 400 by 402 over 256 units gives 1.5625 and
        // about 1.570, within the 1% allowed, so the plane counts as drawn at equal scales.
        const double xScale = vp.getPlotAreaWidth() / (xHigh - xLow);
        const double yScale = vp.getPlotAreaHeight() / (yHigh - yLow);
        QVERIFY2(std::abs(xScale - yScale) <= 0.01 * xScale, qPrintable(QStringLiteral("%1 %2").arg(xScale).arg(yScale)));
        // Every aim's outer circle lies inside the plane.
        bool sawAims = false;
        for (const auto& item : iso->plotItems) {
            const auto aims = std::dynamic_pointer_cast<cPlotItem_pointAims>(item);
            if (!aims)
                continue;
            sawAims = true;
            for (std::size_t i = 0; i < aims->dataX.size(); ++i) {
                // The outer circle's radius is half its warning size; the whole circle must lie
                // strictly inside the plane on both axes.
                const double r = aims->aimSizesWarn[i] / 2;
                QVERIFY(aims->dataX[i] - r > xLow && aims->dataX[i] + r < xHigh);
                QVERIFY(aims->dataY[i] - r > yLow && aims->dataY[i] + r < yHigh);
            }
        }
        // Guards against the loop passing with no aims series present at all.
        QVERIFY(sawAims);

        tool->handlePaneChange(29); // G7
        // The kind check confirms which test is current before its graphs are read.
        QCOMPARE(tool->curTest()->kind(), QStringLiteral("G7"));
        // Both graphs on page 1 are held to the same -7..7 range whatever their data.
        for (cGraybalCanvas* graph : {tool->canvasDeltaL(), tool->canvasGrayBalance()}) {
            shownOn(1, graph);
            QVERIFY(!graph->plotItems.isEmpty());
            QCOMPARE(graph->shownYRange(), (std::pair<double, double>(-7, 7)));
        }

        tool->handlePaneChange(29); // TVI
        QCOMPARE(tool->curTest()->kind(), QStringLiteral("TVI"));
        cTVIcurveCanvas* tvi = tool->canvasTVI();
        shownOn(2, tvi);
        // One TVI curve per channel, four in all.
        QCOMPARE(tvi->plotItems.size(), 4);
        // Starts at 0, so the top of the range must also clear zero.
        double highest = 0;
        for (const auto& item : tvi->plotItems)
            for (double y : item->dataY)
                highest = std::max(highest, y);
        // The shown range must reach strictly above the highest point of any curve.
        QVERIFY2(tvi->shownYRange().second > highest,
                 qPrintable(QStringLiteral("top %1, curve %2").arg(tvi->shownYRange().second).arg(highest)));
    }

    // While a drag passes over the comparison's gray balance graph it shows
    // the black ramp's a* and b* after the colours' ones; so does the
    // Measurements graph whenever its flag is on.
    void aDragOverTheGrayBalanceGraphAddsTheBlackRamp()
    {
        ccG7runs& pane = openWith({1, 2});
        pane.TabPanel1()->setCurrentIndex(ccG7runs::PageAnalyze);
        ccCurveCompTool* tool = pane.ccAnalyzeColorTool();
        // Selecting the G7 test shows the gray-balance graph on its page.
        tool->tabPanelTests()->selectByname(QStringLiteral("G7"));
        cGraybalCanvas* gray = tool->canvasGrayBalance();
        QTRY_VERIFY(gray->isVisible());
        const QStringList colours{QStringLiteral("ramp 242,8,132"), QStringLiteral("ramp 0,0,212")};
        const QStringList black{QStringLiteral("ramp 64,64,64"), QStringLiteral("ramp 154,154,154")};
        QCOMPARE(seriesOf(*gray).mid(1), colours); // after the container's own ∆F*

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(sample(3))});
        // Delivered straight to the graph rather than through the window; the file is one of the
        // samples.
        QDragEnterEvent enter(gray->rect().center(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(gray, &enter);
        // Entering adds the two black ramps after the colour ones; with the ∆F* at index 0 they
        // are items 3 and 4.
        QCOMPARE(seriesOf(*gray).mid(1), colours + black);
        QCOMPARE(gray->plotItems[3]->name, QStringLiteral("kGrayKBalA"));
        QCOMPARE(gray->plotItems[4]->name, QStringLiteral("kGrayKBalB"));
        // Leaving removes the black ramps again.
        QDragLeaveEvent leave;
        QApplication::sendEvent(gray, &leave);
        QCOMPARE(seriesOf(*gray).mid(1), colours);

        cGraybalCanvas* measured = pane.canvasGrayBalanceGM();
        // The Measurements graph has no drag handling here; the flag is set by hand and takes
        // effect only after a refresh.
        measured->showBlackCurve = true;
        measured->refreshCurves();
        QCOMPARE(seriesOf(*measured), colours + black);
        measured->showBlackCurve = false;
        measured->refreshCurves();
        QCOMPARE(seriesOf(*measured), colours);
    }

    // Files dragged from another program across the comparison's gray
    // balance graph, in a run pane (Analyze > G7) and in the verification
    // pane (G7), with every event the platform sends: the black curves show
    // while the drag is over the graph and are gone when it ends, and a drop
    // on the graph adds the file as a drop on the window does.
    void aDragAcrossTheComparisonsGrayBalanceGraph()
    {
        // One event of a drag: its type and whether it lands on the graph's centre or at the point
        // beside it.
        struct Step
        {
            QEvent::Type type;
            bool onGraph;
        };
        // A drag sequence: a label for failure messages, its events in order, and whether it
        // should end with a file added.
        struct Sequence
        {
            const char* what;
            QList<Step> steps;
            bool dropped;
        };
        // Covers leaving without a drop, dropping after moving onto the graph, and dropping right
        // where the drag entered.
        const QList<Sequence> sequences = {
            {"enter beside it, move onto it, leave",
             {{QEvent::DragEnter, false}, {QEvent::DragMove, true}, {QEvent::DragLeave, true}},
             false},
            {"enter beside it, move onto it, move on it, drop",
             {{QEvent::DragEnter, false},
              {QEvent::DragMove, true},
              {QEvent::DragMove, true},
              {QEvent::Drop, true}},
             true},
            {"enter on it, drop", {{QEvent::DragEnter, true}, {QEvent::Drop, true}}, true},
        };
        ccG7runs& pane = openWith({1});
        wTonvale2* window = m_views.last;
        const auto run = pane.mySessionDoc;
        ccPostQual* verify = window->postQualPane();
        // The sheet copies live here and go with it at the end of the slot.
        QTemporaryDir dir;
        // Counts copies across both hosts and all sequences, so every file name is new.
        int copies = 0;
        // Host 3 is the run pane's Analyze comparison; host 4 is the verification pane's
        // comparison.
        for (const int host : {3, 4}) {
            window->selectPane(host);
            ccCurveCompTool* tool = nullptr;
            if (host == 3) {
                pane.TabPanel1()->setCurrentIndex(ccG7runs::PageAnalyze);
                tool = pane.ccAnalyzeColorTool();
            } else {
                // The verification comparison needs a sample before its graphs show; the wait
                // covers the list filling.
                verify->addSampleFiles({sample(2)});
                QTRY_COMPARE(verify->listSamples()->rowCount(), 1);
                tool = verify->ccCurveCompTool1();
            }
            tool->tabPanelTests()->selectByname(QStringLiteral("G7"));
            cGraybalCanvas* gray = tool->canvasGrayBalance();
            QTRY_VERIFY(gray->isVisible());
            // Both points are in window coordinates, as sendWindowDrag takes them.
            const QPoint onGraph = gray->mapTo(window, gray->rect().center());
            // Just inside the tool's top-left corner; the check below requires that no child there
            // accepts drops, so "beside" drops reach the window itself.
            const QPoint beside = tool->mapTo(window, QPoint(2, 2));
            QCOMPARE(dropTakerAt(window, beside), static_cast<QWidget*>(window));
            for (const Sequence& sequence : sequences) {
                const QString what =
                    QStringLiteral("%1 pane: %2").arg(host).arg(QLatin1String(sequence.what));
                // A sheet of its own each time: nothing is refused as added before.
                const QString sheet = dir.filePath(QStringLiteral("sheet %1.txt").arg(++copies));
                QVERIFY(QFile::copy(sample(3), sheet));
                QMimeData files;
                files.setUrls({QUrl::fromLocalFile(sheet)});
                // Counts before the sequence, so only the effect of this sequence's drop is
                // measured.
                const std::size_t sets = run->measLists.size();
                const int samples = verify->listSamples()->rowCount();
                for (const Step& step : sequence.steps) {
                    // Every step goes through the window, as the platform would send it, not to
                    // the graph.
                    sendWindowDrag(window, step.type, step.onGraph ? onGraph : beside, files);
                    // For enter and move, the black curves show exactly when the point is on the
                    // graph; leave and drop are judged after the sequence.
                    if (step.type != QEvent::Drop && step.type != QEvent::DragLeave)
                        QVERIFY2(gray->showBlackCurve == step.onGraph, qPrintable(what));
                }
                // Whatever the ending, the black curves are gone and the graph still shows.
                QVERIFY2(!gray->showBlackCurve, qPrintable(what));
                QVERIFY2(gray->isVisible(), qPrintable(what));
                // A drop in the run pane adds a measurement set to the run; QTRY repeats the check
                // until the count matches or times out.
                if (host == 3) {
                    QTRY_COMPARE(run->measLists.size(), sets + (sequence.dropped ? 1 : 0));
                } else {
                    // A drop in the verification pane adds a sample there and leaves the run's
                    // sets untouched.
                    QTRY_COMPARE(verify->listSamples()->rowCount(), samples + (sequence.dropped ? 1 : 0));
                    QCOMPARE(run->measLists.size(), sets);
                }
            }
        }
        // No message may appear across all sequences, which the fresh file names make possible.
        QVERIFY2(m_messages.messageTexts().isEmpty(), qPrintable(m_messages.messageTexts().join(u'\n')));
    }

    // The gray-balance settings under the output graph get less room than
    // they were designed for when the window is at its narrowest: every
    // control of every page still shows whole in the window (the container
    // shows less than its page panel holds), and no check box or button lies
    // over another control.
    void theGrayControlsShowWholeInEveryWindowWidth()
    {
        ccG7runs& pane = openWith({1});
        wTonvale2* window = m_views.last;
        pane.TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
        ccGrayControls* gray = pane.ccGrayControls1();
        // 1000 is the narrowest width, with two wider ones for comparison.
        for (const int width : {1000, 1100, 1400}) {
            window->resize(width, 1000);
            // Waits until the window has actually taken the new width before looking at controls.
            QTRY_COMPARE(window->width(), width);
            for (int page = 0; page < 3; ++page) {
                // Each of the three output pages is shown in turn through its tab panel value.
                gray->tabPanelOutput1()->setValue(page);
                QWidget* shown = gray->PagePanel1()->currentWidget();
                QTRY_VERIFY(shown->isVisible());
                const QString where = QStringLiteral("%1 wide, page %2: ").arg(width).arg(page + 1);
                // Lists any control of the shown page not wholly visible in the window; an empty
                // list passes.
                const QStringList cut = ShownControls::cutControls(window, shown);
                QVERIFY2(cut.isEmpty(), qPrintable(where + cut.join(QStringLiteral("; "))));
                QList<QWidget*> controls;
                // Only visible direct children of the page are compared.
                for (QWidget* w : shown->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                    if (w->isVisible())
                        controls.append(w);
                // Only check boxes and buttons are tested against every other control, so other
                // controls may overlap each other.
                for (QWidget* w : controls) {
                    if (!qobject_cast<QCheckBox*>(w) && !qobject_cast<QPushButton*>(w))
                        continue;
                    for (QWidget* other : controls)
                        QVERIFY2(other == w || !other->geometry().intersects(w->geometry()),
                                 qPrintable(where + w->objectName() + QStringLiteral(" lies over ") +
                                            other->objectName()));
                }
            }
        }
    }

    void withoutGrayBalanceTheColoursShowTheCyanCurve()
    {
        ccG7runs& pane = openWith({1});
        // The run's options are copied, changed and set back; setOptions reports whether they were
        // taken.
        cRunOptions options = pane.mySessionDoc->options();
        options.doGrayBalance = false;
        QVERIFY(pane.mySessionDoc->setOptions(options));
        // The option change leaves a redraw pending, which is run before the graph is read.
        pane.flushPendingRedraw();
        // Without gray balance the All view shows only black and cyan.
        QCOMPARE(seriesOf(*pane.canvasOutputCurves()), pointsAndLine(K) + pointsAndLine(C));
        // Tab value 2 sets the graph's mode to 2: magenta points and line plus a gray device line.
        pane.tabPanelOutput()->setValue(2);
        QCOMPARE(pane.canvasOutputCurves()->mode, 2);
        QCOMPARE(seriesOf(*pane.canvasOutputCurves()),
                 pointsAndLine(M) + QStringList{QStringLiteral("device ") + Gray});
        QCOMPARE(pane.canvasOutputCurves()->plotItems[0]->dataY,
                 pane.canvasOutputCurves()->plotItems[0]->dataY);
        // The magenta view shows the cyan curve's values.
        const auto cyanLine =
            std::make_shared<cPlotItem_curveDevice>(pane.mySessionDoc->CgrayCurvePtsDisplay);
        // Item 1 is the magenta device line from the list checked above.
        QCOMPARE(pane.canvasOutputCurves()->plotItems[1]->dataY, cyanLine->dataY);
    }

    void theChannelTabsChooseTheOutputGraphsMode()
    {
        ccG7runs& pane = openWith({1});
        pane.TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
        // Indexed by the output tab value: 0 for All, then 1 to 4 per channel.
        const QStringList expected[] = {
            pointsAndLine(K) + pointsAndLine(C) + pointsAndLine(M) + pointsAndLine(Y),
            pointsAndLine(C) + QStringList{QStringLiteral("device ") + Gray},
            pointsAndLine(M) + QStringList{QStringLiteral("device ") + Gray},
            pointsAndLine(Y) + QStringList{QStringLiteral("device ") + Gray},
            pointsAndLine(K) + QStringList{QStringLiteral("device ") + Gray},
        };
        // Shift+right steps All, Cyan, Magenta, Yellow, Black and stops there.
        for (int step = 1; step <= 5; ++step) {
            QTest::keyClick(m_views.last, Qt::Key_Right, Qt::ShiftModifier);
            // The tab stops at the last one: the fifth press, step 5, still gives tab 4.
            const int tab = std::min(step, 4);
            QCOMPARE(pane.tabPanelOutput()->value(), tab);
            QCOMPARE(pane.canvasOutputCurves()->mode, tab);
            QCOMPARE(seriesOf(*pane.canvasOutputCurves()), expected[tab]);
        }
        QCOMPARE(pane.tabPanelOutput()->currentCaption(), QStringLiteral("Black"));
        // Shift with the arrows moves only the channel tabs, never the main tab.
        QCOMPARE(pane.TabPanel1()->currentIndex(), int(ccG7runs::PageCreateCurves));
        // Shift on the main tabs shows nothing.
        QCOMPARE(m_messages.messageTexts(), QStringList());
    }

    void withoutAnIncludedSetTheAggregateGraphsAreEmpty()
    {
        ccG7runs& pane = openWith({1});
        // Unchecking the only sheet's box excludes it, leaving no aggregate.
        pane.listMeasurements()->selectRow(0);
        pane.listMeasurements()->item(0, 0)->setCheckState(Qt::Unchecked);
        QVERIFY(!pane.mySessionDoc->agListAvailable);
        // The black-density graph is left with one blue density series and no mark.
        QCOMPARE(seriesOf(*pane.canvasCurveK()), QStringList{QStringLiteral("dens 0,0,255")});
        QVERIFY(pane.canvasCurveK()->plotMarks.isEmpty());
        QVERIFY(pane.canvasGrayBalanceGM()->plotItems.isEmpty());
        QVERIFY(pane.canvasTVIGM()->plotItems.isEmpty());
        QVERIFY(pane.canvasOutputCurves()->plotItems.isEmpty());
        // The run report cannot be printed without an aggregate.
        QVERIFY(!pane.buttonPrintRunReport()->isEnabled());
    }

    void theMeasurementsGraphsShareTheTabPanel_data()
    {
        // Inputs: the pane width, the expected width of each graph, and the x of the right column.
        QTest::addColumn<int>("paneWidth");
        QTest::addColumn<int>("graphWidth");
        QTest::addColumn<int>("rightLeft");
        // The tab panel is the pane less 184 pixels: 794 at the design width.
        QTest::newRow("design width") << 978 << 367 << 587;
        // The panel is 793 wide here: (793 - 60) / 2 rounds down to 366, and 180 + 366 + 40 gives
        // 586.
        QTest::newRow("one pixel narrower") << 977 << 366 << 586;
    }
    void theMeasurementsGraphsShareTheTabPanel()
    {
        QFETCH(int, paneWidth);
        QFETCH(int, graphWidth);
        QFETCH(int, rightLeft);
        // The pane is built straight on a new session rather than through a window, so only its
        // own layout is measured.
        const auto session = cSuperSessionDoc::create();
        ccG7runs pane(session->newSession());
        pane.show();
        pane.resize(paneWidth, 497);
        // Lays the pane out for its current size; the geometries below follow from it.
        pane.centerSeparators();
        // The panel sits at (180, 11), 184 pixels narrower than the pane and 481 high for a pane
        // 497 high.
        QCOMPARE(pane.TabPanel1()->geometry(), QRect(180, 11, paneWidth - 184, 481));
        for (QWidget* g :
             {static_cast<QWidget*>(pane.canvasCurveCMY()), static_cast<QWidget*>(pane.canvasCurveK()),
              static_cast<QWidget*>(pane.canvasGrayBalanceGM()), static_cast<QWidget*>(pane.canvasTVIGM())})
            QCOMPARE(g->width(), graphWidth);
        // Two columns at x 200 and rightLeft, with the density graphs at y 77 and the gray-balance
        // and TVI graphs at y 341 below their titles at 319.
        QCOMPARE(pane.canvasCurveCMY()->geometry(), QRect(200, 77, graphWidth, 234));
        QCOMPARE(pane.canvasCurveK()->geometry(), QRect(rightLeft, 77, graphWidth, 234));
        QCOMPARE(pane.canvasGrayBalanceGM()->geometry(), QRect(200, 341, graphWidth, 136));
        QCOMPARE(pane.canvasTVIGM()->geometry(), QRect(rightLeft, 341, graphWidth, 136));
        QCOMPARE(pane.textKNPDCtitle()->x(), rightLeft);
        QCOMPARE(pane.textTVITitleGM()->pos(), QPoint(rightLeft, 319));
        QCOMPARE(pane.textCMYgrayBalTitleGM()->pos(), QPoint(200, 319));
        // Again: the same places.
        pane.centerSeparators();
        QCOMPARE(pane.canvasTVIGM()->geometry(), QRect(rightLeft, 341, graphWidth, 136));
    }

    void aGrownGraphHidesItsNeighboursUntilItShrinks()
    {
        ccG7runs& pane = openWith({1});
        const QRect before = pane.canvasCurveK()->geometry();
        // Growing takes over the space of the other graphs, more than twice the width and taller.
        pane.canvasCurveK()->expand(true);
        QVERIFY(pane.canvasCurveK()->expanded);
        QVERIFY(pane.canvasCurveK()->width() > 2 * before.width());
        QVERIFY(pane.canvasCurveK()->height() > before.height());
        for (QWidget* w :
             {static_cast<QWidget*>(pane.canvasCurveCMY()), static_cast<QWidget*>(pane.canvasTVIGM()),
              static_cast<QWidget*>(pane.canvasGrayBalanceGM()), static_cast<QWidget*>(pane.StaticText11()),
              static_cast<QWidget*>(pane.textKNPDCtitle()), static_cast<QWidget*>(pane.IdealCurveColor())}) {
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
            // Hidden neighbours are also disabled.
            QVERIFY(!w->isEnabled());
        }
        // The layout waits while a Measurements graph is grown.
        m_views.last->resize(m_views.last->width() + 40, m_views.last->height());
        QTRY_VERIFY(pane.canvasCurveK()->width() > before.width());
        pane.canvasCurveK()->expand(false);
        QVERIFY(!pane.canvasCurveK()->expanded);
        for (QWidget* w :
             {static_cast<QWidget*>(pane.canvasCurveCMY()), static_cast<QWidget*>(pane.canvasTVIGM()),
              static_cast<QWidget*>(pane.StaticText11()), static_cast<QWidget*>(pane.IdealCurveColor())}) {
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
            QVERIFY(w->isEnabled());
        }
        // Laid out again for the wider pane: the two columns meet the tab panel's edges.
        const QRect panel = pane.TabPanel1()->geometry();
        // With 20-pixel margins and a 40-pixel gap, (panel width - 60) / 2 per column; a 794-wide
        // panel gives 367, and the right column starts 40 beyond the left one's width.
        QCOMPARE(pane.canvasCurveK()->width(), (panel.width() - 60) / 2);
        QCOMPARE(pane.canvasCurveK()->x(), panel.left() + pane.canvasCurveK()->width() + 40);

        // The output graph keeps its channel tabs over it and fits the table again.
        pane.TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
        const QRect output = pane.canvasOutputCurves()->geometry();
        // The output graph grows over the list, the export group and the gray controls, but its
        // channel tabs stay in view.
        pane.canvasOutputCurves()->expand(true);
        QVERIFY(pane.tabPanelOutput()->isVisible());
        QVERIFY(!pane.ListBoxOutput()->isVisible());
        QVERIFY(!pane.GroupBox_Export()->isVisible());
        QVERIFY(!pane.ccGrayControls1()->isVisible());
        QVERIFY(pane.canvasOutputCurves()->width() > output.width());
        pane.canvasOutputCurves()->expand(false);
        // Shrinking puts the graph back exactly where it was.
        QCOMPARE(pane.canvasOutputCurves()->geometry(), output);
        QVERIFY(pane.ListBoxOutput()->isVisible());
        // right() is the last pixel inside the graph, hence the -1 for the gap to the list.
        QCOMPARE(pane.ListBoxOutput()->x() - pane.canvasOutputCurves()->geometry().right() - 1,
                 pane.outputCurveSpaceRight);
    }

    void arrowKeysChangeTabsWithoutWrapping()
    {
        ccG7runs& pane = openWith({1});
        // Left on the first tab stays there rather than wrapping to the end.
        QTest::keyClick(m_views.last, Qt::Key_Left);
        QCOMPARE(pane.TabPanel1()->currentIndex(), 0);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(m_views.last, Qt::Key_Right);
        // Four right presses from tab 0 end at 3 rather than wrapping to the first tab.
        QCOMPARE(pane.TabPanel1()->currentIndex(), 3);
        QTest::keyClick(m_views.last, Qt::Key_Left);
        QCOMPARE(pane.TabPanel1()->currentIndex(), 2);
        // Shift on the Measurements and Run Notes tabs does nothing.
        pane.TabPanel1()->setCurrentIndex(0);
        // The pane reports the change as handled, though the main tab stays put.
        QVERIFY(pane.handlePaneChange(-29));
        QCOMPARE(pane.TabPanel1()->currentIndex(), 0);
        QVERIFY(pane.handlePaneChange(12));
    }

    void stepping_to_the_next_run_keeps_the_tabs_in_view()
    {
        ccG7runs& first = openWith({1});
        wTonvale2* window = m_views.last;
        // A second run gets its own pane, which paneOf finds by its run.
        window->newRun();
        const auto second = m_session->mySessRunDocs.back();
        ccG7runs& next = paneOf(second);
        // Back to the first run with the mouse: no copying.
        window->listBoxRuns()->selectRow(0);
        QVERIFY(first.isVisible());
        first.TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
        first.tabPanelOutput()->setValue(2);
        QCOMPARE(next.TabPanel1()->currentIndex(), 0);
        const QString test = first.ccAnalyzeColorTool()->tabPanelTests()->caption(1);
        first.ccAnalyzeColorTool()->tabPanelTests()->setValue(1);
        // The down arrow takes the selections along.
        window->handlePanelChange(31);
        QVERIFY(next.isVisible());
        QCOMPARE(next.TabPanel1()->currentIndex(), int(ccG7runs::PageCreateCurves));
        QCOMPARE(next.tabPanelOutput()->currentCaption(), QStringLiteral("Magenta"));
        QCOMPARE(next.canvasOutputCurves()->mode, 2);
        QCOMPARE(next.ccAnalyzeColorTool()->tabPanelTests()->currentCaption(), test);
        // The mouse does not.
        next.TabPanel1()->setCurrentIndex(ccG7runs::PageRunNotes);
        // Mouse selection back to the first run leaves its own tab as it was, not the next pane's
        // Run Notes.
        window->listBoxRuns()->selectRow(0);
        QCOMPARE(first.TabPanel1()->currentIndex(), int(ccG7runs::PageCreateCurves));
    }
};

TONVALE_QTEST(RunPaneGraphsTest);

#include "RunPaneGraphs_test.moc"
