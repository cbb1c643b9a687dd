// SPDX-License-Identifier: GPL-3.0-or-later
// A run's final output curves, the relay to dependent runs, and the
// press-matching curves of a run.
#include "SessionFakes.h"

#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "measurement/QVcolorList.h"
#include "foundation/AppServices.h"
#include "numerics/SliceMethod.h"
#include "pressmatch/PressMatch.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestValues.h"

#include <initializer_list>
#include <utility>

namespace {

// A curve with one control point per device value, each mapping to itself.
std::shared_ptr<cCurve> identity()
{
    auto curve = std::make_shared<cCurve>();
    for (int i = 0; i <= 255; ++i)
        curve->appendControlPoint(i, i);
    return curve;
}

const ColorGlobals::MarovelCurveMap& dictionary()
{
    // The factory is registered and the code curves generated before the global map is read, so
    // any test can use it first.
    PressMatch::registerCurveFactory();
    ColorGlobals::generateMarovelCurves();
    return *ColorGlobals::marovelCurvesGlobal();
}

// Copies a dictionary code into 256 control points of a fresh curve, so the run never holds the
// shared dictionary object. An unknown code fails the expectation and yields an empty curve.
std::shared_ptr<cCurve> sampledCode(const QString& code)
{
    const std::shared_ptr<cCurve> from = dictionary().value(code);
    EXPECT_TRUE(from) << code.toStdString();
    auto curve = std::make_shared<cCurve>();
    if (!from)
        return curve;
    for (int i = 0; i <= 255; ++i)
        curve->appendControlPoint(i, from->lookup(i));
    return curve;
}

void setDeviceCurves(cSessionDocRoot& run, std::shared_ptr<cCurve> c, std::shared_ptr<cCurve> m,
                     std::shared_ptr<cCurve> y, std::shared_ptr<cCurve> k)
{
    // Stored in C, M, Y, K order, the order the tests use to index finalDeviceCurves.
    run.finalDeviceCurves = {std::move(c), std::move(m), std::move(y), std::move(k)};
}

std::vector<std::pair<double, double>> pointsOf(cCurve& curve)
{
    // Each control point as an (x, y) pair, for exact comparison of whole curves.
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= curve.controlCurve2DpointNum0(); ++i)
        points.emplace_back(curve.controlCurveArray2D(0, i), curve.controlCurveArray2D(1, i));
    return points;
}

// A run that counts its G7 solves.
class CountingRun final : public cSessionDocCurve
{
public:
    int solves = 0;
    // Counts every G7 solve and then runs the real one, so a test can tell a recomposition from a
    // new solve.
    void calculateG7Curves() override
    {
        ++solves;
        cSessionDocCurve::calculateG7Curves();
    }
};

} // namespace

// --- final output curves ------------------------------------------------------------

TEST(FinalCurves, identityCorrectionWithoutSourceIsTheIdentitySampledAtTheControlPoints)
{
    const auto run = std::make_shared<cSessionDocCurve>();
    setDeviceCurves(*run, identity(), identity(), identity(), identity());
    run->setupOutputCurvePoints(10);
    run->calculateFinalCurves();

    // The 10 % set: p x 2.55 in double precision, ends exactly 0 and 255.
    const std::vector<double> tenPercent{
        0, 25.5, 51, 76.5, 102, 127.49999999999999, 153, 178.5, 204, 229.49999999999997, 255};
    for (cCurve* gray :
         {run->CgrayCurve.get(), run->MgrayCurve.get(), run->YgrayCurve.get(), run->KgrayCurve.get()}) {
        ASSERT_TRUE(gray);
        // The gray curves keep all 256 device points, with last index 255, and with identity
        // device curves each point maps to its input.
        ASSERT_EQ(gray->controlCurve2DpointNum0(), 255);
        for (int i = 0; i <= 255; ++i)
            ASSERT_EQ(gray->controlCurveArray2D(1, i), i);
    }
    // The x values must match the set exactly, while the y values need only agree within
    // DOUBLE_EQ's tolerance.
    for (cCurve* points : {run->CgrayCurvePts.get(), run->KgrayCurvePts.get()}) {
        const auto p = pointsOf(*points);
        ASSERT_EQ(p.size(), tenPercent.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].first, tenPercent[i]);
            EXPECT_DOUBLE_EQ(p[i].second, tenPercent[i]);
        }
    }
    // Not shown as measured: the display curves are the same objects.
    EXPECT_EQ(run->CgrayCurveDisplay, run->CgrayCurve);
    EXPECT_EQ(run->YgrayCurvePtsDisplay, run->YgrayCurvePts);
}

