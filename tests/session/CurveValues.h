// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "color/Curve.h"
#include "session/cSessionDocCurve.h"

#include <gtest/gtest.h>

#include <vector>

// Every control point of the run's gray and final output curves.
inline std::vector<double> curveValues(const cSessionDocCurve& run)
{
    // Collects x then y of every control point of the eight curves in a fixed order, so two runs
    // compare with one vector equality. A missing curve fails the check but is skipped, so the
    // rest still compare.
    std::vector<double> values;
    for (const auto& curve : {run.CgrayCurve, run.MgrayCurve, run.YgrayCurve, run.KgrayCurve,
                              run.CgrayCurvePts, run.MgrayCurvePts, run.YgrayCurvePts, run.KgrayCurvePts}) {
        EXPECT_TRUE(curve);
        if (!curve)
            continue;
        // The point count is the last index, hence the inclusive bound.
        for (int i = 0; i <= curve->controlCurve2DpointNum0(); ++i) {
            values.push_back(curve->controlCurveArray2D(0, i));
            values.push_back(curve->controlCurveArray2D(1, i));
        }
    }
    return values;
}
