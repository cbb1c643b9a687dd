// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison container offscreen: which tabs each mode shows, the
// placement when a pane embeds it, the painting of the results list, tab
// moves by arrow keys, and pictures of real results for the eye.
#include "support/CalibratedPrint.h"
#include "support/RecordingUserMessages.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include "compare/CompTestG7.h"
#include "compare/CompToolDatum.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "plot/PlotItems.h"
#include "ui/graphs/GraphCanvases.h"

#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QMimeData>
#include <QStackedWidget>
#include <QUrl>
#include <QtTest>

namespace {

QStringList tabCaptions(const ccCurveCompTool& tool)
{
    QStringList out;
    for (int i = 0; i < tool.tabPanelTests()->tabCount(); ++i)
        out << tool.tabPanelTests()->caption(i);
    return out;
}

// A container as a pane holds it: its runs come through the lookups.
struct Embedded
{
    std::shared_ptr<cSessionDocCurve> run;
    std::shared_ptr<cSessionDocCurve> source;
    std::shared_ptr<cSuperSessionDoc> paneSession;
    std::vector<std::shared_ptr<cCompToolDatum>> standards;
    ccCurveCompTool tool;

    Embedded()
    {
        tool.sessDocLookup = [this] { return run; };
        tool.sessDocSourceLookup = [this] { return source; };
        tool.paneSessionLookup = [this] { return paneSession; };
        tool.standardsLookup = [this]() -> const std::vector<std::shared_ptr<cCompToolDatum>>& {
            return standards;
        };
    }
};

// A run of the simulated press, calculated from one P2P print.
std::shared_ptr<cSessionDocCurve> pressRun(const std::shared_ptr<cSuperSessionDoc>& session,
                                           const CalibratedPrint::Press& press)
{
    const auto run = session->newSession();
    run->addMeasurementSet(CalibratedPrint::printP2P25(press));
    run->calcAggregateCurve();
    return run;
}

QString pictureDir()
{
    QDir().mkpath(QStringLiteral(TONVALE_COMPARE_PICTURE_DIR));
    return QStringLiteral(TONVALE_COMPARE_PICTURE_DIR);
}

QColor pixelAt(QWidget& w, QPoint p)
{
    return QColor(w.grab().toImage().pixel(p));
}

} // namespace

class CompareContainerTest : public QObject
{
    Q_OBJECT

private slots:
    void eachModeShowsItsTestsAsTabs();
    void anInvalidModeBuildsNothingAndSaysSo();
    void theSessionsMethodChangeRebuildsTheTabs();
    void embeddedInAPaneTheControlsFollowTheirLocks();
    void theMiddlePageSharesItsHeightBetweenTwoGraphs();
    void resultsCellsArePaintedFromTheRowsColours();
    void arrowKeysMoveBetweenTabsWithoutWrapping();
    void graphNamesAndTheG7Series();
    void refreshingAllTestsComesBackToTheShownTest();
    void picturesOfRealResults();
    void headingRowsOfTheReferenceMenuCannotBeChosen();
    void everyGraphZoomsWithItsZoomTool();
    void aDragOverTheGrayBalanceGraphShowsTheBlackCurves();
};

