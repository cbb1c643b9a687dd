// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/G7Curves.h"

#include "color/ColorDefRecord.h"
#include "color/CurveGlobals.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "foundation/Numerics.h"
#include "measurement/QVcolorList.h"
#include "numerics/cSurface.h"
#include "session/calc/RunCalcHooks.h"
#include "session/calc/TrainingSet.h"
#include "support/CalibratedPrint.h"
#include "support/G7Tolerance.h"
#include "support/SmoothPress.h"

#include "PrintedRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

const char* const kMethods[] = {"pinwheel", "pinwheelAvg", "quads",  "halfAverage",
                                "extremes", "centerPatch", "closest"};

enum class Mode { ToneOnly, Slices, Regression };

void setMode(cRunCalcInput& in, Mode mode, const char* method = "pinwheel")
{
    in.doGrayBalance = mode != Mode::ToneOnly;
    in.sliceInterpPlus = mode == Mode::Regression;
    in.sliceInterpMethod = QString::fromLatin1(method);
}

RunCalc::cG7Result solved(cRunCalcInput& in)
{
    RunCalc::cG7Result r = RunCalc::calculateG7Curves(in);
    EXPECT_TRUE(r.ok) << qPrintable(r.error);
    if (r.finalDeviceCurves.size() != 4)
        throw std::runtime_error("no G7 curves");
    return r;
}

// Largest |curve(x) - x| over the inputs 0 ... 255.
double distanceFromStraight(cCurve& curve)
{
    double worst = 0;
    for (int x = 0; x <= 255; ++x)
        worst = std::max(worst, std::abs(curve.lookup(x) - x));
    return worst;
}

CalibratedPrint::InkCurves inkCurves(const RunCalc::cG7Result& r)
{
    return {r.finalDeviceCurves[0], r.finalDeviceCurves[1], r.finalDeviceCurves[2], r.finalDeviceCurves[3]};
}

// Records the diagnostic curves by label.
struct CurveRecorder : iRunCalcHooks
{
    std::map<QString, std::shared_ptr<cCurve>> curves;
    int cleared = 0;
    bool showCurveView() override { return true; }
    void plot_clearAllCurves() override { ++cleared; }
    void plot_addCurve(const std::shared_ptr<cCurve>& curve, const QString& label, const QString&,
                       const QString&) override
    {
        curves[label] = curve;
    }
};

const std::shared_ptr<QVcolorList>& nominalGRACoLPrint()
{
    static const std::shared_ptr<QVcolorList> print = CalibratedPrint::printP2P25({});
    return print;
}

// The GRACoL press with 8 % more TVI on every ink and a reddish-yellow cast in its grays.
CalibratedPrint::Press driftedPress(double noise = 0.0)
{
    CalibratedPrint::Press press;
    press.condition.tvi = {8, 8, 8, 8};
    press.condition.castA = 2.0;
    press.condition.castB = 3.0;
    press.condition.noiseSigma = noise;
    press.condition.seed = 7;
    return press;
}

} // namespace

