// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/ReferenceCurves.h"

#include "color/Curve.h"
#include "measurement/QVcolorList.h"
#include "session/calc/RunCalcInput.h"
#include "support/CalibratedPrint.h"

#include <gtest/gtest.h>

// Paper-relative Y of the GRACoL 2006 reference gray ramps (IDEAlliance
// TR 006, data/gracol2006_reference_gray_ramps.txt).
TEST(ReferenceCurves, aimsOfTheGRACoLPressAreItsPublishedRamps)
{
    const auto print = CalibratedPrint::printP2P25({});
    cRunCalcInput in;
    in.agList = print.get();
    in.agCurveCMY = print->grayBalcurves(6);
    in.agCurveK = print->grayBalcurves(7);
    // Even with both gray ramps set, no reference curves come back until agListAvailable is true.
    EXPECT_FALSE(RunCalc::setupReferenceCurves(in)); // not averaged yet
    in.agListAvailable = true;
    const auto ref = RunCalc::setupReferenceCurves(in);
    ASSERT_TRUE(ref);
    // Each curve carries a fixed name.
    EXPECT_EQ(ref->referenceCurveCMY->name, QStringLiteral("c|Yi"));
    EXPECT_EQ(ref->referenceCurveK->name, QStringLiteral("k|Yi"));

    struct Point
    {
        double tone, Yrel;
    };
    // lookup takes the device value, tone × 2.55, and returns paper-relative Y. The 5e-5 tolerance
    // matches the five decimals of the table.
    for (const Point& p :
         {Point{0, 1.0}, Point{25, 0.56050}, Point{50, 0.29081}, Point{75, 0.12429}, Point{100, 0.04337}})
        EXPECT_NEAR(ref->referenceCurveCMY->lookup(p.tone * 2.55), p.Yrel, 5e-5) << p.tone;
    for (const Point& p :
         {Point{0, 1.0}, Point{25, 0.59634}, Point{50, 0.31807}, Point{75, 0.12670}, Point{100, 0.02167}})
        EXPECT_NEAR(ref->referenceCurveK->lookup(p.tone * 2.55), p.Yrel, 5e-5) << p.tone;

    // The black aim in the CMY aim's shape still ends at the measured black solid.
    in.KcurveUsesCMY = true;
    // With KcurveUsesCMY set, the K aim keeps both of its end values. Its midtone follows the CMY
    // shape instead, so at 127.5 it differs from the separate K curve by more than 0.005.
    const auto cmyShaped = RunCalc::setupReferenceCurves(in);
    EXPECT_NEAR(cmyShaped->referenceCurveK->lookup(255), 0.02167, 5e-5);
    EXPECT_NEAR(cmyShaped->referenceCurveK->lookup(0), 1.0, 1e-9);
    EXPECT_GT(std::abs(cmyShaped->referenceCurveK->lookup(127.5) - ref->referenceCurveK->lookup(127.5)),
              0.005);
}