TEST(FinalCurves, theEndPointIsFixedAndNothingHappensWithoutDeviceCurves)
{
    const auto run = std::make_shared<cSessionDocCurve>();
    run->outputCurvePoints = {0, 25.5, 51};
    run->calculateFinalCurves();
    EXPECT_FALSE(run->CgrayCurve); // no G7 or TVI result yet

    const auto half = curveOf({{0, 0}, {255, 127.5}});
    setDeviceCurves(*run, half, half, half, half);
    run->calculateFinalCurves();
    // Half the input at 254 is 127, but the last gray point is forced to 255 rather than 127.5.
    EXPECT_EQ(run->CgrayCurve->controlCurveArray2D(1, 254), 127.0);
    EXPECT_EQ(run->CgrayCurve->controlCurveArray2D(1, 255), 255.0);
    // The points curve has no 255 entry, so its samples are plain halves: 25.5 to 12.75 and 51 to
    // 25.5.
    EXPECT_EQ(pointsOf(*run->MgrayCurvePts),
              (std::vector<std::pair<double, double>>{{0, 0}, {25.5, 12.75}, {51, 25.5}}));
}

TEST(FinalCurves, theSourceRunsOutputCurveIsAppliedAfterTheCorrection)
{
    // Source: half the input, sampled at 0, 127.5 and 255 (the end fixed at
    // 255): 0 -> 0, 127.5 -> 63.75, 255 -> 255.
    const auto source = std::make_shared<cSessionDocCurve>();
    const auto half = curveOf({{0, 0}, {255, 127.5}});
    setDeviceCurves(*source, half, half, half, half);
    source->outputCurvePoints = {0, 127.5, 255};
    source->calculateFinalCurves();

    // The run's own correction: three quarters of the input. Its sheets were
    // printed through the source's curve, so the source's curve comes last:
    // 100 -> 75 -> 37.5; 200 -> 150 -> 63.75 + 22.5 x 191.25 / 127.5 = 97.5.
    // (The other order would give 100 -> 50 -> 37.5 and 200 -> 172.5 -> 129.375.)
    const auto run = std::make_shared<cSessionDocCurve>();
    const auto threeQuarters = curveOf({{0, 0}, {255, 191.25}});
    setDeviceCurves(*run, threeQuarters, threeQuarters, threeQuarters, threeQuarters);
    run->outputCurvePoints = {100, 200, 255};
    // setSourceCurves alone brings the composed curves; no separate calculateFinalCurves call
    // comes before the check.
    run->setSourceCurves(source);
    for (cCurve* points : {run->CgrayCurvePts.get(), run->KgrayCurvePts.get()})
        EXPECT_EQ(pointsOf(*points),
                  (std::vector<std::pair<double, double>>{{100, 37.5}, {200, 97.5}, {255, 255}}));

    // A source without output control points stands for its full gray
    // curve (0 -> 0 ... 254 -> 127, 255 -> 255): 100 -> 75 -> 37.5, 200 -> 150 -> 75.
    source->outputCurvePoints.clear();
    // With no output points the source's points curve is left empty, and the run falls back to the
    // source's full half gray curve, where 150 maps to 75.
    source->calculateFinalCurves();
    ASSERT_TRUE(source->CgrayCurvePts->empty());
    run->calculateFinalCurves();
    EXPECT_EQ(pointsOf(*run->YgrayCurvePts),
              (std::vector<std::pair<double, double>>{{100, 37.5}, {200, 75}, {255, 255}}));

    source->outputCurvePoints = {0, 127.5, 255};
    source->calculateFinalCurves();
    setDeviceCurves(*run, identity(), identity(), identity(), identity());
    // With an identity correction the source's three-point curve shows alone. 100 lies on
    // 0..127.5, which maps to 0..63.75, giving 50. 200 gives 63.75 + 72.5 x 191.25 / 127.5 =
    // 172.5.
    run->calculateFinalCurves();
    EXPECT_EQ(pointsOf(*run->CgrayCurvePts),
              (std::vector<std::pair<double, double>>{{100, 50}, {200, 172.5}, {255, 255}}));

    // A source without a complete calculation is ignored.
    source->finalDeviceCurves.clear();
    // With the source's device curves gone, only the run's identity device curves act, so each
    // point maps to itself.
    run->calculateFinalCurves();
    EXPECT_EQ(pointsOf(*run->CgrayCurvePts),
              (std::vector<std::pair<double, double>>{{100, 100}, {200, 200}, {255, 255}}));

    // A run cannot become a source of its own source.
    source->setSourceCurves(run);
    // mySourceCurveDoc stays empty, because run already takes source as its own source and the
    // link back would close a loop.
    EXPECT_FALSE(source->mySourceCurveDoc);
}

