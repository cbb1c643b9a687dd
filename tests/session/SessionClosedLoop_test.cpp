// SPDX-License-Identifier: GPL-3.0-or-later
// The whole road of a calibration through the session: a measurement file of
// a drifted press is opened into a new session, the run computes its G7
// curves, and the press printing through the run's final curves lands on the
// G7 aims. The calculation itself is tested in calc/; this proves the run
// feeds it and uses what it gives back.
#include "color/Curve.h"
#include "measurement/QVcolorList.h"
#include "session/cGrayAimCurve.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/CalibratedPrint.h"
#include "support/G7Tolerance.h"
#include "support/SmoothPress.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string figures(const G7ToleranceFigures& f)
{
    return "L " + std::to_string(f.cmyL.getAverage()) + "/" + std::to_string(f.cmyL.maxVal) + " K " +
           std::to_string(f.kL.getAverage()) + "/" + std::to_string(f.kL.maxVal) + " F " +
           std::to_string(f.cmyF.getAverage()) + "/" + std::to_string(f.cmyF.maxVal);
}

// Saves a print as a measurement file in `dir` and adds it to the run.
void addPrint(cSessionDocRoot& run, QVcolorList& print, const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QString error;
    ASSERT_TRUE(print.saveToDisk(path, true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), false, &error))
        << error.toStdString();
    ASSERT_TRUE(run.addMeasurementFile(path));
}

CalibratedPrint::InkCurves finalCurves(const cSessionDocRoot& run)
{
    return {run.CgrayCurve, run.MgrayCurve, run.YgrayCurve, run.KgrayCurve};
}

CalibratedPrint::Press driftedPress()
{
    CalibratedPrint::Press press;
    press.condition.tvi = {8, 8, 8, 8};
    press.condition.castA = 2;
    press.condition.castB = 3;
    return press;
}

} // namespace

TEST(SessionClosedLoop, aDriftedPressPrintsOnTheG7AimsThroughTheRunsFinalCurves)
{
    const CalibratedPrint::Press press = driftedPress();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drifted press.txt"));
    QString error;
    ASSERT_TRUE(CalibratedPrint::printP2P25(press)->saveToDisk(path, true, QStringLiteral("CMYK"), true,
                                                                QStringLiteral("Lab "), false, &error))
        << error.toStdString();

    const auto session = cSuperSessionDoc::create();
    const auto run = session->newSession();
    session->addMeasurementFile(path);
    ASSERT_EQ(run->measLists.size(), 1u);
    run->calcAggregateCurve();
    ASSERT_EQ(run->finalDeviceCurves.size(), 4u) << run->lastCalculationError.toStdString();
    ASSERT_TRUE(run->CgrayCurve && run->KgrayCurve);

    // Before: the drift is outside the G7 tolerances.
    const auto before = g7Tolerance(*CalibratedPrint::printP2P25(press), *run->referenceCurveCMY,
                                    *run->referenceCurveK, *run->grayAimCurve);
    EXPECT_FALSE(before.withinTolerance());

    // After: the press prints through the run's gray curves, as a RIP would.
    const CalibratedPrint::InkCurves curves{run->CgrayCurve, run->MgrayCurve, run->YgrayCurve, run->KgrayCurve};
    const auto after = g7Tolerance(*CalibratedPrint::printP2P25(press, &curves), *run->referenceCurveCMY,
                                   *run->referenceCurveK, *run->grayAimCurve);
    EXPECT_LT(after.cmyL.getAverage(), 1.5);
    EXPECT_LT(after.cmyL.maxVal, 3.0);
    EXPECT_LT(after.kL.getAverage(), 1.5);
    EXPECT_LT(after.kL.maxVal, 3.0);
    EXPECT_LT(after.cmyF.getAverage(), 1.5);
    EXPECT_LT(after.cmyF.maxVal, 3.0);
    EXPECT_TRUE(after.withinTolerance());

    // The G7 print aims are filled: L* of the gray at 50 % lies between
    // the paper and the solid.
    EXPECT_GT(run->G7aims[1].c1, 20.0);
    EXPECT_LT(run->G7aims[1].c1, 90.0);
}

