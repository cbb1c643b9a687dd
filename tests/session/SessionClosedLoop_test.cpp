// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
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

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
