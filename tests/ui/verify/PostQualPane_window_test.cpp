// SPDX-License-Identifier: GPL-3.0-or-later
// The verification pane offscreen: prints of the simulated press become
// samples judged by the comparison container (the selected print's own run
// is the G7 reference); the prompt over the empty list and a press on it;
// drops; removal; the graph series, with and without a reference; the
// hidden Based On pop-up; the G7 tab in TVI sessions.
#include "support/RecordingUserMessages.h"
#include "support/TargetPrinter.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include "compare/CompToolDatum.h"
#include "compare/ComparisonTest.h"
#include "plot/PlotItems.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/UtilityButton.h"
#include "ui/controls/ccOverLay.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/verify/ccPostQual.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <deque>

namespace {

// Gives the captions of the comparison container's tabs from left to right, so a test can tell
// which tests the container offers at that moment.
QStringList tabCaptions(const ccCurveCompTool& tool)
{
    QStringList out;
    for (int i = 0; i < tool.tabPanelTests()->tabCount(); ++i)
        out << tool.tabPanelTests()->caption(i);
    return out;
}

// Sets the panel to every index whose caption matches. If two tabs had the same caption, the last
// would stay in front. With no match the front tab is left as it was, so the tests check curTest()
// afterwards.
void chooseTab(ccCurveCompTool& tool, const QString& caption)
{
    for (int i = 0; i < tool.tabPanelTests()->tabCount(); ++i)
        if (tool.tabPanelTests()->caption(i) == caption)
            tool.tabPanelTests()->setValue(i);
}

// Names of the canvas's plot items in their stored order, which is the order the ramp check below
// relies on.
QStringList seriesNames(const cQVGraphCanvas2& canvas)
{
    QStringList names;
    for (const auto& item : canvas.plotItems)
        names << item->name;
    return names;
}

// Counts only items that cast to cPlotItem_points. Such an item falls in the aims count when it
// also casts to cPlotItem_pointAims, and in the other count otherwise. Items of any other type
// never count.
int countOf(const cQVGraphCanvas2& canvas, bool aims)
{
    int n = 0;
    for (const auto& item : canvas.plotItems) {
        const bool isAims = dynamic_cast<const cPlotItem_pointAims*>(item.get()) != nullptr;
        if (isAims == aims && dynamic_cast<const cPlotItem_points*>(item.get()))
            ++n;
    }
    return n;
}

// The first-column text of each row, which is the file name the list shows for a sample.
QStringList rowTexts(const QVlistBox& list)
{
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r)
        out << list.item(r, 0)->text();
    return out;
}

// Three prints of the simulated press, a little more worn each time.
QStringList printThree(const QTemporaryDir& dir)
{
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        // For i = 0, 1, 2 the TVI is {0,0,0,0}, {3,3,3,2} and {6,6,6,4}, and castB is 0, 1.5 and
        // 3.0.
        PressCondition condition;
        condition.tvi = {3.0 * i, 3.0 * i, 3.0 * i, 2.0 * i};
        condition.castB = 1.5 * i;
        const QString path = dir.filePath(QStringLiteral("verify%1.txt").arg(i + 1));
        // One failed print or write gives an empty list, not a partial one, so callers check for a
        // size of 3.
        if (!TargetPrinter::write(*TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25, condition), path))
            return {};
        files << path;
    }
    return files;
}

// Null when the container has no test named G7, as in a TVI session, or when that test has no
// reference.
std::shared_ptr<cSessionDocCurve> g7Reference(const ccCurveCompTool& tool)
{
    const auto g7 = tool.getTestByName(QStringLiteral("G7"));
    return g7 && g7->myRef ? g7->myRef->sessDoc : nullptr;
}

} // namespace

// Each slot builds its own pane and shows it offscreen; user messages go to a
// RecordingUserMessages for as long as its ScopedUserMessages lives, so a test can check that
// nothing was said, or what was said.
class PostQualPaneTest : public QObject
{
    Q_OBJECT

private slots:
    void threePrintsAreJudgedAgainstTheirOwnG7Aims()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QStringList prints = printThree(dir);
        QCOMPARE(prints.size(), 3);
        // Three prints and then an empty answer, one for each of the four presses below. The
        // chooser takes them from the front, in order.
        std::deque<QString> answers(prints.begin(), prints.end());
        answers.push_back(QString()); // a cancelled dialog adds nothing