TEST(FinalCurves, curvesShownAsMeasuredAreTheInverses)
{
    // A session is needed because the measured-display flag lives on it.
    const auto session = cSuperSessionDoc::create();
    const auto run = session->newSession();
    const auto half = curveOf({{0, 0}, {255, 127.5}});
    setDeviceCurves(*run, half, half, half, half);
    run->outputCurvePoints = {0, 51};
    session->displayAsMeasured = true;
    run->calculateFinalCurves();
    // Under measured display the display curves are separate objects that hold the inverses.
    ASSERT_NE(run->CgrayCurveDisplay, run->CgrayCurve);
    ASSERT_NE(run->CgrayCurvePtsDisplay, run->CgrayCurvePts);
    // The gray curve maps 102 to 51, so its inverse maps 51 to 102.
    EXPECT_DOUBLE_EQ(run->CgrayCurveDisplay->lookup(51), 102);
    EXPECT_EQ(pointsOf(*run->KgrayCurvePtsDisplay),
              (std::vector<std::pair<double, double>>{{0, 0}, {51, 102}}));
    // The points curve itself keeps the correction, 51 to 25.5, while only its display twin is
    // inverted.
    EXPECT_EQ(pointsOf(*run->KgrayCurvePts), (std::vector<std::pair<double, double>>{{0, 0}, {51, 25.5}}));

    session->displayAsMeasured = false;
    run->calculateFinalCurves();
    // Switching back makes the display members share the computed curves again.
    EXPECT_EQ(run->CgrayCurveDisplay, run->CgrayCurve);
    EXPECT_EQ(run->CgrayCurvePtsDisplay, run->CgrayCurvePts);
}

using RunGrayCurves = SessionFixture;