// G7 print aims against the IDEAlliance 2008 control strip aims for GRACoL
// (data/GRACoL_ISO12647-7_ControlStrip2008_aims.txt: CMY 25/19/19 L* 75.52,
// 50/40/40 57.54, 75/66/66 39.39; K 25 % 77.43, 50 % 59.77, 75 % 39.75) and the
// gray aim by hand: the paper's a*, b* falling linearly to 0 at 100 %.
TEST(G7Curves, printAimsOfTheGRACoLPress)
{
    PrintedRun run(nominalGRACoLPrint());
    const RunCalc::cG7Result r = solved(run.in);
    ASSERT_TRUE(r.aimsSet);
    const std::shared_ptr<QVcolor> paper = run.print->selectByUPChex(0, u"0");
    const double grayL[3] = {75.52, 57.54, 39.39};
    const double blackL[3] = {77.43, 59.77, 39.75};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const double remaining = 1.0 - 0.25 * (i + 1); // of the paper's a*, b*
        EXPECT_NEAR(r.G7aims[i].L, grayL[i], 0.05);
        EXPECT_NEAR(r.G7aims[i + 3].L, blackL[i], 0.05);
        for (int entry : {i, i + 3}) {
            EXPECT_NEAR(r.G7aims[entry].a, paper->a() * remaining, 1e-9);
            EXPECT_NEAR(r.G7aims[entry].b, paper->b() * remaining, 1e-9);
        }
    }
    EXPECT_TRUE(run.in.grayAimCurve->realMediaWhite);
    EXPECT_TRUE(run.in.grayAimCurve->realMediaBlack);

    // A custom gray (a* 1, b* -2) running to the measured C+M+Y solid (a* 0.17, b* -0.25).
    run.in.grayAimCustom = true;
    run.in.paperWhiteA = 1.0;
    run.in.paperWhiteB = -2.0;
    run.in.blackAimCustom = true;
    const RunCalc::cG7Result custom = solved(run.in);
    EXPECT_NEAR(custom.G7aims[0].a, 1.0 + 0.25 * (0.17 - 1.0), 0.01);
    EXPECT_NEAR(custom.G7aims[2].b, -2.0 + 0.75 * (-0.25 + 2.0), 0.01);
    EXPECT_NEAR(custom.G7aims[0].L, grayL[0], 0.05); // the lightness aims do not change
}

TEST(G7Curves, withoutAPaperPatchThePrintAimsAreMissing)
{
    // The same print with the three all-zero patches (paper, start of both
    // ramps) given 1 % black: no patch has the paper's device code.
    const auto print = CalibratedPrint::printP2P25({});
    for (int i = 0; i <= print->colorCount0(); ++i) {
        const auto p = print->colorN(i);
        if (p->c(0, 1) == 0 && p->c(0, 2) == 0 && p->c(0, 3) == 0 && p->c(0, 4) == 0)
            p->setC(0, 4, 1.0);
    }
    PrintedRun run(print);
    setMode(run.in, Mode::ToneOnly);
    const RunCalc::cG7Result toneOnly = RunCalc::calculateG7Curves(run.in);
    EXPECT_TRUE(toneOnly.ok); // tone needs no aim colour
    for (const RunCalc::cG7Aim& aim : toneOnly.G7aims) {
        EXPECT_EQ(aim.L, RunCalc::cG7Aim::kMissingAim);
        EXPECT_EQ(aim.a, RunCalc::cG7Aim::kMissingAim);
    }
    for (Mode mode : {Mode::Slices, Mode::Regression}) {
        setMode(run.in, mode);
        const RunCalc::cG7Result r = RunCalc::calculateG7Curves(run.in);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.finalDeviceCurves.empty());
        EXPECT_TRUE(r.error.contains(QStringLiteral("paper"))) << qPrintable(r.error);
    }
}

struct PressModelCase
{
    const char* name;
    const PressModel* model;
    double regressionBias; // largest departure of the regression from the identity at the aims
};

// The two press models the closed loops run on: the cellular model and the
// spline-interpolated one. Each reprints the GRACoL 2006 data within 0.6.
std::vector<PressModelCase> pressModels()
{
    return {{"cellular", &SimulatedPress::gracol2006(), 1.6}, {"smooth", &SmoothPress::gracol2006(), 2.3}};
}