void CompareContainerTest::eachModeShowsItsTestsAsTabs()
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    const auto g7Session = cSuperSessionDoc::create();
    const auto tviSession = cSuperSessionDoc::create();
    tviSession->setCurveCalcMethod(2);

    struct Case
    {
        const char* what;
        QString mode;
        std::shared_ptr<cSessionDocCurve> run;
        std::shared_ptr<cSessionDocCurve> source;
        std::shared_ptr<cSuperSessionDoc> paneSession;
        QStringList tabs;
        QString current; // the kind of the current test
    };
    const QString ink = QStringLiteral("Ink & Paper");
    const Case cases[] = {
        {"ink test pane", QStringLiteral("preQual"), nullptr, nullptr, nullptr, {ink}, QStringLiteral("Stds")},
        {"run pane, G7 session, no source", QStringLiteral("inRun"), g7Session->newSession(), nullptr, nullptr,
         {ink, QStringLiteral("G7"), QStringLiteral("TVI")}, QStringLiteral("Stds")},
        {"run pane, TVI session, with source", QStringLiteral("INRUN"), tviSession->newSession(),
         tviSession->newSession(), nullptr, {QStringLiteral("Run-to-Run"), ink, QStringLiteral("TVI")},
         QStringLiteral("R2R")},
        {"verification pane, TVI session", QStringLiteral("postQual"), std::make_shared<cSessionDocCurve>(),
         nullptr, tviSession, {ink}, QStringLiteral("Stds")},
        {"verification pane, G7 session", QStringLiteral("postQual"), std::make_shared<cSessionDocCurve>(),
         nullptr, g7Session, {ink, QStringLiteral("G7")}, QStringLiteral("Stds")},
    };
    for (const Case& c : cases) {
        Embedded e;
        e.run = c.run;
        e.source = c.source;
        e.paneSession = c.paneSession;
        e.tool.setup(c.mode);
        QVERIFY2(tabCaptions(e.tool) == c.tabs, c.what);
        QCOMPARE(e.tool.tabPanelTests()->value(), 0);
        QVERIFY2(e.tool.curTest() && e.tool.curTest()->kind() == c.current, c.what);
        // The G7 test exists wherever the mode builds it, tab or not.
        const bool g7Built = c.mode == QStringLiteral("postQual") || c.tabs.contains(QStringLiteral("G7"));
        QVERIFY2((e.tool.getTestByName(QStringLiteral("G7")) != nullptr) == g7Built, c.what);
    }
    QVERIFY(messages.messageTexts().isEmpty());

    // With several tabs the first tab's test reports at once; a single tab
    // raises no change, so the list keeps its design rows until a sample comes.
    Embedded single;
    single.tool.setup(QStringLiteral("preQual"));
    QCOMPARE(single.tool.ListboxResults()->item(0, 0)->text(), QStringLiteral("Standards"));
    single.tool.addSampleFile(CalibratedPrint::printP2P25(CalibratedPrint::Press{}));
    QVERIFY(single.tool.ListboxResults()->item(0, 0)->text() != QStringLiteral("Standards"));
    QVERIFY(single.tool.sampleFIle() != nullptr);
}

void CompareContainerTest::anInvalidModeBuildsNothingAndSaysSo()
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    Embedded e;
    e.tool.setup(QString()); // nothing stored yet
    const auto session = cSuperSessionDoc::create();
    e.run = session->newSession();
    e.tool.setup(QStringLiteral("inRun"));
    QCOMPARE(e.tool.tabPanelTests()->tabCount(), 3);
    e.tool.setup(QStringLiteral("sideways"));
    QVERIFY(e.tool.tests().empty());
    QVERIFY(!e.tool.curTest());
    QCOMPARE(e.tool.tabPanelTests()->tabCount(), 0);
    QCOMPARE(e.tool.popupRef()->count(), 0);
    QCOMPARE(messages.messageTexts(),
             QStringList(2, QStringLiteral("Error: Comparison tool setup called without valid mode in place")));
    // Nothing to move to and nothing to report: no crash.
    QVERIFY(e.tool.handlePaneChange(29));
    e.tool.refreshAllTests();
    e.tool.refreshCurves();
}

void CompareContainerTest::theSessionsMethodChangeRebuildsTheTabs()
{
    Embedded e;
    const auto session = cSuperSessionDoc::create();
    e.run = session->newSession();
    e.tool.setup(QStringLiteral("inRun"));
    QCOMPARE(tabCaptions(e.tool),
             (QStringList{QStringLiteral("Ink & Paper"), QStringLiteral("G7"), QStringLiteral("TVI")}));
    e.tool.handlePaneChange(29);
    QCOMPARE(e.tool.curTest()->kind(), QStringLiteral("G7"));

    // The user switches the session to TVI; the next showing follows it and
    // no G7 test is left current.
    session->setCurveCalcMethod(2);
    e.tool.refreshCurrentTest();
    QCOMPARE(tabCaptions(e.tool), (QStringList{QStringLiteral("Ink & Paper"), QStringLiteral("TVI")}));
    QVERIFY(!e.tool.getTestByName(QStringLiteral("G7")));
    QCOMPARE(e.tool.curTest()->kind(), QStringLiteral("Stds"));

    session->setCurveCalcMethod(1);
    e.tool.refreshAllTests();
    QCOMPARE(tabCaptions(e.tool).size(), 3);
}