TEST_F(RunGrayCurves, solveOnlyWithAnIncludedSetAndKeepTheDeviceCurvesWhenNoneCome)
{
    const auto run = std::make_shared<cSessionDocCurve>();
    EXPECT_FALSE(run->calculateGrayCurves()); // no sets
    ASSERT_TRUE(
        run->addMeasurementFile(printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25)));
    // Deselecting the only set leaves nothing included, so there is no solve and no gray or points
    // curves.
    run->measLists[0]->selected = false;
    run->calcAggregateCurve();
    EXPECT_FALSE(run->calculateGrayCurves()); // none included
    EXPECT_FALSE(run->CgrayCurve || run->KgrayCurvePts);

    run->measLists[0]->selected = true;
    run->calcAggregateCurve(); // G7
    // The error text is printed if the G7 solve did not give four device curves.
    ASSERT_EQ(run->finalDeviceCurves.size(), 4u) << run->lastCalculationError.toStdString();
    EXPECT_EQ(run->CgrayCurve->name, qs("CgrayCurve"));
    EXPECT_EQ(run->KgrayCurvePts->name, qs("KgrayCurve outputPts"));

    // TVI without references, and an unknown method: new gray curves, the
    // device curves of the last solve.
    const std::vector<std::shared_ptr<cCurve>> device = run->finalDeviceCurves;
    // For both methods the vector of device curve pointers must equal the G7 result element by
    // element, while the gray curve pointer must change.
    for (int method : {2, 3}) {
        const std::shared_ptr<cCurve> gray = run->CgrayCurve;
        run->curveCalcMethod = method;
        EXPECT_TRUE(run->calculateGrayCurves()) << method;
        EXPECT_EQ(run->finalDeviceCurves, device) << method;
        EXPECT_NE(run->CgrayCurve, gray) << method;
        EXPECT_EQ(run->MgrayCurve->name, qs("MgrayCurve")) << method;
    }
}

using RunRelay = SessionFixture;

TEST_F(RunRelay, aChangeReachesEveryDependentRunOnce)
{
    // R3 based on R2 based on R1; each has a set. A run reads nothing of its
    // source before the final composition, so a change of a source
    // recomposes the runs based on it without solving them again. R1 is
    // based on its press-matching curves, whose codes then change.
    const auto session = cSuperSessionDoc::create();
    // Three counting runs in one session, each with the same P2P25 print file.
    std::vector<std::shared_ptr<CountingRun>> runs;
    const QString file = printedFile(QStringLiteral("p2p25.txt"), TargetPrinter::PrintedTarget::P2P25);
    for (int i = 0; i < 3; ++i) {
        auto run = std::make_shared<CountingRun>();
        run->mySuperDoc = session;
        session->mySessRunDocs.push_back(run);
        ASSERT_TRUE(run->addMeasurementFile(file));
        // A point at every device value instead of the set's own.
        run->outputCurvePoints.clear();
        // 256 points make each points curve cover the whole device range at integer steps.
        for (int x = 0; x <= 255; ++x)
            run->outputCurvePoints.push_back(x);
        runs.push_back(run);
    }
    // R2 takes R1 as its source and R3 takes R2, which forms a chain of two links.
    runs[1]->setSourceCurves(runs[0]);
    runs[2]->setSourceCurves(runs[1]);
    for (const auto& run : runs)
        run->calcAggregateCurve();
    // marovelDoc gives R1 its press-matching source document, and R1 then uses that document as
    // its own source.
    const std::shared_ptr<cSessionDocCurve>& source = runs[0]->marovelDoc();
    runs[0]->setSourceCurves(source);
    source->marovelCodes[0][0] = QStringLiteral("C");
    // Cyan becomes C45 and the source republishes its curves. The solve counts are cleared
    // afterwards, so only the relay below is counted.
    source->marovelCodes[1][0] = QStringLiteral("45");
    source->MV_setupMarovelCurvesOut();
    for (const auto& run : runs)
        run->solves = 0;

    int recomposed = 0;
    // R3 sits at the end of the chain, so a count of one here means the change reached it exactly
    // once.
    QObject::connect(runs[2].get(), &cSessionDocRoot::curvesChanged, [&recomposed] { ++recomposed; });
    // Setting the same source again is the change that starts the relay.
    runs[0]->setSourceCurves(source);
    EXPECT_EQ(runs[0]->solves, 0);
    EXPECT_EQ(runs[1]->solves, 0);
    EXPECT_EQ(runs[2]->solves, 0);
    EXPECT_EQ(recomposed, 1);
    // Each run's source curve applies after the run's own correction, so the
    // new C45 of R1's source reaches R3 through both links.
    cCurve& c45 = *dictionary().value(QStringLiteral("C45"));
    // Each run's gray curve is its source's points curve applied after its own device curve, and
    // this is checked link by link at a spread of inputs.
    for (int x : {0, 25, 128, 200, 254}) {
        EXPECT_NEAR(source->CgrayCurvePts->lookup(x), c45.lookup(x), 1e-9) << x;
        EXPECT_NEAR(runs[0]->CgrayCurve->lookup(x),
                    source->CgrayCurvePts->lookup(runs[0]->finalDeviceCurves[0]->lookup(x)), 1e-9)
            << x;
        EXPECT_NEAR(runs[2]->CgrayCurve->lookup(x),
                    runs[1]->CgrayCurvePts->lookup(runs[2]->finalDeviceCurves[0]->lookup(x)), 1e-9)
            << x;
        EXPECT_NEAR(runs[1]->CgrayCurvePts->lookup(x),
                    runs[0]->CgrayCurvePts->lookup(runs[1]->finalDeviceCurves[0]->lookup(x)), 1e-9)
            << x;
    }

    // A change of the last run reaches no other run.
    runs[2]->calculateFinalCurves();
    // Recomputing the last run's final curves must not solve either earlier run.
    EXPECT_EQ(runs[0]->solves + runs[1]->solves, 0);
}