// The closed loop, part one. A press whose gray and black ramps print
// exactly at the G7 aims needs no correction: every curve is the identity.
// The measured ramp has 25 steps, and the curves are chains of 256-point
// working curves, so between the steps they follow straight lines through
// the measured points rather than the smooth aim: that alone leaves about
// 0.5 of 255. The slice lookups add the error of their interpolation on a
// 5 x 5 slice ("extremes" interpolates between the slice's corners only).
// The regression adds the bias of its local fit, drawn towards the global
// linear trend of the sheet with the weight 1: in the curved shadows that
// moves magenta and yellow by up to 1.5 (cellular) and 2.2 (smooth) near
// 80 and 95 %.
TEST(G7Curves, aPressAtTheAimsGetsStraightCurves)
{
    for (const PressModelCase& model : pressModels()) {
        SCOPED_TRACE(model.name);
        PrintedRun run(CalibratedPrint::printP2P25(CalibratedPrint::g7NominalPress(*model.model)));
        solved(run.in); // sets up the gray aim
        // The press prints its ramps at the aims to a thousandth of a unit.
        const G7ToleranceFigures atAims = g7Tolerance(*run.print, *run.in.referenceCurveCMY,
                                                      *run.in.referenceCurveK, *run.in.grayAimCurve);
        ASSERT_LT(atAims.cmyL.maxVal + atAims.kL.maxVal + atAims.cmyF.maxVal, 1e-3);

        struct Case
        {
            Mode mode;
            const char* method;
            double tolerance;
        };
        std::vector<Case> cases{{Mode::ToneOnly, "pinwheel", 0.5}, {Mode::Regression, "pinwheel", model.regressionBias}};
        const std::map<std::string, double> sliceTolerance{
            {"pinwheel", 0.6}, {"pinwheelAvg", 0.6},  {"centerPatch", 0.6}, {"closest", 0.6},
            {"quads", 0.6},    {"halfAverage", 0.75}, {"extremes", 1.2}};
        for (const char* method : kMethods)
            cases.push_back({Mode::Slices, method, sliceTolerance.at(method)});
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << ' ' << c.method);
            setMode(run.in, c.mode, c.method);
            const RunCalc::cG7Result r = solved(run.in);
            for (int ink = 0; ink < 3; ++ink)
                EXPECT_LE(distanceFromStraight(*r.finalDeviceCurves[ink]), c.tolerance) << "ink " << ink;
            EXPECT_LE(distanceFromStraight(*r.finalDeviceCurves[3]), 0.5);
            EXPECT_EQ(r.sliceInterpMethod, QString::fromLatin1(c.method));
        }
    }
}

// A press that conforms without printing exactly at the aims: the GRACoL
// 2006 press itself. Its shadows print up to 0.6 L* away from the aims
// adapted to its solid (within the tolerances, whose weight falls towards
// the solid), and the slope there is small, so the press needs 2 to 4 units
// of correction on magenta and yellow around 85 to 90 %: the curves must
// give that correction, not the identity. The tone-only curves are checked
// against the correction solved directly on the press model (the gray
// design's step that prints the aimed lightness, by bisection), and every
// mode keeps the press within the tolerances.
TEST(G7Curves, aConformingPressGetsTheCorrectionItNeeds)
{
    cCurve& c2my = *curveGlobals::gC2MYcurve();
    for (const PressModelCase& model : pressModels()) {
        SCOPED_TRACE(model.name);
        CalibratedPrint::Press press;
        press.model = model.model;
        PrintedRun run(CalibratedPrint::printP2P25(press));
        setMode(run.in, Mode::ToneOnly);
        const RunCalc::cG7Result toneOnly = solved(run.in);
        const G7ToleranceFigures before =
            g7Tolerance(*run.print, *run.in.referenceCurveCMY, *run.in.referenceCurveK, *run.in.grayAimCurve);
        ASSERT_TRUE(before.withinTolerance());

        const double Ypaper = Numerics::LstarAsY(model.model->printLab({0, 0, 0, 0})[0]);
        double largestCorrection = 0;
        for (int v = 10; v <= 250; v += 10) {
            SCOPED_TRACE(v);
            const double aimL = Numerics::YasLstar(Ypaper * run.in.referenceCurveCMY->lookup(v));
            double lo = 0, hi = 255;
            for (int i = 0; i < 30; ++i) {
                const double mid = 0.5 * (lo + hi);
                const double my = c2my.lookup(mid) / 2.55;
                (model.model->printLab({mid / 2.55, my, my, 0})[0] > aimL ? lo : hi) = mid;
            }
            const double cyan = 0.5 * (lo + hi);
            const double mIn = c2my.lookup(v);
            EXPECT_NEAR(toneOnly.finalDeviceCurves[0]->lookup(v), cyan, 0.75);
            EXPECT_NEAR(toneOnly.finalDeviceCurves[1]->lookup(mIn), c2my.lookup(cyan), 0.75);
            largestCorrection = std::max(largestCorrection, std::abs(c2my.lookup(cyan) - mIn));
        }
        EXPECT_GT(largestCorrection, 2.5);

        for (Mode mode : {Mode::ToneOnly, Mode::Slices, Mode::Regression}) {
            SCOPED_TRACE(static_cast<int>(mode));
            setMode(run.in, mode);
            const CalibratedPrint::InkCurves curves = inkCurves(solved(run.in));
            const G7ToleranceFigures after = g7Tolerance(*CalibratedPrint::printP2P25(press, &curves),
                                                         *run.in.referenceCurveCMY, *run.in.referenceCurveK,
                                                         *run.in.grayAimCurve);
            EXPECT_TRUE(after.withinTolerance());
            EXPECT_LT(after.cmyL.maxVal, before.cmyL.maxVal);
            EXPECT_LT(after.kL.maxVal, 0.1);
        }
    }
}

