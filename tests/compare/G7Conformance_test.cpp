// SPDX-License-Identifier: GPL-3.0-or-later
// The G7 test as the measure of G7 conformance, on prints of the simulated
// press: a drifted press fails, the same press printing through the curves
// its own run computed passes, and the figures agree with a computation
// written out here from the definitions (and with the closed-loop tests'
// helper).
#include "CompareFixtures.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "compare/CompTestG7.h"
#include "compare/CompToolDatum.h"
#include "measurement/AggregateList.h"
#include "measurement/QVcolorList.h"
#include "session/cGrayAimCurve.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/CalibratedPrint.h"
#include "support/G7Tolerance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace CompareFixtures;

namespace {

struct Figures
{
    cAverager cmyL, kL, cmyF;
};

// G7 figures of a P2P print against a run's aims, from the target layout:
// row 4 is the CMY gray ramp, row 3 the black ramp, both starting at paper.
// Y comes back from L* by the CIE inverse, the gray aim runs from the run's
// measured paper a*, b* at 0 % to neutral at 100 %.
Figures independentFigures(const QVcolorList& print, cSessionDocRoot& run)
{
    Figures out;
    const std::shared_ptr<QVcolor> paper = run.agList->selectByUPChex(0, u"0");
    const auto ramp = [&](int row, int channel, cCurve& ideal, cAverager& dL, cAverager* dF) {
        const std::shared_ptr<QVcolor> first = print.colorN(print.indexFromTarget(row, 0));
        const double Y0 = YofLightness(first->L());
        for (int i = 0; i < 25; ++i) {
            const std::shared_ptr<QVcolor> p = print.colorN(print.indexFromTarget(row, i));
            const double v = p->c(0, channel) * 2.55;
            const double w = v <= 127.5 ? 1.0 : 1.0 - 0.75 * (v - 127.5) / 127.5;
            if (std::lround(v) == 0 || std::lround(v) >= 255)
                continue;
            dL.add(std::abs(w * (p->L() - lightness(Y0 * ideal.lookup(v)))));
            if (dF) {
                const double aimA = paper->a() * (1.0 - v / 255.0);
                const double aimB = paper->b() * (1.0 - v / 255.0);
                dF->add(w * std::hypot(aimA - p->a(), aimB - p->b()));
            }
        }
    };
    ramp(4, 1, *run.referenceCurveCMY, out.cmyL, &out.cmyF);
    ramp(3, 4, *run.referenceCurveK, out.kL, nullptr);
    return out;
}

void expectSame(const cAverager& a, const cAverager& b, const char* what)
{
    EXPECT_EQ(a.binCount, b.binCount) << what;
    EXPECT_NEAR(a.getAverage(), b.getAverage(), 1e-6) << what;
    EXPECT_NEAR(a.maxVal, b.maxVal, 1e-6) << what;
}

} // namespace

TEST(G7Conformance, aDriftedPressFailsAndPassesThroughItsOwnCurves)
{
    CalibratedPrint::Press press;
    press.condition.tvi = {8, 8, 8, 8};
    press.condition.castA = 2;
    press.condition.castB = 3;

    // The run of the drifted press computes its G7 curves.
    const auto session = cSuperSessionDoc::create();
    const auto run = session->newSession();
    ASSERT_NE(run->addMeasurementSet(CalibratedPrint::printP2P25(press)), nullptr);
    run->calcAggregateCurve();
    ASSERT_EQ(run->finalDeviceCurves.size(), 4u) << run->lastCalculationError.toStdString();

    FakeHost host;
    cCompTest_G7 test(&host);
    test.setReference(std::make_shared<cCompToolDatum>(cCompToolDatum::Item(run)));
    const auto judge = [&](const std::shared_ptr<QVcolorList>& print) {
        test.setSample(std::make_shared<cCompToolDatum>(cCompToolDatum::Item(print)));
        cCompResults list;
        test.reportResults(list);
        EXPECT_TRUE(test.calculated());
        const Figures own = independentFigures(*print, *run);
        expectSame(test.CMYavgL, own.cmyL, "CMY w∆L*");
        expectSame(test.KavgL, own.kL, "K w∆L*");
        expectSame(test.CMYavgF, own.cmyF, "CMY w∆F*");
        // The helper of the closed-loop tests measures the same.
        const G7ToleranceFigures helper =
            g7Tolerance(*print, *run->referenceCurveCMY, *run->referenceCurveK, *run->grayAimCurve);
        expectSame(test.CMYavgL, helper.cmyL, "helper CMY w∆L*");
        expectSame(test.KavgL, helper.kL, "helper K w∆L*");
        expectSame(test.CMYavgF, helper.cmyF, "helper CMY w∆F*");
        EXPECT_EQ(helper.withinTolerance(), test.withinTolerance());
        return list;
    };

    // Uncorrected: the extra 8 % TVI darkens the ramps well past 3 w∆L*, and
    // the cast shows in the gray balance.
    const cCompResults before = judge(CalibratedPrint::printP2P25(press));
    EXPECT_FALSE(test.withinTolerance());
    EXPECT_GT(test.CMYavgL.maxVal, 3.0);
    EXPECT_GT(test.CMYavgF.getAverage(), 1.5);
    EXPECT_EQ(before.rows[1].cellColors[2], (RGBColor{229, 197, 197}));

    // Printed through the run's curves, as a RIP would.
    const CalibratedPrint::InkCurves curves{run->CgrayCurve, run->MgrayCurve, run->YgrayCurve,
                                            run->KgrayCurve};
    const cCompResults after = judge(CalibratedPrint::printP2P25(press, &curves));
    EXPECT_TRUE(test.withinTolerance());
    for (int row : {1, 2, 5}) {
        EXPECT_EQ(after.rows[static_cast<std::size_t>(row)].cellColors[1], (RGBColor{197, 229, 197})) << row;
        EXPECT_EQ(after.rows[static_cast<std::size_t>(row)].cellColors[2], (RGBColor{197, 229, 197})) << row;
    }
}
