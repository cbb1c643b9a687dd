// SPDX-License-Identifier: GPL-3.0-or-later
// Operations of the session that own a whole sequence: opening a measurement
// file, recalculating chains of runs, and keeping long notes.
#include "CurveValues.h"
#include "SessionFakes.h"

#include "color/Curve.h"
#include "compare/ColorStandardsRegistry.h"
#include "compare/CompToolDatum.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

using Target = TargetPrinter::PrintedTarget;

std::vector<double> outputValues(const cSessionDocCurve& run)
{
    std::vector<double> values;
    for (const auto& curve : {run.CgrayCurvePts, run.MgrayCurvePts, run.YgrayCurvePts, run.KgrayCurvePts}) {
        EXPECT_TRUE(curve);
        if (!curve)
            continue;
        for (int i = 0; i <= curve->controlCurve2DpointNum0(); ++i)
            values.push_back(curve->controlCurveArray2D(1, i));
    }
    return values;
}


// Every gray and final output curve of the runs, point by point.
std::vector<double> allCurves(const cSuperSessionDoc::RunList& runs)
{
    std::vector<double> values;
    for (const auto& run : runs) {
        const std::vector<double> curves = curveValues(*run);
        values.insert(values.end(), curves.begin(), curves.end());
    }
    return values;
}

std::vector<int> solvesOf(const cSuperSessionDoc::RunList& runs)
{
    std::vector<int> solves;
    for (const auto& run : runs)
        solves.push_back(run->solveCount());
    return solves;
}

} // namespace

using SessionOperations = SessionFixture;

TEST_F(SessionOperations, aMeasurementFileOpensIntoANewSessionAsItIsAddedToAnother)
{
    const QString file = printedFile(QStringLiteral("warm.txt"), Target::P2P25, {{8, 6, 10, 12}, 2, -3});
    bool added = false;
    const auto opened = cSuperSessionDoc::openMeasurementFile(file, &added);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(added);
    ASSERT_EQ(opened->mySessRunDocs.size(), 1u);
    const auto& run = *opened->mySessRunDocs.front();
    EXPECT_TRUE(run.pane()); // shown
    ASSERT_EQ(run.measLists.size(), 1u);
    EXPECT_EQ(run.outputCurvePoints.size(), 11u); // the new run's 10 % set
    ASSERT_EQ(run.finalDeviceCurves.size(), 4u);
    EXPECT_TRUE(run.lastCalculationError.isEmpty());
    EXPECT_EQ(paneOf(run)->shownOutputCurveSet, 3);
    EXPECT_GT(paneOf(run)->curvesNotices, 0);

    // The same file added to a session without runs takes the same path.
    const auto other = cSuperSessionDoc::create();
    ASSERT_TRUE(other->addMeasurementFile(file));
    ASSERT_EQ(other->mySessRunDocs.size(), 1u);
    EXPECT_EQ(outputValues(*other->mySessRunDocs.front()), outputValues(run));

    // A refused file leaves the session shown with an empty run.
    const QString notMeasurements = path(QStringLiteral("notes.txt"));
    {
        QFile f(notMeasurements);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no measurements here\n");
    }
    messages.clear();
    const auto empty = cSuperSessionDoc::openMeasurementFile(notMeasurements, &added);
    EXPECT_FALSE(added);
    ASSERT_TRUE(empty && empty->sessionWindow());
    ASSERT_EQ(empty->mySessRunDocs.size(), 1u);
    EXPECT_TRUE(empty->mySessRunDocs.front()->measLists.empty());
    EXPECT_FALSE(messages.messages().isEmpty());
}