        const auto session = cSuperSessionDoc::create();
        ccPostQual pane(session);
        pane.setFileChooser([&answers](QWidget*) {
            const QString f = answers.front();
            answers.pop_front();
            return f;
        });
        pane.resize(820, 479); // the session window's pane area
        pane.show();
        ccCurveCompTool& tool = *pane.ccCurveCompTool1();
        QCOMPARE(tabCaptions(tool), (QStringList{QStringLiteral("Ink & Paper"), QStringLiteral("G7")}));
        QVERIFY(!pane.buttonMeasMinus()->isEnabled());
        // All four presses come in while the first file may still be read.
        for (int i = 0; i < 4; ++i)
            emit pane.buttonMeasPlus()->action();
        // Read off the window's thread; the wheel turns meanwhile.
        QVERIFY(pane.isReading());
        QVERIFY(pane.ProgressWheel1()->isVisible());
        // Waits, polling with events, until the background read has ended.
        QTRY_VERIFY(!pane.isReading());
        QVERIFY2(messages.messageTexts().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QCOMPARE(rowTexts(*pane.listSamples()),
                 (QStringList{QStringLiteral("verify1.txt"), QStringLiteral("verify2.txt"), QStringLiteral("verify3.txt")}));
        // After reading, the last file added is the current row.
        QCOMPARE(pane.listSamples()->currentRow(), 2);
        QVERIFY(pane.buttonMeasMinus()->isEnabled());
        QVERIFY(!pane.ccOverLay1()->isVisible());
        QVERIFY(!pane.ProgressWheel1()->isVisible());
        // The samples are the pane's own runs, not the session's.
        QVERIFY(session->mySessRunDocs.empty());

        // The selected print's own run is the container's G7 reference and
        // its set the sample.
        QCOMPARE(g7Reference(tool), pane.samples().samples[2]);
        // The container's sample is the first measurement list of the selected run.
        QCOMPARE(tool.sampleFIle(), pane.samples().samples[2]->measLists.front());
        chooseTab(tool, QStringLiteral("G7"));
        QCOMPARE(tool.curTest()->kind(), QStringLiteral("G7"));
        // The first cell of each G7 result row. Joined together, they must mention a gray figure
        // somewhere.
        const QStringList g7Rows = [&tool] {
            QStringList first;
            for (const auto& row : tool.results().rows)
                first << row.cells.value(0);
            return first;
        }();
        QVERIFY2(g7Rows.join(u' ').contains(QStringLiteral("Gray")), qPrintable(g7Rows.join(u'|')));
        const QStringList grayBalance = seriesNames(*tool.canvasGrayBalance());
        QVERIFY2(grayBalance.contains(QStringLiteral("CMY a*")) && grayBalance.contains(QStringLiteral("CMY b*")),
                 qPrintable(grayBalance.join(u'|')));
        QVERIFY(!tool.canvasDeltaL()->plotItems.isEmpty());
        // A picture of the pane for looking at by hand. It is not compared with anything.
        pane.grab().save(QStringLiteral(TONVALE_TEST_OUTPUT_DIR "/verify_pane_g7.png"));

        // Another print: its own run becomes the reference.
        pane.listSamples()->selectRow(0);
        QCOMPARE(g7Reference(tool), pane.samples().samples[0]);
        QCOMPARE(tool.sampleFIle(), pane.samples().samples[0]->measLists.front());

        // The arrow keys move through the container's tabs.
        chooseTab(tool, QStringLiteral("Ink & Paper"));
        // From Ink & Paper, kRight reaches G7 and kShiftLeft comes back. The Ink & Paper tab's
        // test reports its kind as "Stds".
        QVERIFY(pane.handlePaneChange(iCurvePane::kRight));
        QCOMPARE(tool.curTest()->kind(), QStringLiteral("G7"));
        QVERIFY(pane.handlePaneChange(iCurvePane::kShiftLeft));
        QCOMPARE(tool.curTest()->kind(), QStringLiteral("Stds"));

        // Removing the second of three keeps the first and the third.
        pane.listSamples()->selectRow(1);
        const auto first = pane.samples().samples[0];
        const auto third = pane.samples().samples[2];
        emit pane.buttonMeasMinus()->action();
        QCOMPARE(rowTexts(*pane.listSamples()), (QStringList{QStringLiteral("verify1.txt"), QStringLiteral("verify3.txt")}));
        // Compares the shared pointers, so the surviving runs are the same objects, not copies.
        QCOMPARE(pane.samples().samples, (std::vector{first, third}));
        QVERIFY(pane.listSamples()->selectedItems().isEmpty());
        QVERIFY(!pane.buttonMeasMinus()->isEnabled());
        QVERIFY(!pane.ccOverLay1()->isVisible());
        // With no row selected after the removal, no test keeps a colour-list sample.
        for (const auto& test : tool.tests())
            QVERIFY(!test->mySample || !test->mySample->asColorList());
        // No sample point series is left on the ink graph.
        QCOMPARE(countOf(*tool.CanvasISO(), false), 0);
        // The G7 graphs keep nothing of the removed sample.
        chooseTab(tool, QStringLiteral("G7"));
        QVERIFY(tool.canvasDeltaL()->plotItems.isEmpty());
        // Without a selection the minus button does nothing.
        emit pane.buttonMeasMinus()->action();
        QCOMPARE(pane.listSamples()->rowCount(), 2);
    }