// The C, M and Y device curves of a run, sampled.
std::vector<double> cmyDeviceValues(const cSessionDocRoot& run)
{
    // Channels 0 to 2 are sampled every 5 from 0 to 255: 52 values each, or 156 in all when all
    // three exist.
    std::vector<double> values;
    for (std::size_t ch = 0; ch < 3 && ch < run.finalDeviceCurves.size(); ++ch)
        for (int x = 0; x <= 255; x += 5)
            values.push_back(run.finalDeviceCurves[ch]->lookup(x));
    return values;
}

TEST_F(RunRelay, aRunKeepsTheSliceLookupMethodOfItsFirstCalculation)
{
    // Installs application services whose slice method is Quads, held by a scoped object for this
    // test.
    AppServices application = AppServices::current();
    application.sliceMethod = SliceMethod::Quads;
    const ScopedAppServices scope(application);
    // The print carries a colour cast of a 3 and b 4, and on it the two slice methods give
    // different device curves, as checked further down.
    PressCondition cast;
    cast.castA = 3;
    cast.castB = 4;
    const QString file = printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25, cast);
    const auto run = std::make_shared<cSessionDocCurve>();
    ASSERT_TRUE(run->addMeasurementFile(file));
    run->calcAggregateCurve();
    EXPECT_EQ(run->options().sliceInterpMethod, qs("quads"));
    const std::vector<double> byQuads = cmyDeviceValues(*run);
    ASSERT_EQ(byQuads.size(), 3u * 52u);

    // Changing the application default after the first calculation must not alter this run: its
    // options still say quads and its device values repeat.
    SliceMethods::setApplicationDefault(SliceMethod::Closest);
    run->calcAggregateCurve();
    EXPECT_EQ(run->options().sliceInterpMethod, qs("quads"));
    EXPECT_EQ(cmyDeviceValues(*run), byQuads); // computed as stored with the run

    // A new run takes the application's choice, which solves this print differently.
    const auto other = std::make_shared<cSessionDocCurve>();
    // A run calculated for the first time now records closest and solves this print to other
    // values.
    ASSERT_TRUE(other->addMeasurementFile(file));
    other->calcAggregateCurve();
    EXPECT_EQ(other->options().sliceInterpMethod, qs("closest"));
    EXPECT_NE(cmyDeviceValues(*other), byQuads);
    EXPECT_EQ(SliceMethods::applicationDefault(), SliceMethod::Closest);
}

// --- press-matching curves ------------------------------------------------------------