void CompareContainerTest::embeddedInAPaneTheControlsFollowTheirLocks()
{
    QWidget pane; // outlives the container it holds
    Embedded e;
    // Before setup: no tabs, no references, the design rows.
    QCOMPARE(e.tool.tabPanelTests()->tabCount(), 0);
    QCOMPARE(e.tool.popupRef()->count(), 0);
    QCOMPARE(e.tool.ListboxResults()->geometry(), QRect(14, 74, 224, 345));

    pane.resize(990, 560);
    e.tool.setParent(&pane);
    e.tool.setGeometry(202, 36, 776, 511);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));

    QCOMPARE(e.tool.ListboxResults()->geometry(), QRect(14, 74, 224, 417));
    QCOMPARE(e.tool.PagePanel1()->size(), QSize(499, 441));
    QCOMPARE(e.tool.PagePanel1()->pos(), QPoint(257, 50));
    QCOMPARE(e.tool.StaticText1()->geometry(), QRect(387, 9, 105, 20));
    QCOMPARE(e.tool.popupRef()->geometry(), QRect(496, 8, 260, 20));
    QCOMPARE(e.tool.tabPanelTests()->geometry(), QRect(0, 25, 776, 20));
    QCOMPARE(e.tool.StaticText2()->geometry(), QRect(6, 2, 78, 20));
    // Page controls, in the container's coordinates.
    const QPoint page = e.tool.PagePanel1()->pos();
    QCOMPARE(e.tool.textCanvasTVItitle()->geometry().translated(page), QRect(264, 54, 218, 20));
    QCOMPARE(e.tool.CanvasISO()->geometry().translated(page), QRect(264, 74, 448 + 38, 344 + 72));
}

void CompareContainerTest::theMiddlePageSharesItsHeightBetweenTwoGraphs()
{
    // Lower title and graph half a page below the upper pair, both graphs
    // equally high, a half pixel dropped: worked by hand from page top 50,
    // upper title 54 and upper graph 74.
    struct Case
    {
        int containerHeight;
        int lowerTitle, lowerGraph, height;
    };
    const Case cases[] = {{439, 238, 258, 160}, {440, 239, 259, 161}, {511, 274, 294, 196}};
    for (const Case& c : cases) {
        Embedded e;
        e.tool.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.tool));
        e.tool.resize(738, c.containerHeight);
        const int top = e.tool.PagePanel1()->y();
        QCOMPARE(e.tool.textCanvasGrayBalanceTitle()->y() + top, c.lowerTitle);
        QCOMPARE(e.tool.canvasGrayBalance()->y() + top, c.lowerGraph);
        QCOMPARE(e.tool.canvasGrayBalance()->height(), c.height);
        QCOMPARE(e.tool.canvasDeltaL()->height(), c.height);
        QCOMPARE(e.tool.canvasDeltaL()->y() + top, 74);
        QCOMPARE(e.tool.textCanvasDL()->y() + top, 54);
    }

    // Expanding the upper graph hides the rest of its page, and nothing on
    // the others; collapsing after a resize lays the page out for the new size.
    Embedded e;
    e.tool.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.tool));
    e.tool.canvasDeltaL()->expand(true);
    QVERIFY(e.tool.canvasGrayBalance()->isHidden());
    QVERIFY(!e.tool.canvasGrayBalance()->isEnabled());
    QVERIFY(e.tool.textCanvasDL()->isHidden());
    QVERIFY(!e.tool.textCanvasISOtitle()->isHidden());
    e.tool.resize(738, 440);
    QTRY_COMPARE(e.tool.PagePanel1()->height(), 370);
    QTRY_COMPARE(e.tool.canvasDeltaL()->size(), e.tool.PagePanel1()->size());
    e.tool.canvasDeltaL()->expand(false);
    QVERIFY(!e.tool.canvasGrayBalance()->isHidden());
    QVERIFY(e.tool.canvasGrayBalance()->isEnabled());
    QCOMPARE(e.tool.canvasGrayBalance()->y() + 50, 259);
    QCOMPARE(e.tool.canvasDeltaL()->width(), e.tool.PagePanel1()->width() - 14);
}