// The closed loop, part two: curves solved on a drifted press and applied to
// it bring its gray ramps within the G7 tolerances (weighted ∆L* and ∆F*:
// average at most 1.5, maximum at most 3.0), on both press models.
TEST(G7Curves, curvesBringADriftedPressToTheAims)
{
    for (const PressModelCase& model : pressModels()) {
        SCOPED_TRACE(model.name);
        CalibratedPrint::Press press = driftedPress();
        press.model = model.model;
        PrintedRun run(CalibratedPrint::printP2P25(press));
        setMode(run.in, Mode::ToneOnly);
        solved(run.in); // sets up the gray aim
        const G7ToleranceFigures before =
            g7Tolerance(*run.print, *run.in.referenceCurveCMY, *run.in.referenceCurveK, *run.in.grayAimCurve);
        EXPECT_GT(before.cmyL.getAverage(), 2.5);
        EXPECT_GT(before.kL.maxVal, 5.0);
        EXPECT_GT(before.cmyF.maxVal, 3.0);

        struct Case
        {
            Mode mode;
            const char* method;
            bool balancesGray; // tone only and the centre patch leave the cast
        };
        std::vector<Case> cases{{Mode::ToneOnly, "pinwheel", false}, {Mode::Regression, "pinwheel", true}};
        for (const char* method : kMethods)
            cases.push_back({Mode::Slices, method, std::string(method) != "centerPatch"});
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << ' ' << c.method);
            setMode(run.in, c.mode, c.method);
            const CalibratedPrint::InkCurves curves = inkCurves(solved(run.in));
            const auto reprint = CalibratedPrint::printP2P25(press, &curves);
            const G7ToleranceFigures after = g7Tolerance(*reprint, *run.in.referenceCurveCMY,
                                                         *run.in.referenceCurveK, *run.in.grayAimCurve);
            for (const cAverager* lightness : {&after.cmyL, &after.kL}) {
                EXPECT_LT(lightness->getAverage(), 0.5);
                EXPECT_LT(lightness->maxVal, 1.0);
            }
            if (c.balancesGray) {
                EXPECT_LT(after.cmyF.getAverage(), 1.5);
                EXPECT_LT(after.cmyF.maxVal, 3.0);
            }
        }
    }
}

TEST(G7Curves, curvesBringANoisyDriftedPressToTheAims)
{
    const CalibratedPrint::Press press = driftedPress(0.2);
    PrintedRun run(CalibratedPrint::printP2P25(press));
    for (Mode mode : {Mode::Slices, Mode::Regression}) {
        setMode(run.in, mode);
        const CalibratedPrint::InkCurves curves = inkCurves(solved(run.in));
        const auto reprint = CalibratedPrint::printP2P25(press, &curves);
        const G7ToleranceFigures after =
            g7Tolerance(*reprint, *run.in.referenceCurveCMY, *run.in.referenceCurveK, *run.in.grayAimCurve);
        EXPECT_TRUE(after.withinTolerance())
            << "L " << after.cmyL.getAverage() << '/' << after.cmyL.maxVal << " K " << after.kL.getAverage()
            << '/' << after.kL.maxVal << " F " << after.cmyF.getAverage() << '/' << after.cmyF.maxVal;
    }
}

