// SPDX-License-Identifier: GPL-3.0-or-later
// The session document: runs, their order by dependency, the full
// recalculation.
#include "SessionFakes.h"

#include "color/Curve.h"
#include "foundation/cDocument.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

namespace {

using RunList = cSuperSessionDoc::RunList;

// Gathers the runs' names in list order, so an order can be compared with a plain list of expected
// names.
QStringList namesOf(const RunList& runs)
{
    QStringList names;
    for (const auto& r : runs)
        names.append(r->name);
    return names;
}

// Runs named by one letter each, based on one another as `sources` says
// ("C:B" makes C based on B), in the order given.
std::shared_ptr<cSuperSessionDoc> sessionOf(const QStringList& runs, const QStringList& sources)
{
    // No display() call here, so the session holds only the runs named below, as the RunOrder
    // tests expect.
    auto session = cSuperSessionDoc::create();
    for (const QString& n : runs)
        session->newSession()->name = n;
    // Looks a run up by name and returns an empty pointer if none matches. Every name used in
    // `sources` must also be in `runs`, since the result is used through `->` at once.
    const auto find = [&session](const QString& n) {
        for (const auto& r : session->mySessRunDocs)
            if (r->name == n)
                return r;
        return std::shared_ptr<cSessionDocCurve>();
    };
    for (const QString& s : sources) {
        // The part before the colon is the dependent run and the part after is its source. So
        // "C:B" sets C's mySourceCurveDoc to B.
        const QStringList pair = s.split(u':');
        find(pair[0])->mySourceCurveDoc = find(pair[1]);
    }
    return session;
}

} // namespace

TEST(SessionDocument, namesItsRunsByTheLengthOfTheList)
{
    const auto session = cSuperSessionDoc::create();
    EXPECT_TRUE(session->name.startsWith(u"untitled session "));
    // "untitled session " is 17 characters long, so mid(17) is the session's number. The next
    // create() takes the following number.
    const int number = session->name.mid(17).toInt();
    EXPECT_EQ(cSuperSessionDoc::create()->name, QStringLiteral("untitled session %1").arg(number + 1));

    const auto first = session->newSession();
    const auto second = session->newSession();
    EXPECT_EQ(first->name, qs("Run 1 - Calibration"));
    EXPECT_EQ(second->name, qs("Run 2 -Verification1"));
    EXPECT_EQ(session->newSession()->name, qs("Run 3 -Verification2"));
    // Removing the third run leaves two. The next name comes from the list's length, so "Run 3" is
    // given a second time.
    session->removeRun(session->mySessRunDocs[2].get());
    EXPECT_EQ(session->newSession()->name, qs("Run 3 -Verification2")); // names can repeat
    EXPECT_EQ(first->superDoc(), session);
    // Neither creating the session nor adding runs marks it as changed.
    EXPECT_FALSE(session->dirty());
}

TEST(SessionDocument, methodAndTVIAimsReachEveryRunAsTheSameObjects)
{
    const auto session = cSuperSessionDoc::create();
    const auto early = session->newSession();
    EXPECT_FALSE(early->TVIreferenceCurve_Cyan);
    const auto cyan = std::make_shared<cCurve>();
    // The method and the cyan aim are set between the two runs. The early run must get them
    // pushed, and the late one must get them when it is created. EXPECT_EQ on the shared pointers
    // checks that both runs hold the very same curve object.
    session->setTVIreferenceCurve_Cyan(cyan);
    session->setCurveCalcMethod(2);
    const auto late = session->newSession();
    for (const auto& run : {early, late}) {
        EXPECT_EQ(run->curveCalcMethod, 2);
        EXPECT_EQ(run->TVIreferenceCurve_Cyan, cyan);
        EXPECT_FALSE(run->TVIreferenceCurve_Black);
    }
    EXPECT_FALSE(session->dirty());
}