TEST_F(SessionOperations, eachRunOfAChainIsRecalculatedOnceInDependencyOrder)
{
    // Twenty runs, each based on the one before, listed last to first.
    const QString file = printedFile(QStringLiteral("p.txt"), Target::P2P25, {{8, 6, 10, 12}, 2, -3});
    const auto session = cSuperSessionDoc::create();
    session->display();
    for (int i = 1; i < 20; ++i)
        session->newSession()->display();
    std::shared_ptr<cSessionDocCurve> previous;
    for (const auto& run : session->mySessRunDocs) {
        ASSERT_TRUE(run->addMeasurementFile(file));
        run->setSourceCurves(previous);
        previous = run;
    }
    const cSuperSessionDoc::RunList chain = session->mySessRunDocs;
    std::reverse(session->mySessRunDocs.begin(), session->mySessRunDocs.end());

    views.curveViewWanted = true; // every G7 solve clears the curve view once
    for (const bool onlyIndependent : {false, true}) {
        std::vector<const cSessionDocCurve*> notified;
        std::vector<QMetaObject::Connection> connections;
        for (const auto& run : chain) {
            paneOf(*run)->curvesNotices = 0;
            connections.push_back(QObject::connect(run.get(), &cSessionDocRoot::curvesChanged,
                                                   [&notified, r = run.get()] { notified.push_back(r); }));
        }
        views.view.clears = 0;
        ASSERT_TRUE(session->recalcSessions(onlyIndependent));
        for (const auto& c : connections)
            QObject::disconnect(c);
        EXPECT_EQ(views.view.clears, 20) << onlyIndependent;
        std::vector<const cSessionDocCurve*> expected;
        for (const auto& run : chain)
            expected.push_back(run.get());
        EXPECT_EQ(notified, expected) << onlyIndependent; // each once, every source before its dependents
        EXPECT_EQ(views.windows.front()->recalculatedNotices, onlyIndependent ? 2 : 1);
    }
    // The last run composes on the nineteen before it: far from the identity.
    EXPECT_GT(std::abs(chain.back()->CgrayCurvePts->lookup(127.5) - 127.5), 5.0);
}

// A run based on another run reads nothing of it before the final
// composition: a change upstream recomposes it without solving it again,
// and the curves are those of a solve of every run, to the last bit. A
// change of what a run's solve reads solves it again.
TEST_F(SessionOperations, aChangeUpstreamRecomposesTheRunsBasedOnItWithoutSolvingThem)
{
    const QString sheets[] = {printedFile(QStringLiteral("a.txt"), Target::P2P25, {{8, 6, 10, 12}, 2, -3}),
                              printedFile(QStringLiteral("b.txt"), Target::P2P25, {{3, 2, 4, 5}, -1, 1})};
    const auto session = cSuperSessionDoc::create();
    session->display();
    for (int i = 1; i < 4; ++i)
        session->newSession()->display();
    const cSuperSessionDoc::RunList chain = session->mySessRunDocs;
    std::shared_ptr<cSessionDocCurve> previous;
    for (const auto& run : chain) {
        for (const QString& sheet : sheets)
            ASSERT_TRUE(run->addMeasurementFile(sheet));
        run->calcAggregateCurve();
        run->setSourceCurves(previous);
        previous = run;
    }
    const std::vector<int> solved = solvesOf(chain);

    // A sheet of the first run left out, and taken in again.
    for (const bool included : {false, true}) {
        const std::vector<double> before = allCurves(chain);
        chain.front()->setMeasurementIncluded(chain.front()->measLists.back(), included);
        std::vector<int> expected = solved;
        expected[0] += included ? 2 : 1;
        EXPECT_EQ(solvesOf(chain), expected) << included;
        EXPECT_NE(allCurves(chain), before) << included; // the change reached the last run
    }

    // The same curves as when every run is solved again, first to last.
    const std::vector<double> recomposed = allCurves(chain);
    for (const auto& run : chain)
        run->calcAggregateCurve();
    for (std::size_t i = 0; i < chain.size(); ++i)
        EXPECT_EQ(chain[i]->solveCount(), solved[i] + (i == 0 ? 3 : 1)) << i;
    EXPECT_EQ(allCurves(chain), recomposed);

    // Nothing changed: a full recalculation only recomposes.
    const std::vector<int> settled = solvesOf(chain);
    ASSERT_TRUE(session->recalcSessions(false));
    EXPECT_EQ(solvesOf(chain), settled);
    EXPECT_EQ(allCurves(chain), recomposed);

    // What a solve reads changed on a run down the chain, or for all: solved.
    cRunOptions options = chain[2]->options();
    options.smoothGray = !options.smoothGray;
    ASSERT_TRUE(chain[2]->setOptions(options));
    std::vector<int> expected = settled;
    expected[2] += 1;
    EXPECT_EQ(solvesOf(chain), expected);
    session->setCurveCalcMethod(2); // TVI, without the session's TVI aims
    session->setCurveCalcMethod(1);
    options.smoothGray = !options.smoothGray;
    ASSERT_TRUE(chain[2]->setOptions(options));
    expected[2] += 1;
    EXPECT_EQ(solvesOf(chain), expected);
    session->setCurveCalcMethod(2);
    ASSERT_TRUE(session->recalcSessions(true));
    for (int& n : expected)
        ++n;
    EXPECT_EQ(solvesOf(chain), expected);
    EXPECT_FALSE(chain.back()->lastCalculationError.isEmpty());
    session->setCurveCalcMethod(1);
    ASSERT_TRUE(session->recalcSessions(true));
    for (int& n : expected)
        ++n;
    EXPECT_EQ(solvesOf(chain), expected);
    EXPECT_EQ(allCurves(chain), recomposed);
}