// Between the feather-off start and stop the gray-balance values fade
// linearly into the tone-only values, reaching them at the stop, also when
// the stop is below 100 %.
TEST(G7Curves, featherOffFadesLinearlyFromStartToStop)
{
    PrintedRun run(CalibratedPrint::printP2P25(driftedPress()));
    setMode(run.in, Mode::Slices);
    // Unfeathered gray balance: start and stop at 100 %.
    CurveRecorder pure;
    run.in.hooks = &pure;
    run.in.featherOffStart100 = 100;
    solved(run.in);
    CurveRecorder feathered;
    run.in.hooks = &feathered;
    run.in.featherOffStart100 = 50;
    run.in.featherOffStop100 = 75;
    solved(run.in);
    EXPECT_EQ(feathered.cleared, 1);

    cCurve& gray = *pure.curves.at(QStringLiteral("Y|m_gbc"));
    cCurve& mixed = *feathered.curves.at(QStringLiteral("Y|m_gbc"));
    cCurve& toneOnly = *feathered.curves.at(QStringLiteral("Y|my_ag"));
    ASSERT_EQ(gray.controlCurve2DpointNum0(), mixed.controlCurve2DpointNum0());
    // Control point n + 1 belongs to slice n; the synthetic slices sit at every ramp step.
    const std::map<double, double> weightAt{{40, 1.0}, {50, 1.0}, {55, 0.8}, {60, 0.6},
                                            {70, 0.2}, {75, 0.0}, {80, 0.0}};
    cCurve& levels = *pure.curves.at(QStringLiteral("Y|c_gbc"));
    int checked = 0;
    for (int i = 1; i < mixed.controlCurve2DpointNum0(); ++i) {
        // The pinwheel keeps each slice's own cyan: unfeathered, the cyan is the slice's level.
        const double Yr = mixed.controlCurveArray2D(0, i);
        const double level = levels.controlCurveArray2D(1, i) / 2.55;
        const auto w = weightAt.find(std::round(level * 1000) / 1000);
        if (w == weightAt.end())
            continue;
        SCOPED_TRACE(level);
        const double expected =
            w->second * gray.controlCurveArray2D(1, i) + (1 - w->second) * toneOnly.lookup(Yr);
        EXPECT_NEAR(mixed.controlCurveArray2D(1, i), expected, 1e-9);
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(weightAt.size()));
}

// The regression extrapolates for aims outside the training patches; no
// curve may ask for less than no ink or more than solid.
TEST(G7Curves, regressionResultsStayWithinTheInkRange)
{
    PrintedRun run(nominalGRACoLPrint());
    setMode(run.in, Mode::Regression);
    for (double cast : {-20.0, 20.0}) {
        run.in.grayAimCustom = true;
        run.in.paperWhiteA = cast;
        run.in.paperWhiteB = cast;
        const RunCalc::cG7Result r = solved(run.in);
        for (int ink = 0; ink < 3; ++ink) {
            cCurve& curve = *r.finalDeviceCurves[ink];
            for (int i = 0; i <= curve.controlCurve2DpointNum0(); ++i) {
                EXPECT_GE(curve.controlCurveArray2D(1, i), 0.0) << cast << " ink " << ink << " point " << i;
                EXPECT_LE(curve.controlCurveArray2D(1, i), 255.0) << cast << " ink " << ink << " point " << i;
            }
        }
    }
}