void CompareContainerTest::resultsCellsArePaintedFromTheRowsColours()
{
    cCompResults results;
    results.addRow({QStringLiteral("Solids")}, RGBColor{0xDD, 0xDD, 0xDD});
    auto& sep = results.addRow({QString()}, RGBColor{255, 255, 255});
    sep.cellColors[2] = RGBColor{197, 229, 197};
    results.addRow({QStringLiteral("plain")});

    // The separator ramp: 225 + 30 y / 30 on each line of a 31-line cell,
    // 225 on the top line, 235 ten lines down, 255 on the bottom line.
    QImage img(40, 31, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter g(&img);
        ccCurveCompTool::paintResultCell(g, QRect(0, 0, 40, 31), results, 1, 0);
    }
    QCOMPARE(qRed(img.pixel(5, 0)), 225);
    QCOMPARE(qRed(img.pixel(5, 10)), 235);
    QCOMPARE(qRed(img.pixel(5, 30)), 255);
    QCOMPARE(qBlue(img.pixel(5, 30)), 255);

    const auto paintOne = [&](int row, int column) {
        QImage cell(10, 10, QImage::Format_RGB32);
        cell.fill(Qt::black);
        QPainter g(&cell);
        ccCurveCompTool::paintResultCell(g, QRect(0, 0, 10, 10), results, row, column);
        g.end();
        return QColor(cell.pixel(5, 5));
    };
    QCOMPARE(paintOne(0, 2), QColor(0xDD, 0xDD, 0xDD));  // the row's colour
    QCOMPARE(paintOne(1, 2), QColor(197, 229, 197));     // a cell's own colour wins
    QCOMPARE(paintOne(2, 1), QColor(Qt::black));         // no colour: nothing painted
    QCOMPARE(paintOne(3, 0), QColor(0xE1, 0xE1, 0xE1));  // below the rows

    // On screen: the list's empty space below the rows is 0xE1E1E1.
    Embedded e;
    e.tool.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.tool));
    QVlistBox* list = e.tool.ListboxResults();
    const auto session = cSuperSessionDoc::create();
    e.run = session->newSession();
    e.tool.setup(QStringLiteral("inRun"));
    e.tool.handlePaneChange(29); // G7: a few rows only
    const int last = list->rowCount() - 1;
    QVERIFY(last >= 0);
    const int below = list->rowViewportPosition(last) + list->rowHeight(last) + 5;
    QVERIFY(below < list->viewport()->height());
    QCOMPARE(pixelAt(*list->viewport(), QPoint(20, below)), QColor(0xE1, 0xE1, 0xE1));

    // A selected row does not stay selected.
    list->selectRow(0);
    QVERIFY(list->selectedItems().isEmpty());
}

void CompareContainerTest::arrowKeysMoveBetweenTabsWithoutWrapping()
{
    Embedded e;
    const auto session = cSuperSessionDoc::create();
    e.run = session->newSession();
    e.tool.setup(QStringLiteral("inRun"));
    CustomTabPanelTabs* tabs = e.tool.tabPanelTests();
    struct Step
    {
        int key;
        int tab;
        const char* kind;
    };
    const Step steps[] = {{28, 0, "Stds"}, {29, 1, "G7"},  {-29, 2, "TVI"}, {29, 2, "TVI"},
                          {31, 2, "TVI"},  {-28, 1, "G7"}, {28, 0, "Stds"}};
    for (const Step& s : steps) {
        QVERIFY(e.tool.handlePaneChange(s.key));
        QCOMPARE(tabs->value(), s.tab);
        QCOMPARE(e.tool.curTest()->kind(), QString::fromLatin1(s.kind));
    }
    // Each test chooses its own graph page; the G7 tab shows only its fixed
    // reference row, in a pop-up the user cannot change.
    e.tool.handlePaneChange(29);
    QCOMPARE(e.tool.PagePanel1()->currentIndex(), 1);
    QCOMPARE(e.tool.popupRef()->count(), 1);
    QVERIFY(!e.tool.popupRef()->isEnabled());
    e.tool.handlePaneChange(29);
    QCOMPARE(e.tool.PagePanel1()->currentIndex(), 2);
}