TEST_F(SessionOperations, runsBasedOnARemovedRunAreRecalculatedOnTheirOwn)
{
    const QString file = printedFile(QStringLiteral("p.txt"), Target::P2P25, {{8, 6, 10, 12}, 2, -3});
    const auto session = cSuperSessionDoc::create();
    session->display();
    const auto a = session->mySessRunDocs.front();
    const auto b = session->newSession();
    const auto c = session->newSession();
    for (const auto& run : {b, c})
        run->display();
    for (const auto& run : {a, b, c})
        ASSERT_TRUE(run->addMeasurementFile(file));
    b->setSourceCurves(a);
    c->setSourceCurves(b);
    session->removeRun(a.get());
    EXPECT_EQ(views.windows.front()->runListNotices, 4); // three runs added, one removed
    const std::vector<double> before = outputValues(*c);

    views.curveViewWanted = true;
    for (const bool onlyIndependent : {true, false}) {
        views.view.clears = 0;
        ASSERT_TRUE(session->recalcSessions(onlyIndependent));
        // B is a root now, C follows it; the removed run is not solved.
        EXPECT_EQ(views.view.clears, 2) << onlyIndependent;
        EXPECT_EQ(b->mySourceCurveDoc, a); // still composes on it
        EXPECT_EQ(outputValues(*c), before) << onlyIndependent;
    }
}

TEST_F(SessionOperations, aRunBasedOnARunWithoutSetsFollowsAChangeOfMethod)
{
    // B is based on A, which has no sets and so no curves to pass on; C holds
    // the same sheet on its own. A change of method reaches B as it reaches C.
    const QString file = printedFile(QStringLiteral("p.txt"), Target::P2P25, {{8, 6, 10, 12}, 2, -3});
    const auto session = cSuperSessionDoc::create();
    session->display();
    const auto a = session->mySessRunDocs.front();
    const auto b = session->newSession();
    const auto c = session->newSession();
    for (const auto& run : {b, c}) {
        run->display();
        ASSERT_TRUE(run->addMeasurementFile(file));
    }
    b->setSourceCurves(a);
    ASSERT_EQ(outputValues(*b), outputValues(*c));
    const ColorStandardsRegistry::StandardList& tvi = ColorStandardsRegistry::shared().TVIStandards();
    ASSERT_FALSE(tvi.empty());
    for (int ink = 0; ink < 4; ++ink)
        session->setTVIreferenceCurve(ink, tvi.front()->curve->clone2D());
    const std::vector<double> g7 = outputValues(*c);
    for (const int method : {2, 1}) {
        session->setCurveCalcMethod(method);
        ASSERT_TRUE(session->recalcSessions(true));
        if (method == 2) {
            EXPECT_NE(outputValues(*c), g7);
        }
        EXPECT_EQ(outputValues(*b), outputValues(*c)) << "method " << method;
    }
}

TEST_F(SessionOperations, aCalculationThatCannotRunSaysWhyAndTheNextOneClearsIt)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    const auto run = session->mySessRunDocs.front();
    session->setCurveCalcMethod(2); // TVI, without the session's TVI aims
    EXPECT_EQ(views.windows.front()->methodNotices, 1);
    ASSERT_TRUE(run->addMeasurementFile(printedFile(QStringLiteral("p.txt"), Target::P2P25)));
    EXPECT_EQ(run->lastCalculationError, qs("The TVI references or the measured ramps are missing."));
    EXPECT_TRUE(run->finalDeviceCurves.empty());

    session->setCurveCalcMethod(1);
    ASSERT_TRUE(session->recalcSessions(false));
    EXPECT_TRUE(run->lastCalculationError.isEmpty());
    EXPECT_EQ(run->finalDeviceCurves.size(), 4u);
}