TEST(G7Curves, aFailedSliceLookupGivesNoCurves)
{
    // Gray group G4 (cyan 40 %, magenta and yellow 25.2 ... 37.2 %) printed
    // flat: all its patches the colour of its centre.
    const auto print = CalibratedPrint::printP2P25(driftedPress());
    const auto inG4 = [](const QVcolor& p) {
        return p.c(0, 1) == 40 && p.c(0, 2) >= 25 && p.c(0, 3) >= 25 && p.c(0, 4) == 0;
    };
    std::shared_ptr<QVcolor> centre;
    for (int i = 0; i <= print->colorCount0() && !centre; ++i)
        if (inG4(*print->colorN(i)) && print->colorN(i)->c(0, 2) == 31.2 && print->colorN(i)->c(0, 3) == 31.2)
            centre = print->colorN(i);
    ASSERT_TRUE(centre);
    for (int i = 0; i <= print->colorCount0(); ++i)
        if (inG4(*print->colorN(i)))
            print->colorN(i)->dest->loadLab(centre->L(), centre->a(), centre->b());
    PrintedRun run(print);
    setMode(run.in, Mode::Slices, "pinwheel");
    run.in.syntheticSlices = false;
    const RunCalc::cG7Result failed = RunCalc::calculateG7Curves(run.in);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.finalDeviceCurves.empty());
    EXPECT_TRUE(failed.error.contains(QStringLiteral("pinwheel"))) << qPrintable(failed.error);
    EXPECT_TRUE(failed.aimsSet); // the aims came before the slices

    // Quads copes with the flat slice: finite curves.
    setMode(run.in, Mode::Slices, "quads");
    const RunCalc::cG7Result quads = solved(run.in);
    for (const auto& curve : quads.finalDeviceCurves)
        for (int x = 0; x <= 255; ++x)
            ASSERT_TRUE(std::isfinite(curve->lookup(x)));
}

TEST(G7Curves, optionsThatShapeTheCurves)
{
    PrintedRun run(CalibratedPrint::printP2P25(driftedPress()));

    // Without gray balance magenta and yellow share one curve and the slices stay as they were.
    setMode(run.in, Mode::ToneOnly);
    const RunCalc::cG7Result toneOnly = solved(run.in);
    EXPECT_FALSE(toneOnly.sliceSet);
    for (int x = 0; x <= 255; x += 15)
        EXPECT_EQ(toneOnly.finalDeviceCurves[1]->lookup(x), toneOnly.finalDeviceCurves[2]->lookup(x));

    setMode(run.in, Mode::Slices);
    const RunCalc::cG7Result slices = solved(run.in);
    ASSERT_TRUE(slices.sliceSet);
    EXPECT_EQ(slices.sliceSet->size(), 25u);

    // Absolute values: magenta and yellow take a cyan input through the gray design.
    run.in.outputCurvesAsAbsolute = true;
    const RunCalc::cG7Result absolute = solved(run.in);
    cCurve& c2my = *curveGlobals::gC2MYcurve();
    for (int x = 0; x <= 255; x += 15) {
        EXPECT_EQ(absolute.finalDeviceCurves[0]->lookup(x), slices.finalDeviceCurves[0]->lookup(x));
        EXPECT_NEAR(absolute.finalDeviceCurves[1]->lookup(x),
                    slices.finalDeviceCurves[1]->lookup(c2my.lookup(x)), 1e-9);
        EXPECT_EQ(absolute.finalDeviceCurves[3]->lookup(x), slices.finalDeviceCurves[3]->lookup(x));
    }
    run.in.outputCurvesAsAbsolute = false;

    // The black curve carries no gray balance: the same in every mode.
    setMode(run.in, Mode::Regression);
    const RunCalc::cG7Result regression = solved(run.in);
    for (int x = 0; x <= 255; x += 15) {
        EXPECT_EQ(regression.finalDeviceCurves[3]->lookup(x), toneOnly.finalDeviceCurves[3]->lookup(x));
        EXPECT_EQ(slices.finalDeviceCurves[3]->lookup(x), toneOnly.finalDeviceCurves[3]->lookup(x));
    }

    // The engine of the application unless the run names its own.
    setMode(run.in, Mode::Slices, "");
    EXPECT_EQ(solved(run.in).sliceInterpMethod, QStringLiteral("pinwheel"));
    // A name no method has is refused with its reason, never answered by a patch.
    setMode(run.in, Mode::Slices, "guesswork");
    const RunCalc::cG7Result unknown = RunCalc::calculateG7Curves(run.in);
    EXPECT_FALSE(unknown.ok);
    EXPECT_TRUE(unknown.finalDeviceCurves.empty());
    EXPECT_EQ(unknown.error, QStringLiteral("Unknown gray-slice lookup method \"guesswork\"."));
    setMode(run.in, Mode::Slices);

    // Missing inputs: no curves, and the reason.
    run.in.referenceCurveK.reset();
    const RunCalc::cG7Result missing = RunCalc::calculateG7Curves(run.in);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.aimsSet);
    EXPECT_FALSE(missing.error.isEmpty());
}