    // The G7 graphs show the ranges they have with a print also while they
    // are empty: before any print came and once the last one went.
    void emptiedG7GraphsKeepTheEmptyRanges()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QStringList prints = printThree(dir);
        // Only the first print is offered, for the single press below.
        std::deque<QString> answers(prints.begin(), prints.begin() + 1);
        const auto session = cSuperSessionDoc::create();
        ccPostQual pane(session);
        pane.setFileChooser([&answers](QWidget*) {
            const QString f = answers.front();
            answers.pop_front();
            return f;
        });
        pane.resize(820, 479);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        ccCurveCompTool& tool = *pane.ccCurveCompTool1();
        chooseTab(tool, QStringLiteral("G7"));
        // Handles pending events and grabs both canvases, so layout and painting have run before
        // their shown ranges are read.
        const auto ranges = [&tool] {
            QCoreApplication::processEvents();
            tool.canvasDeltaL()->grab();
            tool.canvasGrayBalance()->grab();
            return QList<std::pair<double, double>>{tool.canvasDeltaL()->shownXRange(), tool.canvasDeltaL()->shownYRange(),
                                                    tool.canvasGrayBalance()->shownXRange(),
                                                    tool.canvasGrayBalance()->shownYRange()};
        };
        const auto empty = ranges();
        emit pane.buttonMeasPlus()->action();
        QTRY_COMPARE(pane.listSamples()->rowCount(), 1);
        chooseTab(tool, QStringLiteral("G7"));
        const auto shown = ranges();
        pane.listSamples()->selectRow(0);
        emit pane.buttonMeasMinus()->action();
        QCOMPARE(pane.listSamples()->rowCount(), 0);
        QVERIFY(tool.canvasDeltaL()->plotItems.isEmpty());
        const auto emptied = ranges();
        // Both G7 graphs show x from 0 to 100 and y from -7 to 7. The three comparisons require
        // the same ranges empty, filled and emptied again.
        const QList<std::pair<double, double>> tone{{0, 100}, {-7, 7}, {0, 100}, {-7, 7}};
        QCOMPARE(shown, tone);
        QCOMPARE(empty, tone);
        QCOMPARE(emptied, tone);
    }

    void theEmptyListShowsItsPromptAndAPressOnItAsksForFiles()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QString print = dir.filePath(QStringLiteral("print.txt"));
        QVERIFY(TargetPrinter::write(*TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25), print));
        int asked = 0;
        // A pane without a session; only the sample list and its prompt are looked at here.
        ccPostQual pane;
        pane.setFileChooser([&](QWidget*) {
            ++asked;
            return print;
        });
        pane.resize(820, 479);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        // The prompt lies over the list's body, below its heading.
        const QVlistBox& list = *pane.listSamples();
        const ccOverLay& overlay = *pane.ccOverLay1();
        QVERIFY(overlay.isVisible());
        // The prompt's lines are separated by carriage returns.
        QCOMPARE(overlay.text(), QStringLiteral("click to\rload\rmeasurement\rfiles"));
        const int heading = list.horizontalHeader()->height();
        QVERIFY(heading > 0);
        // The overlay covers the list from just under the header to the list's bottom edge, at the
        // list's full width.
        QCOMPARE(overlay.geometry(), QRect(list.x(), list.y() + heading, list.width(), list.height() - heading));
        // ... and follows it when the pane grows.
        pane.resize(900, 560);
        QCOMPARE(overlay.geometry(), QRect(list.x(), list.y() + heading, list.width(), list.height() - heading));

        // A press on the prompt reaches the empty list, which asks for files.
        QTest::mouseClick(pane.listSamples()->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
        QTRY_COMPARE(pane.listSamples()->rowCount(), 1);
        QCOMPARE(asked, 1);
        QVERIFY(!overlay.isVisible());
        // With rows a press only selects.
        QTest::mouseClick(pane.listSamples()->viewport(), Qt::LeftButton, {}, QPoint(40, 5));
        QCoreApplication::processEvents();
        QCOMPARE(asked, 1);
        QCOMPARE(pane.listSamples()->rowCount(), 1);

        // Removing the only sample brings the prompt back.
        pane.listSamples()->selectRow(0);
        emit pane.buttonMeasMinus()->action();
        QCOMPARE(pane.listSamples()->rowCount(), 0);
        QVERIFY(overlay.isVisible());
        // Emptying the list also clears the source session and the selected list, not only the
        // rows.
        QVERIFY(!pane.samples().mySourceSess);
        QVERIFY(!pane.samples().selectedList);
        QVERIFY(pane.samples().samples.empty());
        pane.grab().save(QStringLiteral(TONVALE_TEST_OUTPUT_DIR "/verify_pane_empty.png"));
    }

    void droppedMeasurementFilesAreAddedInOrder()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QStringList prints = printThree(dir);
        QCOMPARE(prints.size(), 3);
        const QString other = dir.filePath(QStringLiteral("notes.csv"));
        // The copy has the content of a valid print but a .csv suffix, so it is refused for its
        // kind of file, not for its content.
        QFile::copy(prints[0], other);
        // A text that is no measurement file is refused with its name; the
        // files after it are still read.
        const QString bad = dir.filePath(QStringLiteral("bad.txt"));
        {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no measurements here\n");
        }
        QList<QUrl> urls;
        // The order is valid, csv, bad, valid, valid, which gives "3 of 5" below. The three prints
        // must still come out in their own order.
        for (const QString& p : {prints[0], other, bad, prints[1], prints[2]})
            urls << QUrl::fromLocalFile(p);

        ccPostQual pane;
        pane.show();
        QWidget* target = pane.listSamples()->viewport();
        QMimeData data;
        data.setUrls(urls);
        // The drag has to be accepted on entering, or no drop follows.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY(!pane.isReading());
        QCOMPARE(rowTexts(*pane.listSamples()),
                 (QStringList{QStringLiteral("verify1.txt"), QStringLiteral("verify2.txt"), QStringLiteral("verify3.txt")}));
        QCOMPARE(pane.listSamples()->currentRow(), 2);
        // One message for the drop, naming each file left out with its
        // reason, the file of another kind too.
        QCOMPARE(messages.messageTexts().size(), 1);
        const QString said = messages.messageTexts().front();
        QVERIFY2(said.startsWith(QStringLiteral("3 of 5 measurement files were added.")) && said.contains(u"bad.txt") &&
                     said.contains(QStringLiteral("\"notes.csv\" was not opened: it is not a measurement text file")),
                 qPrintable(said));
        QVERIFY(!pane.ProgressWheel1()->isVisible());
        // The pane's busy property is down once reading has finished.
        QVERIFY(!pane.property("busy").toBool());

        // Only files of another kind: taken as a drop, and named.
        messages.clear();
        QMimeData csv;
        csv.setUrls({QUrl::fromLocalFile(other)});
        QDragEnterEvent csvEnter(QPoint(20, 20), Qt::CopyAction, &csv, Qt::LeftButton, {});
        QApplication::sendEvent(target, &csvEnter);
        QVERIFY(csvEnter.isAccepted());
        QDropEvent csvDrop(QPointF(20, 20), Qt::CopyAction, &csv, Qt::LeftButton, {});
        QApplication::sendEvent(target, &csvDrop);
        QTRY_COMPARE(messages.messageTexts().size(), 1);
        QVERIFY2(messages.messageTexts().front().startsWith(QStringLiteral("\"notes.csv\" was not opened")),
                 qPrintable(messages.messageTexts().front()));
        QCOMPARE(pane.listSamples()->rowCount(), 3);
    }

    // A link, dropped or chosen, is read as the file it names: the sample
    // bears the name of the print, not of the link.
    void aLinkIsReadAsTheFileItNames()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QStringList prints = printThree(dir);
        QCOMPARE(prints.size(), 3);
        const QString dropped = dir.filePath(QStringLiteral("dropped link.txt"));
        const QString chosen = dir.filePath(QStringLiteral("chosen link"));
        // Each link names a different print, so the row texts show which target was read.
        QVERIFY(QFile::link(prints[0], dropped));
        QVERIFY(QFile::link(prints[2], chosen));

        ccPostQual pane;
        pane.setFileChooser([&chosen](QWidget*) { return chosen; });
        pane.show();
        // The dropped link goes straight in as a file to add; the chosen link comes through the
        // plus button's chooser.
        pane.addSampleFiles({dropped});
        emit pane.buttonMeasPlus()->action();
        QTRY_VERIFY(!pane.isReading());
        QVERIFY2(messages.messageTexts().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QCOMPARE(rowTexts(*pane.listSamples()),
                 (QStringList{QStringLiteral("verify1.txt"), QStringLiteral("verify3.txt")}));
    }

    void theInkGraphShowsTheSampleAndAimsOnlyWithAReference()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QStringList prints = printThree(dir);
        QCOMPARE(prints.size(), 3);
        ccPostQual pane;
        pane.show();
        pane.addSampleFiles({prints[1]});
        QTRY_VERIFY(!pane.isReading());
        ccCurveCompTool& tool = *pane.ccCurveCompTool1();
        chooseTab(tool, QStringLiteral("Ink & Paper"));
        const auto ink = tool.curTest();
        QCOMPARE(ink->kind(), QStringLiteral("Stds"));

        // A standard for a reference: ramps, solids and the standard's aims.
        const auto standard = std::make_shared<cCompToolDatum>(pane.samples().samples[0]->measLists.front());
        ink->setReference(standard);
        tool.refreshCurves();
        const QStringList ramps{QStringLiteral("kCyan"), QStringLiteral("kMagenta"), QStringLiteral("kYellow"),
                                QStringLiteral("kRed"),  QStringLiteral("kGreen"),   QStringLiteral("kBlue")};
        // The first six series are the ramps, in this order. The first of them, cyan, is drawn in
        // RGB (0, 225, 225).
        QCOMPARE(seriesNames(*tool.CanvasISO()).mid(0, 6), ramps);
        QCOMPARE(tool.CanvasISO()->plotItems.front()->plotColor, (RGBColor{0, 225, 225}));
        // One sample point series and one aims series.
        QCOMPARE(countOf(*tool.CanvasISO(), false), 1);
        QCOMPARE(countOf(*tool.CanvasISO(), true), 1);
        pane.grab().save(QStringLiteral(TONVALE_TEST_OUTPUT_DIR "/verify_pane_ink.png"));

        // No reference, or one without colours: the sample without aims.
        struct Case
        {
            const char* what;
            std::shared_ptr<cCompToolDatum> reference;
        } cases[] = {{"no reference", nullptr}, {"an empty reference", std::make_shared<cCompToolDatum>()}};
        for (const Case& c : cases) {
            ink->setReference(c.reference);
            tool.refreshCurves();
            QVERIFY2(countOf(*tool.CanvasISO(), true) == 0, c.what);
            QVERIFY2(countOf(*tool.CanvasISO(), false) == 1, c.what);
        }
    }

    void theBasedOnPopupStaysHiddenAndListsTheSessionsRuns()
    {
        const auto empty = cSuperSessionDoc::create();
        ccPostQual lonely(empty);
        lonely.show();
        QCOMPARE(lonely.popupBasedOn()->count(), 1);
        QCOMPARE(lonely.popupBasedOn()->itemText(0), QStringLiteral("<none>"));
        QVERIFY(!lonely.popupBasedOn()->isEnabled());
        QVERIFY(!lonely.popupBasedOn()->isVisible());

        const auto session = cSuperSessionDoc::create();
        const auto first = session->newSession();
        const auto second = session->newSession();
        ccPostQual pane(session);
        pane.show();
        QCOMPARE(pane.popupBasedOn()->count(), 3);
        QCOMPARE(pane.popupBasedOn()->itemText(1), first->name);
        QCOMPARE(pane.popupBasedOn()->itemText(2), second->name);
        QCOMPARE(pane.popupBasedOn()->currentIndex(), -1);
        QVERIFY(pane.popupBasedOn()->isEnabled());
        QVERIFY(!pane.popupBasedOn()->isVisible());
    }

    void aTviSessionHasNoG7Tab()
    {
        const auto session = cSuperSessionDoc::create();
        ccPostQual pane(session);
        QCOMPARE(tabCaptions(*pane.ccCurveCompTool1()), (QStringList{QStringLiteral("Ink & Paper"), QStringLiteral("G7")}));
        // Curve calc method 2 drops the G7 tab, and method 1 brings it back.
        session->setCurveCalcMethod(2);
        QCOMPARE(tabCaptions(*pane.ccCurveCompTool1()), QStringList{QStringLiteral("Ink & Paper")});
        session->setCurveCalcMethod(1);
        QCOMPARE(tabCaptions(*pane.ccCurveCompTool1()), (QStringList{QStringLiteral("Ink & Paper"), QStringLiteral("G7")}));

        // With the G7 tab in front, the switch to TVI leaves Ink & Paper in
        // front: the one tab shows its own test.
        ccCurveCompTool& tool = *pane.ccCurveCompTool1();
        chooseTab(tool, QStringLiteral("G7"));
        QCOMPARE(tool.curTest()->kind(), QStringLiteral("G7"));
        session->setCurveCalcMethod(2);
        QCOMPARE(tabCaptions(tool), QStringList{QStringLiteral("Ink & Paper")});
        QCOMPARE(tool.curTest()->kind(), QStringLiteral("Stds"));
        session->setCurveCalcMethod(1);
        // Going back to method 1 adds the G7 tab again but leaves Ink & Paper in front.
        QCOMPARE(tool.curTest()->kind(), QStringLiteral("Stds"));
    }

    // A press below the rows keeps the selected sample.
    void aPressBelowTheRowsKeepsTheSelection()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QStringList prints = printThree(dir);
        ccPostQual pane;
        pane.resize(820, 479);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.addSampleFiles(prints);
        QTRY_VERIFY(!pane.isReading());
        pane.listSamples()->selectRow(1);
        QCOMPARE(pane.listSamples()->selectedItems().size(), 1);
        // Five pixels above the viewport's bottom edge. At this pane size the three rows end above
        // it, as the next line checks.
        const QPoint below(40, pane.listSamples()->viewport()->height() - 5);
        QVERIFY(!pane.listSamples()->indexAt(below).isValid());
        QTest::mouseClick(pane.listSamples()->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(pane.listSamples()->selectedItems().size(), 1);
        QCOMPARE(pane.listSamples()->currentRow(), 1);
        QVERIFY(pane.samples().selectedList);
    }

    // Every result can be read whole: a text too long for its cell (the
    // reason a G7 figure is n/a, say) shows whole on hover. An IT8.7/4 print
    // has one gray patch, so its G7 results give such a reason; a P2P print
    // gives the figures.
    void aResultCutShortShowsWholeOnHover_data()
    {
        // mustShow is a result text that must appear in some cell. When it is empty, only the
        // hover check on cut cells applies.
        QTest::addColumn<QString>("print");
        QTest::addColumn<QString>("mustShow");
        QTest::newRow("IT8.7/4") << QStringLiteral(TONVALE_SAMPLES_DIR "/IT8.7-4_highTVI_warmgray.txt")
                                 << QStringLiteral("CMY n/a: gray ramp has 1 step (a ramp needs 5)");
        QTest::newRow("P2P") << QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet1.txt") << QString();
    }
    void aResultCutShortShowsWholeOnHover()
    {
        QFETCH(QString, print);
        QFETCH(QString, mustShow);
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        const auto session = cSuperSessionDoc::create();
        ccPostQual pane(session);
        pane.resize(820, 479); // the session window's pane area
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.addSampleFiles({print});
        QTRY_VERIFY(!pane.isReading());
        QVERIFY2(messages.messageTexts().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        ccCurveCompTool& tool = *pane.ccCurveCompTool1();
        QVlistBox* results = tool.ListboxResults();
        QStringList seen;
        int cutShort = 0;
        for (const QString& tab : tabCaptions(tool)) {
            chooseTab(tool, tab);
            QCoreApplication::processEvents();
            QVERIFY(results->rowCount() > 0);
            // The style's focus-frame margin plus one, taken on each side of the cell's text.
            const int margin = results->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, results) + 1;
            for (int row = 0; row < results->rowCount(); ++row) {
                for (int column = 0; column < results->columnCount(); ++column) {
                    const QTableWidgetItem* cell = results->item(row, column);
                    if (!cell || cell->text().isEmpty())
                        continue;
                    seen << cell->text().trimmed();
                    // Scrolls so the cell is in view and its visual rectangle is the one actually
                    // shown.
                    results->scrollToItem(cell);
                    const QRect rect = results->visualItemRect(cell);
                    // For example, a metric of 2 gives a margin of 3, so a 120-pixel cell leaves
                    // 114 pixels for text. Text no wider than that is not cut short and needs no
                    // tooltip.
                    const int room = rect.width() - 2 * margin;
                    if (QFontMetrics(results->font()).horizontalAdvance(cell->text()) <= room)
                        continue;
                    ++cutShort;
                    // Hides any earlier tooltip so that isVisible() below reflects this hover
                    // only.
                    QToolTip::hideText();
                    // A tooltip event at the cell's centre, with the matching global position, as
                    // a hover would send.
                    QHelpEvent hover(QEvent::ToolTip, rect.center(), results->viewport()->mapToGlobal(rect.center()));
                    QApplication::sendEvent(results->viewport(), &hover);
                    QVERIFY2(QToolTip::isVisible(), qPrintable(tab + QStringLiteral(": ") + cell->text()));
                    // The tooltip shows the cell's whole text, trimmed.
                    QCOMPARE(QToolTip::text(), cell->text().trimmed());
                }
            }
            // Data tag and caption lose their separators in the file name: "IT8.7/4" and "Ink &
            // Paper" give verify_pane_results_IT874_InkPaper.png.
            pane.grab().save(QStringLiteral(TONVALE_TEST_OUTPUT_DIR "/verify_pane_results_%1_%2.png")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()).remove(u'/').remove(u'.'),
                                      QString(tab).remove(u' ').remove(u'&')));
        }
        QToolTip::hideText();
        // Only the IT8.7/4 row demands its reason text and at least one cell cut short.
        if (!mustShow.isEmpty()) {
            QVERIFY2(seen.contains(mustShow), qPrintable(seen.join(u'|')));
            QVERIFY(cutShort > 0);
        }
    }
};

TONVALE_QTEST(PostQualPaneTest);

#include "PostQualPane_window_test.moc"
