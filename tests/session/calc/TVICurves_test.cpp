// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/TVICurves.h"

#include "color/Curve.h"
#include "measurement/QVcolorList.h"
#include "session/calc/RunCalcInput.h"
#include "support/CalibratedPrint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::shared_ptr<cCurve> curveOf(std::initializer_list<std::pair<double, double>> points)
{
    auto curve = std::make_shared<cCurve>();
    for (const auto& [x, y] : points)
        curve->appendControlPoint(x, y);
    return curve;
}

// A TVI aim of 256 points: tone value x -> increase tvi(x).
template <class F> std::shared_ptr<cCurve> aimOf(F tvi)
{
    auto curve = std::make_shared<cCurve>();
    for (int x = 0; x < 256; ++x)
        curve->appendControlPoint(x, tvi(x));
    return curve;
}

} // namespace

TEST(TVICurves, deviceCurveInvertsTheMeasuredTone)
{
    // Linear aim; the press prints 1.4 v up to 20 % TVI at 50 %, straight back to 0 at 100 %.
    const auto linearAim = aimOf([](int) { return 0.0; });
    const auto measured = curveOf({{0, 0}, {127.5, 51}, {255, 0}});
    const auto D = RunCalc::tviDeviceCurve(*linearAim, *measured);
    EXPECT_NEAR(D->lookup(140), 100.0, 1e-9); // 1.4 * 100 = 140
    EXPECT_NEAR(D->lookup(70), 50.0, 1e-9);
    EXPECT_NEAR(D->lookup(0), 0.0, 1e-12);
    EXPECT_NEAR(D->lookup(255), 255.0, 1e-12);
    EXPECT_EQ(D->controlCurve2DpointNum0(), 255);

    // An aim beyond what the solid prints holds at the device value of the measured maximum.
    const auto greedy = aimOf([](int x) { return x < 200 ? 0.0 : 30.0; });
    EXPECT_NEAR(RunCalc::tviDeviceCurve(*greedy, *measured)->lookup(240), 255.0, 1e-12);

    // The aim and the measurement are left as they were.
    EXPECT_EQ(measured->controlCurve2DpointNum0(), 2);
    EXPECT_EQ(measured->controlCurveArray2D(1, 1), 51.0);
    EXPECT_EQ(linearAim->controlCurveArray2D(1, 140), 0.0);
}

TEST(TVICurves, closedLoopBringsAHighTVIPressBackToTheNominalPress)
{
    // Aim: the TVI the nominal press prints. Press: 8 points more on every ink.
    const auto nominal = CalibratedPrint::printP2P25({});
    CalibratedPrint::Press heavy;
    heavy.condition.tvi = {8, 8, 8, 8};
    const auto heavyPrint = CalibratedPrint::printP2P25(heavy);

    cRunCalcInput in;
    in.agList = heavyPrint.get();
    in.TVIreferenceCurve_Cyan = nominal->grayBalcurves(10);
    in.TVIreferenceCurve_Magenta = nominal->grayBalcurves(11);
    in.TVIreferenceCurve_Yellow = nominal->grayBalcurves(12);
    in.TVIreferenceCurve_Black = nominal->grayBalcurves(13);
    const auto curves = RunCalc::calculateTVICurves(in);
    ASSERT_EQ(curves.size(), 4u);

    CalibratedPrint::InkCurves applied{curves[0], curves[1], curves[2], curves[3]};
    const auto corrected = CalibratedPrint::printP2P25(heavy, &applied);
    for (int ink = 0; ink < 4; ++ink) {
        SCOPED_TRACE(ink);
        cCurve& aim = *nominal->grayBalcurves(10 + ink);
        cCurve& before = *heavyPrint->grayBalcurves(10 + ink);
        cCurve& after = *corrected->grayBalcurves(10 + ink);
        double worstBefore = 0, worstAfter = 0;
        for (int i = 0; i <= aim.controlCurve2DpointNum0(); ++i) {
            const double target = aim.controlCurveArray2D(1, i);
            worstBefore = std::max(worstBefore, std::abs(before.controlCurveArray2D(1, i) - target));
            worstAfter = std::max(worstAfter, std::abs(after.controlCurveArray2D(1, i) - target));
        }
        EXPECT_GT(worstBefore / 2.55, 7.0); // about 8 % TVI too much at 50 %
        EXPECT_LT(worstAfter / 2.55, 1.0);  // within a percent at every step
    }
}

TEST(TVICurves, missingInputsLeaveTheCurvesAlone)
{
    const auto print = CalibratedPrint::printP2P25({});
    cRunCalcInput in;
    in.TVIreferenceCurve_Cyan = aimOf([](int) { return 0.0; });
    in.TVIreferenceCurve_Magenta = in.TVIreferenceCurve_Cyan;
    in.TVIreferenceCurve_Yellow = in.TVIreferenceCurve_Cyan;
    in.TVIreferenceCurve_Black = in.TVIreferenceCurve_Cyan;
    EXPECT_TRUE(RunCalc::calculateTVICurves(in).empty()); // before the first averaging

    in.agList = print.get();
    EXPECT_EQ(RunCalc::calculateTVICurves(in).size(), 4u);
    // One reference missing: never fewer than four curves, so none.
    in.TVIreferenceCurve_Yellow.reset();
    EXPECT_TRUE(RunCalc::calculateTVICurves(in).empty());
    in.TVIreferenceCurve_Yellow = in.TVIreferenceCurve_Cyan;
    in.TVIreferenceCurve_Cyan.reset();
    EXPECT_TRUE(RunCalc::calculateTVICurves(in).empty());
}
