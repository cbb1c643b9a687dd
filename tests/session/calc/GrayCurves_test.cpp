// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "session/calc/GrayCurves.h"

#include "support/CalibratedPrint.h"

#include "PrintedRun.h"

#include <gtest/gtest.h>

// Returns nothing while there are no measurement sets or none of them is selected. Method 1 builds
// a result with a g7 part and four final device curves. Methods 2 and 3 also return a result, but
// with no g7 part and no device curves.
TEST(GrayCurves, solvesByTheRunsCurveMethodOnlyWithAnIncludedSet)
{
    PrintedRun run(CalibratedPrint::printP2P25({}));
    std::vector<std::shared_ptr<QVcolorList>> sets;
    run.in.measLists = sets;
    // The list of sets is still empty at this point.
    EXPECT_FALSE(RunCalc::calculateGrayCurves(run.in)); // no sets
    sets.push_back(run.print);
    // Its only set is deselected, so no set counts as included.
    run.print->selected = false;
    run.in.measLists = sets;
    EXPECT_FALSE(RunCalc::calculateGrayCurves(run.in)); // none included
    run.print->selected = true;

    run.in.curveCalcMethod = 1;
    const auto g7 = RunCalc::calculateGrayCurves(run.in);
    ASSERT_TRUE(g7);
    ASSERT_TRUE(g7->g7);
    EXPECT_TRUE(g7->g7->ok);
    EXPECT_EQ(g7->finalDeviceCurves.size(), 4u);
    const RunCalc::cGrayCurves& c = g7->grayCurves;
    EXPECT_EQ(c.CgrayCurve->name, QStringLiteral("CgrayCurve"));
    EXPECT_EQ(c.KgrayCurvePts->name, QStringLiteral("KgrayCurve outputPts"));
    // Under method 1 only the C and K curves are filled. The M gray curve and the Y output points
    // come back empty.
    EXPECT_TRUE(c.MgrayCurve->empty() && c.YgrayCurvePts->empty());

    // TVI without references, and an unknown method: new gray curves, no new device curves.
    for (int method : {2, 3}) {
        run.in.curveCalcMethod = method;
        const auto other = RunCalc::calculateGrayCurves(run.in);
        ASSERT_TRUE(other);
        EXPECT_FALSE(other->g7);
        EXPECT_TRUE(other->finalDeviceCurves.empty());
        // Each of these methods makes new gray curve objects instead of reusing the ones from
        // method 1.
        EXPECT_NE(other->grayCurves.CgrayCurve, c.CgrayCurve);
    }
}