TEST(RunOrder, runsFollowTheirSourceDepthFirst)
{
    const struct
    {
        QStringList runs;
        QStringList sources;
        QStringList expected;
    } cases[] = {
        {qsl({"C", "A", "B", "D", "E"}), qsl({"C:B", "B:A", "E:A"}), qsl({"A", "B", "C", "E", "D"})},
        {qsl({"A", "B", "C"}), {}, qsl({"A", "B", "C"})}, // independent runs keep their order
        {qsl({"X", "Y", "Z"}), qsl({"X:Y", "Y:X"}), qsl({"X", "Y", "Z"})}, // a loop: nothing moves
        {qsl({"B", "A"}), qsl({"B:A"}), qsl({"A", "B"})},
        {qsl({"A"}), {}, qsl({"A"})},
    };
    for (const auto& c : cases) {
        const auto session = sessionOf(c.runs, c.sources);
        session->sortDocsByDependency();
        EXPECT_EQ(namesOf(session->mySessRunDocs), c.expected) << c.runs.join(u' ').toStdString();
        for (const auto& r : session->mySessRunDocs)
            r->mySourceCurveDoc.reset(); // no loop may outlive the test
    }
}

TEST(RunOrder, pressMatchingSourcesCountAsIndependentAndRemovedSourcesBlockTheSort)
{
    const auto session = sessionOf(qsl({"B", "A", "C"}), qsl({"B:A"}));
    const auto c = session->mySessRunDocs[2];
    // C's source is its own marovelDoc(), which the sort treats as no dependency, so C is placed
    // first. A is based on C and B on A, giving C A B.
    c->mySourceCurveDoc = c->marovelDoc();
    session->mySessRunDocs[1]->mySourceCurveDoc = session->mySessRunDocs[2]; // A based on C
    session->sortDocsByDependency();
    EXPECT_EQ(namesOf(session->mySessRunDocs), qsl({"C", "A", "B"}));

    // Removing C leaves A based on it: A can no longer be placed.
    session->removeRun(c.get());
    // After the removal the list is A, B. The swap makes it B, A, which puts B before its source
    // A. The sort below must leave that order untouched.
    std::swap(session->mySessRunDocs[0], session->mySessRunDocs[1]);
    session->sortDocsByDependency();
    EXPECT_EQ(namesOf(session->mySessRunDocs), qsl({"B", "A"}));
}

TEST(RunOrder, aRunIsOfferedTheRunsThatDoNotDependOnIt)
{
    const auto session = sessionOf(qsl({"A", "B", "C", "D"}), qsl({"B:A", "C:B"}));
    const auto run = [&session](int i) { return session->mySessRunDocs[static_cast<std::size_t>(i)].get(); };
    // Each run is offered every other run except itself and those depending on it, directly or
    // through another run. A is excluded from B and C (C through B), so only D remains. A null run
    // is offered every run.
    EXPECT_EQ(namesOf(session->getSessionDocs(run(0))), qsl({"D"}));
    EXPECT_EQ(namesOf(session->getSessionDocs(run(1))), qsl({"A", "D"}));
    EXPECT_EQ(namesOf(session->getSessionDocs(run(2))), qsl({"A", "B", "D"}));
    EXPECT_EQ(namesOf(session->getSessionDocs(run(3))), qsl({"A", "B", "C"}));
    EXPECT_EQ(namesOf(session->getSessionDocs(nullptr)), qsl({"A", "B", "C", "D"}));

    RunList pool{session->mySessRunDocs[1], session->mySessRunDocs[2]};
    RunList result;
    // B's source A is outside the pool, and C is based on B, so neither counts as independent. The
    // call fails and leaves both lists unchanged.
    EXPECT_FALSE(cSuperSessionDoc::getFirstIndependent(pool, result));
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_TRUE(result.empty());
}

using SessionRecalculation = SessionFixture;

