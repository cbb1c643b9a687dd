// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>

class cCurve;
struct cRunCalcInput;

namespace RunCalc {

// A run's two G7 aim curves: device value -> aimed paper-relative Y.
struct cReferenceCurves
{
    std::shared_ptr<cCurve> referenceCurveCMY; // named "c|Yi"
    std::shared_ptr<cCurve> referenceCurveK;   // named "k|Yi"
};

// The program's CMY and K gray-aim curves adapted to the run's measured ramps
// (agCurveCMY, agCurveK): the aim keeps its shape and ends at the measured
// solid. The black aim takes the CMY aim's shape when KcurveUsesCMY is on.
// Nothing (the run keeps its reference curves) while agListAvailable is off
// or a measured ramp is missing. Called by the aggregate step, right after it
// has set agCurveCMY and agCurveK; the run stores both curves.
std::optional<cReferenceCurves> setupReferenceCurves(const cRunCalcInput& in);

} // namespace RunCalc