TEST(G7Curves, aCurveThatWouldHoldNotANumberIsRefusedByName)
{
    // A black aim with a point that is not a number (a damaged reference)
    // must give no curves rather than curves the exports would write as "nan".
    PrintedRun run(CalibratedPrint::printP2P25(driftedPress()));
    for (const Mode mode : {Mode::ToneOnly, Mode::Slices}) {
        setMode(run.in, mode);
        auto damaged = std::make_shared<cCurve>();
        const cCurve& aim = *run.in.referenceCurveK;
        for (int i = 0; i <= aim.controlCurve2DpointNum0(); ++i)
            damaged->appendControlPoint(i == aim.controlCurve2DpointNum0() / 2 ? std::nan("")
                                                                               : aim.controlCurveArray2D(0, i),
                                        aim.controlCurveArray2D(1, i));
        const std::shared_ptr<cCurve> intact = run.in.referenceCurveK;
        run.in.referenceCurveK = damaged;
        const RunCalc::cG7Result r = RunCalc::calculateG7Curves(run.in);
        run.in.referenceCurveK = intact;
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.finalDeviceCurves.empty());
        EXPECT_TRUE(r.error.contains(QStringLiteral("K2K")) && r.error.contains(QStringLiteral("not numbers")))
            << qPrintable(r.error);
    }
}

// The solid prints with full ink: every device curve ends at 255, also when
// the sheet's 95 % gray and black steps measure darker than its solids (a
// press that fills in, or noise), which leaves the chained lookups short.
TEST(G7Curves, everyDeviceCurveEndsAtTheSolid)
{
    const auto print = CalibratedPrint::printP2P25(driftedPress());
    const auto darken = [&](int step, int solid) {
        const auto s = print->colorN(solid);
        print->colorN(step)->dest->loadLab(s->L() - 0.8, s->a(), s->b());
        print->colorN(step)->setupLabRef();
    };
    darken(123, 124); // CMY gray ramp, row 4
    darken(98, 99);   // black ramp, row 3
    ASSERT_TRUE(print->setupP2P());
    PrintedRun run(print);
    for (Mode mode : {Mode::ToneOnly, Mode::Slices, Mode::Regression}) {
        setMode(run.in, mode);
        const RunCalc::cG7Result r = solved(run.in);
        for (int ink = 0; ink < 4; ++ink)
            EXPECT_EQ(r.finalDeviceCurves[static_cast<std::size_t>(ink)]->lookup(255), 255.0)
                << "mode " << static_cast<int>(mode) << " ink " << ink;
    }
}

// A training list given for the regression takes the place of the run's own
// patches: the solve is the one a run whose averaged patches without black
// were the list's own would make. A list the solver cannot train on gives
// way to the run's patches, with the solver's reason.
TEST(G7Curves, theRegressionTrainsOnAGivenList)
{
    PrintedRun run(nominalGRACoLPrint());
    setMode(run.in, Mode::Regression);
    const RunCalc::cG7Result own = solved(run.in);

    // The drifted press's sheet, black patches and all.
    const auto drifted = CalibratedPrint::printP2P25(driftedPress());
    run.in.trainingList = drifted.get();
    const RunCalc::cG7Result given = solved(run.in);
    EXPECT_TRUE(given.trainingListError.isEmpty()) << qPrintable(given.trainingListError);

    run.in.trainingList = nullptr;
    const auto driftedCMY = RunCalc::cmyPatchesOf(*drifted);
    run.in.agListCMY = driftedCMY.get();
    const RunCalc::cG7Result asIfMeasured = solved(run.in);
    run.in.agListCMY = run.cmyPatches.get();

    double largestDifference = 0;
    for (std::size_t ink = 0; ink < 3; ++ink) {
        for (int x = 0; x <= 255; ++x) {
            EXPECT_EQ(given.finalDeviceCurves[ink]->lookup(x),
                      asIfMeasured.finalDeviceCurves[ink]->lookup(x));
            largestDifference = std::max(largestDifference, std::abs(given.finalDeviceCurves[ink]->lookup(x) -
                                                                     own.finalDeviceCurves[ink]->lookup(x)));
        }
    }
    // The drift moves the press's neutrals by several device steps.
    EXPECT_GT(largestDifference, 3.0);

    // Only black patches: nothing to train on.
    auto blackOnly = std::make_shared<QVcolorList>();
    blackOnly->myCDR = run.print->myCDR->clone();
    for (int i = 0; i <= run.print->colorCount0(); ++i)
        if (run.print->colorN(i)->c(0, 4) > 0)
            blackOnly->append(run.print->colorN(i)->clone());
    run.in.trainingList = blackOnly.get();
    const RunCalc::cG7Result refused = solved(run.in);
    EXPECT_TRUE(refused.trainingListError.contains(QStringLiteral("training points")))
        << qPrintable(refused.trainingListError);
    for (std::size_t ink = 0; ink < 3; ++ink)
        for (int x = 0; x <= 255; x += 5)
            EXPECT_EQ(refused.finalDeviceCurves[ink]->lookup(x), own.finalDeviceCurves[ink]->lookup(x));
}