void CompareContainerTest::graphNamesAndTheG7Series()
{
    Embedded e;
    int isoAsked = 0;
    QObject::connect(&e.tool, &ccCurveCompTool::TVIgraphRefreshCurves, &e.tool, [&] {
        e.tool.addPlotItem(QStringLiteral("CANVASTVI"),
                           std::make_shared<cPlotItem_TVI>(QStringLiteral("C"), RGBColor{0, 160, 220},
                                                           std::vector<double>{0, 50, 100},
                                                           std::vector<double>{0, 18, 0}));
        e.tool.addPlotItem(QStringLiteral("textCanvasDL"), std::make_shared<cPlotItem>());
    });
    QObject::connect(&e.tool, &ccCurveCompTool::ISOgraphRefreshCurves, &e.tool, [&] { ++isoAsked; });

    const auto session = cSuperSessionDoc::create();
    CalibratedPrint::Press drifted;
    drifted.condition.tvi = {8, 8, 8, 8};
    e.run = pressRun(session, drifted);
    e.tool.setup(QStringLiteral("inRun"));
    QCOMPARE(isoAsked, 1); // the first tab's report drew the ink graph
    e.tool.handlePaneChange(29);
    // The G7 test's own series: ∆F* first on the gray balance graph, CMY
    // before K on the curve-shape graph, in their colours.
    const auto& gray = e.tool.canvasGrayBalance()->plotItems;
    QCOMPARE(gray.size(), 1);
    QCOMPARE(gray[0]->name, QStringLiteral("CMY \u2206F*"));
    QCOMPARE(gray[0]->plotColor, (RGBColor{75, 150, 75}));
    QCOMPARE(gray[0]->dataX.size(), size_t(256));
    const auto& shape = e.tool.canvasDeltaL()->plotItems;
    QCOMPARE(shape.size(), 2);
    QCOMPARE(shape[0]->name, QStringLiteral("CMY \u2206L*"));
    QCOMPARE(shape[0]->plotColor, (RGBColor{251, 108, 14}));
    QCOMPARE(shape[1]->name, QStringLiteral("K \u2206L*"));
    QCOMPARE(shape[1]->plotColor, (RGBColor{75, 75, 75}));
    QCOMPARE(shape[1]->dataX[255], 100.0);

    e.tool.handlePaneChange(29);
    QCOMPARE(e.tool.canvasTVI()->plotItems.size(), 1); // the label's name adds nothing
    QCOMPARE(isoAsked, 1);
}

void CompareContainerTest::refreshingAllTestsComesBackToTheShownTest()
{
    Embedded e;
    const auto session = cSuperSessionDoc::create();
    e.run = pressRun(session, CalibratedPrint::Press{});
    e.standards = {std::make_shared<cCompToolDatum>(
        cCompToolDatum::Item(CalibratedPrint::printP2P25(CalibratedPrint::g7NominalPress())))};
    e.tool.setup(QStringLiteral("inRun"));
    e.tool.handlePaneChange(29);
    e.tool.dirtyTests();
    e.tool.refreshAllTests();
    QCOMPARE(e.tool.curTest()->kind(), QStringLiteral("G7"));
    QCOMPARE(e.tool.PagePanel1()->currentIndex(), 1);
    // (The TVI test has nothing to compare in a G7 session.)
    QVERIFY(!e.tool.getTestByName(QStringLiteral("Stds"))->dirty());
    QVERIFY(!e.tool.getTestByName(QStringLiteral("G7"))->dirty());
    const auto g7 = std::dynamic_pointer_cast<cCompTest_G7>(e.tool.getTestByName(QStringLiteral("g7")));
    QVERIFY(g7 && g7->calculated());
    QCOMPARE(e.tool.ListboxResults()->rowCount(), static_cast<int>(e.tool.results().rows.size()));
}

void CompareContainerTest::picturesOfRealResults()
{
    // A drifted press (more TVI and a warm cast) against its own G7 aims,
    // and its print against the press at its aims as the colour standard.
    const auto session = cSuperSessionDoc::create();
    CalibratedPrint::Press drifted;
    drifted.condition.tvi = {8, 6, 4, 8};
    drifted.condition.castA = 2;
    drifted.condition.castB = 3;

    QWidget pane;
    pane.resize(990, 560);
    Embedded e;
    e.run = pressRun(session, drifted);
    auto standard = std::make_shared<cCompToolDatum>(
        cCompToolDatum::Item(CalibratedPrint::printP2P25(CalibratedPrint::g7NominalPress())));
    standard->name = QStringLiteral("Press at its aims");
    e.standards = {standard};
    e.tool.setParent(&pane);
    e.tool.setGeometry(202, 36, 776, 511);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    e.tool.setup(QStringLiteral("inRun"));
    QCOMPARE(e.tool.popupRef()->currentText(), QStringLiteral("Press at its aims"));

    const QString dir = pictureDir();
    const char* names[] = {"compare-ink-and-paper.png", "compare-g7.png", "compare-tvi.png"};
    for (const char* name : names) {
        QCoreApplication::processEvents();
        const QImage shot = e.tool.grab().toImage();
        QVERIFY(shot.save(dir + QLatin1Char('/') + QLatin1String(name)));
        e.tool.handlePaneChange(29);
    }
    // The G7 figures of the drifted press fail in the list.
    QVERIFY(!std::dynamic_pointer_cast<cCompTest_G7>(e.tool.getTestByName(QStringLiteral("G7")))
                 ->withinTolerance());
}

