// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/SimulatedPress.h"

#include <array>
#include <memory>
#include <optional>

class cCurve;
class QVcolorList;

// P2P25 targets printed on the simulated press the way a calibrated press
// prints them, for the closed-loop tests of the G7 calculation.
//
// A print records the target's nominal device values with the L*a*b* the
// press prints, laid out as a P2P target (setupP2P done). On the way to the
// press every device value goes through two stages of per-ink curves (0..255):
// first the run's correction curves, as a RIP applies the run's final curves
// (sampled at 0 ... 254, and 255 -> 255), then the press's own plate curves,
// which change the press's tone response (looked up exactly).
namespace CalibratedPrint {

using InkCurves = std::array<std::shared_ptr<cCurve>, 4>; // C, M, Y, K

struct Press
{
    PressCondition condition;
    std::optional<InkCurves> plateCurves;
    // The press model that prints; the cellular GRACoL 2006 model when null.
    const PressModel* model = nullptr;

    const PressModel& printer() const;
};

std::shared_ptr<QVcolorList> printP2P25(const Press& press, const InkCurves* correction = nullptr);

// The final curve the run makes of a device curve: (i, D(i)) for i = 0 ... 254, then (255, 255).
std::shared_ptr<cCurve> finalCurveOf(cCurve& deviceCurve);

// The GRACoL 2006 press with plate curves that put its CMY gray ramp and its
// black ramp exactly on the G7 aims of the program's reference curves
// ("GRAColCMYcurve.txt", "GRAColKcurve.txt": Y relative to the paper) and its
// gray ramp on the gray-balance aim (the paper's a*, b* at 0 % falling
// linearly to 0, 0 at 100 %). Each ramp step's C, M and Y are solved on the
// press by Newton's method (black by bisection); 0 % and 100 % stay as they
// are. Built once.
const Press& g7NominalPress();
// C, M, Y (percent) that print `aim` (L*a*b*, no black) on the model,
// by Newton's method from `start`.
std::array<double, 3> solveGray(const PressModel& model, const SimulatedPress::Triple& aim,
                                std::array<double, 3> start);

// The same for another press model (built once per model).
const Press& g7NominalPress(const PressModel& model);

} // namespace CalibratedPrint