// The usual second pass: a first run solved from a noisy sheet, a second
// sheet printed through the first run's curves and measured again, added as
// a run based on the first. The second run's correction is solved for the
// press as it prints through the first run's curves, so its final curves
// must apply that correction first and the first run's curves after it. The
// second pass then lands where a single pass lands on a noise-free sheet;
// composed the other way round it lands worse than the first pass did.
TEST(SessionClosedLoop, aSecondPassBasedOnTheFirstReachesTheNoiseFreeResult)
{
    struct Model
    {
        const char* name;
        const PressModel* model;
    };
    for (const Model& m : {Model{"cellular", &SimulatedPress::gracol2006()}, Model{"smooth", &SmoothPress::gracol2006()}}) {
        for (bool regression : {false, true}) {
            SCOPED_TRACE(testing::Message() << m.name << (regression ? " regression" : " slices"));
            CalibratedPrint::Press press;
            press.model = m.model;
            press.condition.tvi = {8, 8, 8, 8};
            press.condition.castA = 2;
            press.condition.castB = -3;
            CalibratedPrint::Press noisy = press;
            noisy.condition.noiseSigma = 0.3;
            noisy.condition.seed = 11;

            QTemporaryDir dir;
            const auto session = cSuperSessionDoc::create();
            const auto solve = [&](cSessionDocCurve& run) {
                // Output points at every percent: the comparison is about how
                // the two runs' curves are composed, not about how coarsely a
                // point set samples them.
                run.selectOutputCurveSet(1);
                cRunOptions options = run.options();
                options.sliceInterpPlus = regression;
                run.setOptions(options);
                run.calcAggregateCurve();
                ASSERT_EQ(run.finalDeviceCurves.size(), 4u) << run.lastCalculationError.toStdString();
            };
            const auto through = [&](const cSessionDocRoot& run, const cSessionDocRoot& aims) {
                const CalibratedPrint::InkCurves curves = finalCurves(run);
                return g7Tolerance(*CalibratedPrint::printP2P25(press, &curves), *aims.referenceCurveCMY,
                                   *aims.referenceCurveK, *aims.grayAimCurve);
            };

            // One pass on a noise-free sheet: what the calculation can reach.
            const auto single = session->newSession();
            addPrint(*single, *CalibratedPrint::printP2P25(press), dir, QStringLiteral("clean.txt"));
            solve(*single);
            const G7ToleranceFigures reachable = through(*single, *single);

            const auto first = session->newSession();
            addPrint(*first, *CalibratedPrint::printP2P25(noisy), dir, QStringLiteral("first.txt"));
            solve(*first);
            const G7ToleranceFigures afterFirst = through(*first, *first);

            const auto second = session->newSession();
            second->setSourceCurves(first);
            ASSERT_EQ(second->mySourceCurveDoc, first);
            const CalibratedPrint::InkCurves firstCurves = finalCurves(*first);
            addPrint(*second, *CalibratedPrint::printP2P25(press, &firstCurves), dir, QStringLiteral("second.txt"));
            solve(*second);
            // The aims of the run on the clean sheet: the same press, paper and solids.
            const G7ToleranceFigures afterSecond = through(*second, *single);

            SCOPED_TRACE("single pass " + figures(reachable) + "; first pass " + figures(afterFirst) +
                         "; second pass " + figures(afterSecond));
            EXPECT_TRUE(afterSecond.withinTolerance());
            for (auto part : {&G7ToleranceFigures::cmyL, &G7ToleranceFigures::kL, &G7ToleranceFigures::cmyF}) {
                EXPECT_LE((afterSecond.*part).getAverage(), (reachable.*part).getAverage() + 0.05);
                EXPECT_LE((afterSecond.*part).maxVal, (reachable.*part).maxVal + 0.15);
            }
            // Every curve of a run ends where its final output curves end.
            for (const auto& run : {single, first, second})
                for (std::size_t ink = 0; ink < 4; ++ink)
                    EXPECT_EQ(run->finalDeviceCurves[ink]->lookup(255), finalCurves(*run)[ink]->lookup(255));
        }
    }
}