void CompareContainerTest::headingRowsOfTheReferenceMenuCannotBeChosen()
{
    const auto session = cSuperSessionDoc::create();
    auto first = std::make_shared<cCompToolDatum>(
        cCompToolDatum::Item(CalibratedPrint::printP2P25(CalibratedPrint::g7NominalPress())));
    first->name = QStringLiteral("Standard one");
    auto second = std::make_shared<cCompToolDatum>(
        cCompToolDatum::Item(CalibratedPrint::printP2P25(CalibratedPrint::g7NominalPress())));
    second->name = QStringLiteral("Standard two");
    session->selectedColorStd = second;
    Embedded e;
    e.run = pressRun(session, CalibratedPrint::g7NominalPress());
    e.standards = {first, second};
    e.tool.setup(QStringLiteral("inRun"));
    QVpopupMenu* popup = e.tool.popupRef();
    // Heading, the standard chosen in Setup, a separator, heading, the others.
    QCOMPARE(popup->itemText(0), QStringLiteral("Selected in Setup"));
    QCOMPARE(popup->itemText(3), QStringLiteral("Additional color spaces"));
    QCOMPARE(popup->currentIndex(), 1);
    for (int row : {0, 3})
        QVERIFY2(!popup->isRowEnabled(row), qPrintable(popup->itemText(row)));
    for (int row : {1, 4})
        QVERIFY2(popup->isRowEnabled(row), qPrintable(popup->itemText(row)));
    // The keys step over the headings: the reference stays a standard.
    popup->setFocus();
    QTest::keyClick(popup, Qt::Key_Up);
    QCOMPARE(popup->currentIndex(), 1);
    QTest::keyClick(popup, Qt::Key_Down);
    QCOMPARE(popup->currentIndex(), 4);
    QCOMPARE(e.tool.curTest()->myRef, first);
    QCOMPARE(popup->currentText(), QStringLiteral("Standard one"));
}

TONVALE_QTEST(CompareContainerTest);
#include "CompareContainer_test.moc"

