// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include "session/calc/G7Curves.h"

#include <memory>
#include <optional>
#include <vector>

class cCurve;
struct cRunCalcInput;

namespace RunCalc {

// The run's eight gray curves, new and empty, named "CgrayCurve" ...
// "KgrayCurve" and "CgrayCurve outputPts" ... "KgrayCurve outputPts". The
// final-curve step fills them from finalDeviceCurves.
struct cGrayCurves
{
    std::shared_ptr<cCurve> CgrayCurve, MgrayCurve, YgrayCurve, KgrayCurve;
    std::shared_ptr<cCurve> CgrayCurvePts, MgrayCurvePts, YgrayCurvePts, KgrayCurvePts;
};

struct cGrayCurvesResult
{
    cGrayCurves grayCurves;
    // Curve method 1: the G7 result (aims, slices, curves or the reason for none).
    std::optional<cG7Result> g7;
    // The four new device curves C, M, Y, K; empty: the solve left them
    // unchanged (TVI without references, a failed G7 solve, another method).
    std::vector<std::shared_ptr<cCurve>> finalDeviceCurves;
};

// The gray-curve step of the recalculation chain. Nothing (the run changes
// nothing and calls no final-curve step) when the run has no measurement set
// or none is selected. Otherwise new gray curves and the solve of the run's
// curve method: 1 G7 (calculateG7Curves), 2 TVI (calculateTVICurves), any
// other none. The run then stores grayCurves, replaces finalDeviceCurves
// when new ones came, stores what g7 holds (G7aims when aimsSet, sliceSet
// when set) and calls its calculateFinalCurves in every case.
std::optional<cGrayCurvesResult> calculateGrayCurves(const cRunCalcInput& in);

} // namespace RunCalc