TEST_F(SessionRecalculation, recalculatesRootsAndReachesTheOthersThroughTheRelay)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    const QString file = printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25);
    const auto a = session->mySessRunDocs[0];
    const auto b = session->newSession();
    const auto c = session->newSession();
    for (const auto& run : {b, c})
        run->display();
    for (const auto& run : {a, b, c})
        ASSERT_TRUE(run->addMeasurementFile(file));
    // The chain is A ← B ← C, so A is the only root. B and C must be reached from A's new curves.
    b->setSourceCurves(a);
    c->setSourceCurves(b);
    const auto oldC = c->CgrayCurve;
    // The counts are zeroed here so that only notices from the recalculation below are counted.
    for (const auto& run : {a, b, c})
        std::static_pointer_cast<FakeRunPane>(run->pane())->curvesNotices = 0;

    views.pauses.clear();
    ASSERT_TRUE(session->recalcSessions(true));
    EXPECT_EQ(views.windows.front()->recalculationStartNotices, 1);
    EXPECT_EQ(views.pauses, std::vector<int>(4, 100)); // only A is recalculated directly
    EXPECT_NE(c->CgrayCurve, oldC);                    // C through the relay
    // Each pane hears once of its run's new curves.
    for (const auto& run : {a, b, c})
        EXPECT_EQ(std::static_pointer_cast<FakeRunPane>(run->pane())->curvesNotices, 1);
    EXPECT_EQ(views.windows.front()->recalculatedNotices, 1);
}

TEST_F(SessionRecalculation, nothingElseStartsWhileItRuns)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    const auto run = session->mySessRunDocs[0];
    ASSERT_TRUE(
        run->addMeasurementFile(printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25)));
    session->setDirty(true);
    int attempts = 0;
    // This hook runs at each pause of the recalculation. Every action tried from inside it must be
    // refused while the recalculation is still going: another recalculation, closing, an aggregate
    // curve, and saving.
    views.duringPause = [&] {
        ++attempts;
        EXPECT_FALSE(session->recalcSessions(false));
        // A recalculation refused is no recalculation started.
        EXPECT_EQ(views.windows.front()->recalculationStartNotices, 1);
        EXPECT_TRUE(session->cancelClose()); // the window stays open
        session->close();
        EXPECT_EQ(run->superDoc(), session); // not closed
        const auto before = run->agList;
        // The aggregate list is compared before and after. That shows the calculation was skipped,
        // not merely that it ran to the same result.
        run->calcAggregateCurve();
        EXPECT_EQ(run->agList, before);
        EXPECT_FALSE(session->saveSessionDocument());
    };
    ASSERT_TRUE(session->recalcSessions(true));
    views.duringPause = nullptr;
    // The hook ran at all four pauses. Once the recalculation has ended, the flag is cleared
    // again.
    EXPECT_EQ(attempts, 4);
    EXPECT_FALSE(session->isRecalculating());

    // Once the run is over, a close does go through, detaching the run from its session and its
    // pane.
    session->setDirty(false);
    session->close();
    EXPECT_FALSE(run->superDoc());
    EXPECT_FALSE(run->pane());
}

TEST_F(SessionRecalculation, aCurveChangeReachesThePanesOfDependentRunsOnly)
{
    const QString file = printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25);
    const auto session = cSuperSessionDoc::create();
    session->display();
    const auto a = session->mySessRunDocs[0];
    const auto b = session->newSession();
    const auto other = session->newSession();
    for (const auto& run : {b, other})
        run->display();
    for (const auto& run : {a, b, other})
        ASSERT_TRUE(run->addMeasurementFile(file));
    b->setSourceCurves(a);
    const auto paneA = std::static_pointer_cast<FakeRunPane>(a->pane());
    const auto paneB = std::static_pointer_cast<FakeRunPane>(b->pane());
    const auto paneOther = std::static_pointer_cast<FakeRunPane>(other->pane());
    for (const auto& pane : {paneA, paneB, paneOther})
        pane->curvesNotices = 0;
    // Only runs based on A hear of A's changed curves. A's own pane and the unrelated run's pane
    // get no notice.
    session->curvesUpdated(a.get());
    EXPECT_EQ(paneA->curvesNotices, 0);
    EXPECT_EQ(paneB->curvesNotices, 1);
    EXPECT_EQ(paneOther->curvesNotices, 0);
}

