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
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/graphs/cQVGraphCanvas2.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"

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
};

TONVALE_QTEST(RunPanesOfManyRunsTest);

#include "RunPanesOfManyRuns_test.moc"