// The user hears of a calculation that cannot run once, with the reason:
// not again for the runs based on it, nor at every later recalculation;
// again once the cause was mended and comes back.
TEST_F(SessionOperations, aCalculationThatCannotRunIsToldOncePerCause)
{
    const QString file = printedFile(QStringLiteral("p.txt"), Target::P2P25, {{8, 6, 10, 12}, 2, -3});
    const auto session = cSuperSessionDoc::create();
    session->display();
    const auto a = session->mySessRunDocs.front();
    const auto b = session->newSession();
    const auto c = session->newSession();
    for (const auto& run : {a, b, c}) {
        ASSERT_TRUE(run->addMeasurementFile(file));
        run->calcAggregateCurve();
    }
    b->setSourceCurves(a);
    c->setSourceCurves(a);
    EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));

    const QString reason = QStringLiteral("The TVI references or the measured ramps are missing.");
    const QString told = cSuperSessionDoc::calculationProblemMessage(a->name, reason);
    EXPECT_EQ(told, QStringLiteral("The curves of \"%1\" could not be calculated.\n%2").arg(a->name, reason));
    session->setCurveCalcMethod(2); // TVI, without the session's TVI aims
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(session->recalcSessions(false));
        a->calcAggregateCurve();
        b->calcAggregateCurve();
    }
    for (const auto& run : {a, b, c})
        EXPECT_EQ(run->lastCalculationError, reason);
    ASSERT_EQ(messages.messages().size(), 1) << qPrintable(messages.messageTexts().join(u'\n'));
    EXPECT_EQ(messages.messageTexts().first(), told);
    EXPECT_EQ(messages.messages().first().kind, UserMessages::Kind::Caution);

    // Mended, then back: told once more.
    session->setCurveCalcMethod(1);
    ASSERT_TRUE(session->recalcSessions(false));
    EXPECT_EQ(messages.messages().size(), 1);
    session->setCurveCalcMethod(2);
    ASSERT_TRUE(session->recalcSessions(false));
    ASSERT_TRUE(session->recalcSessions(false));
    EXPECT_EQ(messages.messages().size(), 2);

    // Every included set left out of the average is a cause of its own.
    session->setCurveCalcMethod(1);
    ASSERT_TRUE(session->recalcSessions(false));
    messages.clear();
    const QString other = printedFile(QStringLiteral("it8.txt"), Target::IT874);
    c->allowNonP2Ptarget = true;
    ASSERT_TRUE(c->addMeasurementFile(other));
    c->measLists.front()->selected = false;
    c->calcAggregateCurve();
    c->calcAggregateCurve();
    EXPECT_EQ(c->lastCalculationError, qs("none of the included measurement sets can be averaged"));
    EXPECT_EQ(messages.messageTexts().filter(QStringLiteral("could not be calculated")),
              QStringList{cSuperSessionDoc::calculationProblemMessage(
                  c->name, QStringLiteral("none of the included measurement sets can be averaged"))});
}

TEST_F(SessionOperations, notesOfAMillionCharactersComeBackWhole)
{
    QString note;
    note.reserve(1000000);
    const QString pattern = QStringLiteral("Press 4, paper B: \u00e9t\u00e9 \u2013 line\nsecond\\line\r");
    while (note.size() < 1000000)
        note += pattern;
    note.truncate(1000000);
    const auto session = cSuperSessionDoc::create();
    session->display();
    session->noteAdditionals = note;
    session->notePress = note.left(70000);
    session->mySessRunDocs.front()->noteAdditionals = note.right(100000);
    views.saveFile = path(QStringLiteral("notes.sess2"));
    ASSERT_TRUE(session->saveSessionDocument());

    const auto reopened = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(messages.messages().isEmpty()); // nothing replaced by a default
    EXPECT_EQ(reopened->noteAdditionals.size(), 1000000);
    EXPECT_TRUE(reopened->noteAdditionals == note);
    EXPECT_TRUE(reopened->notePress == note.left(70000));
    EXPECT_TRUE(reopened->mySessRunDocs.front()->noteAdditionals == note.right(100000));
}