TEST(PressMatchCurves, theDictionaryHoldsEveryCodeWithItsFixedEnds)
{
    // 408 codes, each required to start at 0 and end at 255.
    const ColorGlobals::MarovelCurveMap& curves = dictionary();
    EXPECT_EQ(curves.size(), 408);
    EXPECT_TRUE(curves.contains(QStringLiteral("A20")) && curves.contains(QStringLiteral("H70")));
    for (auto it = curves.cbegin(); it != curves.cend(); ++it) {
        ASSERT_TRUE(it.value()) << it.key().toStdString();
        ASSERT_NEAR(it.value()->lookup(0), 0.0, 1e-9) << it.key().toStdString();
        ASSERT_NEAR(it.value()->lookup(255), 255.0, 1e-9) << it.key().toStdString();
    }
    // D50 at 10 % and 75 %: 0.106 and 0.73205 of full scale.
    EXPECT_NEAR(curves.value(QStringLiteral("D50"))->lookup(25.5), 0.106 * 255, 1e-9);
    EXPECT_NEAR(curves.value(QStringLiteral("D50"))->lookup(191.25), 0.73205 * 255, 1e-9);
}

TEST(PressMatchCurves, grayCurvesOfDictionaryCodesMatchThoseCodesUnderBothMeasures)
{
    // Both match methods, 0 and 1, must recover the four codes the device curves were built from.
    for (int method : {0, 1}) {
        const auto session = cSuperSessionDoc::create();
        session->displayAsMeasured = true; // the display curves are inverses; the match ignores them
        const auto run = session->newSession();
        // Each channel gets a different code, so a mixed-up channel order would show in the
        // description.
        setDeviceCurves(*run, sampledCode(QStringLiteral("C45")), sampledCode(QStringLiteral("B60")),
                        sampledCode(QStringLiteral("H20")), sampledCode(QStringLiteral("A70")));
        run->calculateFinalCurves();
        cRunOptions options = run->options();
        options.marovelOutMatchMethod = method;
        EXPECT_TRUE(run->setOptions(options));
        run->calcMarovelOutMatch();
        // The description lists the codes in C, M, Y, K order.
        EXPECT_EQ(run->marovelCodesDescription(), qs("C45, B60, H20, A70")) << method;
    }
}

TEST(PressMatchCurves, aChannelThatMatchesNothingKeepsItsOwnCode)
{
    const auto run = std::make_shared<cSessionDocCurve>();
    // A flat curve at 5000 lies far from any code, so black has no match.
    const auto far = curveOf({{0, 5000}, {255, 5000}});
    setDeviceCurves(*run, sampledCode(QStringLiteral("C45")), sampledCode(QStringLiteral("B60")),
                    sampledCode(QStringLiteral("H20")), far);
    run->calculateFinalCurves();
    run->calcMarovelOutMatch(); // squared differences: black sums far beyond any bound
    // Row 0 of marovelCodes holds the letters and row 1 the numbers, as they are also set directly
    // further down.
    EXPECT_EQ(run->marovelCodes[0][2], qs("H"));
    EXPECT_TRUE(run->marovelCodes[0][3].isEmpty()); // not yellow's code carried over

    const auto fresh = std::make_shared<cSessionDocCurve>();
    fresh->calcMarovelOutMatch(); // never calculated: nothing to match
    EXPECT_TRUE(fresh->marovelCodes[0][0].isEmpty());
}