using RunHooks = SessionFixture;

TEST_F(RunHooks, aShownRunHasItsPaneUntilItsSessionCloses)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    ASSERT_EQ(views.windows.size(), 1u);
    // Displaying the session makes exactly one window, shown with one setup of selections and
    // titled after the session.
    const auto& window = *views.windows.front();
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(window.setupSelections, 1);
    EXPECT_TRUE(window.title.startsWith(u"Tonvale2 Session: untitled session "));
    const auto run = session->mySessRunDocs.front();
    const auto pane = std::static_pointer_cast<FakeRunPane>(run->pane());
    ASSERT_TRUE(pane);
    // The counter is zeroed so the single refresh below can be counted on its own.
    pane->setsNotices = 0;
    run->refreshMeasLists();
    EXPECT_EQ(pane->setsNotices, 1);

    // The view shows a labelled copy; the run's own curve keeps its name.
    const auto curve = std::make_shared<cCurve>();
    curve->name = qs("referenceCurveK");
    curve->appendControlPoint(0, 1);
    curve->appendControlPoint(255, 0.02);
    run->plot_clearAllCurves();
    // The last three arguments are the label, the X axis name and the Y axis name. The view
    // receives a copy carrying them, so the checks below read the copy's fields against the run's
    // curve.
    run->plot_addCurve(curve, QStringLiteral("k|Yi"), QStringLiteral("k"), QStringLiteral("Yi"));
    ASSERT_EQ(views.view.curves.size(), 1u);
    const cCurve& shown = *views.view.curves.front();
    EXPECT_EQ(shown.name, qs("k|Yi"));
    EXPECT_EQ(shown.XaxisName, qs("k"));
    EXPECT_EQ(shown.YaxisName, qs("Yi"));
    EXPECT_EQ(shown.controlCurve2DpointNum0(), 1);
    // The copy keeps the control points, here point 1 at (255, 0.02), while the original keeps its
    // own name and an empty Y axis.
    EXPECT_EQ(shown.controlCurveArray2D(1, 1), 0.02);
    EXPECT_EQ(curve->name, qs("referenceCurveK"));
    EXPECT_TRUE(curve->YaxisName.isEmpty());

    session->close();
    // Closing the session clears the run's links to its session, its pane and its window. Later
    // pane notices are dropped.
    EXPECT_FALSE(run->superDoc() || run->pane() || run->mySessionWindow.lock());
    run->refreshMeasLists(); // no pane: nothing happens
    EXPECT_EQ(pane->setsNotices, 1);
}

TEST_F(RunHooks, aG7CalculationShowsItsIntermediateCurvesOnlyWhenTheUserAsks)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    const auto run = session->mySessRunDocs.front();
    ASSERT_TRUE(
        run->addMeasurementFile(printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25)));
    // Adding a measurement file alone neither clears nor fills the curve view.
    EXPECT_EQ(views.view.clears, 0);
    EXPECT_TRUE(views.view.curves.empty());
    views.curveViewWanted = true;
    // With the view wanted, the calculation clears the view once and then adds its labelled
    // intermediate curves. The first of these is plotted against "Yi".
    run->calcAggregateCurve();
    EXPECT_EQ(views.view.clears, 1);
    QStringList labels;
    for (const auto& c : views.view.curves)
        labels.append(c->name);
    for (const char* label : {"k|Yi", "c|Yi", "Y|c_ag", "c|c", "k|k"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(label))) << label;
    EXPECT_EQ(views.view.curves.front()->YaxisName, qs("Yi"));
}