// The solved aims, written as a measurement file, read back to the values
// the solver exported (within the two decimals written; the regression
// extrapolates a little beyond the ink limits at the ends, which the file
// holds at the limits, as the curves do), and they are the
// G7 aims of the GRACoL press: at 50 % the gray the IDEAlliance 2008 control
// strip aims (L* 57.54, printed as 50/40/40 by a press at the aims), with the
// paper's a*, b* halved (the gray aim falls linearly to 0 at 100 %).
TEST(G7Curves, theSolvedAimsWrittenAsAMeasurementFileReadBack)
{
    PrintedRun run(nominalGRACoLPrint());
    setMode(run.in, Mode::Regression);
    const RunCalc::cG7Result r = solved(run.in);
    ASSERT_TRUE(r.solvedAims);
    QVcolorList& aims = *r.solvedAims;
    ASSERT_EQ(aims.colorCount0(), 20);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("untitled"));
    QString error;
    ASSERT_TRUE(RunCalc::saveSolvedAims(aims, path, &error)) << qPrintable(error);
    QVcolorList back;
    ASSERT_TRUE(back.readFile(path, &error)) << qPrintable(error);
    ASSERT_EQ(back.colorCount0(), 20);
    EXPECT_EQ(back.myCDR->sourceSpace, aims.myCDR->sourceSpace);
    const double written = 0.005 + 1e-9;
    for (int k = 0; k <= 20; ++k) {
        SCOPED_TRACE(k);
        const QVcolor& inMemory = *aims.colorN(k);
        const QVcolor& read = *back.colorN(k);
        // Device values within the ink limits, where the curves take them.
        for (int ink = 1; ink <= 3; ++ink)
            EXPECT_NEAR(read.c(0, ink), std::clamp(inMemory.c(0, ink), 0.0, 100.0), written);
        EXPECT_NEAR(read.L(), inMemory.c(1, 1), written);
        EXPECT_NEAR(read.a(), inMemory.c(1, 2), written);
        EXPECT_NEAR(read.b(), inMemory.c(1, 3), written);
        EXPECT_FALSE(read.hasSpectral());
    }
    const std::shared_ptr<QVcolor> paper = run.print->selectByUPChex(0, u"0");
    const QVcolor& half = *back.colorN(10);
    EXPECT_NEAR(half.L(), 57.54, 0.05);
    EXPECT_NEAR(half.a(), paper->a() / 2, 0.01);
    EXPECT_NEAR(half.b(), paper->b() / 2, 0.01);
    EXPECT_NEAR(half.c(0, 1), 50.0, 1.5);
    EXPECT_NEAR(half.c(0, 2), 40.0, 1.5);
    EXPECT_NEAR(half.c(0, 3), 40.0, 1.5);
    EXPECT_NEAR(back.colorN(0)->L(), paper->L(), 0.01); // the 0 % aim is the paper
}