void CompareContainerTest::everyGraphZoomsWithItsZoomTool()
{
    // The four graphs keep the zoom of their class: the zoom-in tool's click
    // in the plot halves the window on both axes, also on an axis drawn
    // through the origin, and the zoom-out step gives the full range back.
    Embedded e;
    const auto session = cSuperSessionDoc::create();
    CalibratedPrint::Press drifted;
    drifted.condition.tvi = {8, 8, 8, 8};
    e.run = pressRun(session, drifted);
    QObject::connect(&e.tool, &ccCurveCompTool::TVIgraphRefreshCurves, &e.tool, [&] {
        e.tool.addPlotItem(QStringLiteral("canvasTVI"),
                           std::make_shared<cPlotItem_TVI>(QStringLiteral("C"), RGBColor{0, 160, 220},
                                                           std::vector<double>{0, 50, 100},
                                                           std::vector<double>{0, 18, 0}));
    });
    e.tool.setAttribute(Qt::WA_DontShowOnScreen);
    e.tool.resize(ccCurveCompTool::kDesignSize);
    e.tool.show();
    e.tool.setup(QStringLiteral("inRun"));
    struct Case
    {
        const char* what;
        cQVGraphCanvas2* graph;
        QString test; // whose page shows the graph
    };
    const Case cases[] = {{"ink hue / chroma", e.tool.CanvasISO(), QStringLiteral("Ink & Paper")},
                          {"gray balance", e.tool.canvasGrayBalance(), QStringLiteral("G7")},
                          {"curve shape", e.tool.canvasDeltaL(), QStringLiteral("G7")},
                          {"TVI", e.tool.canvasTVI(), QStringLiteral("TVI")}};
    for (const Case& c : cases) {
        e.tool.tabPanelTests()->selectByname(c.test);
        cQVGraphCanvas2* g = c.graph;
        QVERIFY2(g->isVisible() && g->isEnabled(), c.what);
        g->redrawChart();
        const auto [x0, x1] = g->shownXRange();
        const auto [y0, y1] = g->shownYRange();
        QVERIFY2(x1 > x0 && y1 > y0, c.what);
        const QPoint centre(g->plotAreaLeft() + g->plotAreaWidth() / 2, g->height() / 2);
        g->toolZoomIn = true;
        QVERIFY2(g->mouseDownAt(centre.x(), centre.y()), c.what);
        g->mouseUpAt(centre.x(), centre.y());
        const auto [zx0, zx1] = g->shownXRange();
        const auto [zy0, zy1] = g->shownYRange();
        QVERIFY2(std::abs((zx1 - zx0) - (x1 - x0) / 2) < 1e-6 * (x1 - x0),
                 qPrintable(QStringLiteral("%1: x %2..%3 after %4..%5").arg(QLatin1String(c.what)).arg(zx0).arg(zx1).arg(x0).arg(x1)));
        QVERIFY2(std::abs((zy1 - zy0) - (y1 - y0) / 2) < 1e-6 * (y1 - y0),
                 qPrintable(QStringLiteral("%1: y %2..%3 after %4..%5").arg(QLatin1String(c.what)).arg(zy0).arg(zy1).arg(y0).arg(y1)));
        // A refresh of the series keeps the window.
        e.tool.refreshCurves();
        g->redrawChart();
        QVERIFY2(g->shownXRange() == std::make_pair(zx0, zx1), c.what);
        g->hoverToolZoomOut = true;
        g->toolZoomIn = false;
        g->mouseDownAt(centre.x(), centre.y());
        g->mouseUpAt(centre.x(), centre.y());
        g->hoverToolZoomOut = false;
        QVERIFY2(std::abs(g->shownXRange().second - g->shownXRange().first - (x1 - x0)) < 1e-6 * (x1 - x0), c.what);
    }
}

void CompareContainerTest::aDragOverTheGrayBalanceGraphShowsTheBlackCurves()
{
    Embedded e;
    const auto session = cSuperSessionDoc::create();
    e.run = pressRun(session, CalibratedPrint::Press{});
    int asked = 0;
    bool blackAsked = false;
    QObject::connect(&e.tool, &ccCurveCompTool::abGraphRefreshCurves, &e.tool, [&] {
        ++asked;
        blackAsked = e.tool.canvasGrayBalance()->showBlackCurve;
    });
    e.tool.setAttribute(Qt::WA_DontShowOnScreen);
    e.tool.resize(ccCurveCompTool::kDesignSize);
    e.tool.show();
    e.tool.setup(QStringLiteral("inRun"));
    e.tool.handlePaneChange(29); // the G7 test: its page shows the graph
    cGraybalCanvas* gray = e.tool.canvasGrayBalance();
    QVERIFY(gray->isVisible());
    QVERIFY(!gray->showBlackCurve);
    const int before = asked;
    const int drawn = gray->drawCount();

    // A drag of files that enters the graph: the black curves are asked for
    // and drawn; the drag is not refused, but nothing is dropped there.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("sheet.txt")))});
    const QPoint inside = gray->rect().center();
    QDragEnterEvent enter(inside, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(gray, &enter);
    QVERIFY(gray->showBlackCurve);
    QCOMPARE(asked, before + 1);
    QVERIFY(blackAsked);
    QVERIFY(gray->drawCount() > drawn);
    QVERIFY(gray->acceptDrops());
    QDragMoveEvent move(inside, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(gray, &move);
    QVERIFY(!move.isAccepted());

    // Leaving it: the flag is off again and the graph refreshed once more.
    QDragLeaveEvent leave;
    QApplication::sendEvent(gray, &leave);
    QVERIFY(!gray->showBlackCurve);
    QCOMPARE(asked, before + 2);
    QVERIFY(!blackAsked);
}