TEST(PressMatchCurves, outputSubstitutionInstallsCurvesOfTheRunsOwn)
{
    const auto session = cSuperSessionDoc::create();
    const auto run = session->newSession();
    setDeviceCurves(*run, identity(), identity(), identity(), identity());
    // Letters D, B, C, H with numbers 55, 40, 60, 70 give cyan the code D55.
    run->marovelCodes = {
        {{QStringLiteral("D"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("H")},
         {QStringLiteral("55"), QStringLiteral("40"), QStringLiteral("60"), QStringLiteral("70")}}};
    // Selecting set 12 turns on the code substitution and leaves no output control points.
    run->selectOutputCurveSet(12);
    ASSERT_TRUE(run->marovelOutputActive);
    EXPECT_TRUE(run->outputCurvePoints.empty());
    const std::shared_ptr<cCurve> d55 = dictionary().value(QStringLiteral("D55"));
    // Two passes, without and with measured display. The substituted points curve is never
    // inverted, so its display twin stays the same object.
    for (int pass = 0; pass < 2; ++pass) {
        session->displayAsMeasured = pass == 1;
        run->calculateFinalCurves();
        ASSERT_TRUE(run->CgrayCurvePts);
        // The run holds its own curve that matches D55 at each lookup, while marovelCurvesOut
        // keeps the dictionary object.
        EXPECT_NE(run->CgrayCurvePts, d55);
        EXPECT_EQ(run->CgrayCurvePtsDisplay, run->CgrayCurvePts);
        EXPECT_EQ(run->marovelCurvesOut[0], d55);
        for (int x : {0, 26, 128, 255})
            EXPECT_DOUBLE_EQ(run->CgrayCurvePts->lookup(x), d55->lookup(x)) << x;
    }
    // The shared dictionary curve has gained no control points.
    EXPECT_EQ(d55->controlCurve2DpointNum0(), -1);
}

TEST(PressMatchCurves, theSourceDocumentPublishesItsCodesAsFinalCurves)
{
    const auto run = std::make_shared<cSessionDocCurve>();
    // marovelDoc makes the source document on its first call and returns that same object
    // afterwards. Having one does not yet make it the run's source.
    EXPECT_FALSE(run->hasMarovelSource());
    const std::shared_ptr<cSessionDocCurve> source = run->marovelDoc();
    EXPECT_EQ(run->marovelDoc(), source);
    EXPECT_TRUE(source->MV_isMarovelSource);
    // A new source starts with A50 for every channel.
    EXPECT_EQ(source->marovelCodesDescription(), qs("A50, A50, A50, A50"));

    source->marovelCodes = {
        {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("H")},
         {QStringLiteral("50"), QStringLiteral("45"), QStringLiteral("60"), QStringLiteral("70")}}};
    source->MV_setupMarovelCurvesOut();
    // MV_setupMarovelCurvesOut publishes each channel's code curve as that channel's final device
    // curve.
    ASSERT_EQ(source->finalDeviceCurves.size(), 4u);
    const QString codes[] = {QStringLiteral("A50"), QStringLiteral("B45"), QStringLiteral("C60"),
                             QStringLiteral("H70")};
    for (std::size_t ch = 0; ch < 4; ++ch) {
        const auto code = dictionary().value(codes[ch]);
        ASSERT_TRUE(code && source->finalDeviceCurves[ch]) << codes[ch].toStdString();
        EXPECT_DOUBLE_EQ(source->finalDeviceCurves[ch]->lookup(64), code->lookup(64));
    }

    setDeviceCurves(*run, identity(), identity(), identity(), identity());
    run->outputCurvePoints = {64};
    run->setSourceCurves(source);
    EXPECT_TRUE(run->hasMarovelSource());
    // At point 64 the yellow points curve equals C60, the third code, since the run's own
    // correction is the identity.
    EXPECT_DOUBLE_EQ(run->YgrayCurvePts->lookup(64), dictionary().value(QStringLiteral("C60"))->lookup(64));

    // An empty cyan letter resets every channel; a code the dictionary does
    // not hold resets its own channel.
    source->marovelCodes[0][0].clear();
    // An empty cyan letter takes every channel back to A50, including the B40 set for magenta at
    // the same time.
    source->marovelCodes[0][1] = QStringLiteral("B");
    source->marovelCodes[1][1] = QStringLiteral("40");
    source->MV_setupMarovelCurvesOut();
    EXPECT_EQ(source->marovelCodesDescription(), qs("A50, A50, A50, A50"));
    // Yellow gets letter Z and black number 99, codes the dictionary lacks, so both fall back to
    // A50 while magenta's D55 is kept.
    source->marovelCodes[0][2] = QStringLiteral("Z");
    source->marovelCodes[1][3] = QStringLiteral("99");
    source->marovelCodes[0][1] = QStringLiteral("D");
    source->marovelCodes[1][1] = QStringLiteral("55");
    source->MV_setupMarovelCurvesOut();
    EXPECT_EQ(source->marovelCodesDescription(), qs("A50, D55, A50, A50"));
}
