// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/calc/GraySliceSet.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class cCurve;
class QVcolorList;
struct cRunCalcInput;

namespace RunCalc {

// One print aim: L*, a*, b*. A value that cannot be known because the
// measurements lack the patch it needs is kMissingAim (the gray aim's
// missing marker, -128), never 0.
struct cG7Aim
{
    static constexpr double kMissingAim = -128.0;
    double L = 0.0, a = 0.0, b = 0.0;
};

struct cG7Result
{
    bool ok = false;
    QString error; // why no curves were made (logged; the run may show it)

    // The run's G7aims entries 0 to 5: CMY gray at 25, 50 and 75 %, then
    // black at the same steps (with the gray's a*, b*). Set (aimsSet) as soon
    // as the inputs are present, also when a later step fails.
    bool aimsSet = false;
    std::array<cG7Aim, 6> G7aims{};

    // The rebuilt gray slices (gray balance on); nullopt: the run keeps its
    // slice set. Empty when the build failed.
    std::optional<SliceList> sliceSet;

    // C, M, Y, K device curves (input 0..255 -> device value 0..255) when ok;
    // empty otherwise, and the run keeps its previous finalDeviceCurves.
    std::vector<std::shared_ptr<cCurve>> finalDeviceCurves;

    // The slice lookup method the calculation used, for the run to keep so
    // that a reopened session recomputes the same curves.
    QString sliceInterpMethod;

    // Regression mode, once the solve succeeded: the 21 aims (destination
    // L*a*b*) with the device values the solver predicted for them (source,
    // percent, not clamped), the values the curves are made of.
    std::shared_ptr<QVcolorList> solvedAims;
    // Why the solver could not train on the given trainingList; it then
    // trained on agListCMY. Empty otherwise.
    QString trainingListError;
};

// The G7 correction curves of a run (curve method 1).
//
// Cyan, magenta and yellow bring the measured CMY gray ramp (agCurveCMY) to
// the aimed neutral print density (referenceCurveCMY) and, with gray balance
// on, to the gray-balance aim (grayAimCurve); black brings the black ramp
// (agCurveK) to referenceCurveK. Magenta and yellow take their input on the
// magenta/yellow scale of the gray design (MY2C / C2MY), so that a press that
// prints exactly at the aims gets straight curves.
//
// The gray balance comes from one of three paths:
// - doGrayBalance off: tone only, the gray design's M = Y at every step;
// - slice mode (sliceInterpPlus off): the neutral point of each inner gray
//   slice of createSliceSet by the lookup method (sliceInterpMethod), aimed
//   at the gray aim at the slice's cyan (0, 0 with grayBalanceScaled off),
//   clamped to 0 ... 254.999 and feathered off towards the tone-only values
//   between featherOffStart100 and featherOffStop100 percent cyan;
// - regression mode (sliceInterpPlus on): the device values of 21 aim colours
//   (0, 5, ... 100 %) predicted by RegressionSolver ("dest2src") from the
//   training patches (those of trainingList printed without black when the
//   developer gave one and the solver can use them, else agListCMY),
//   clamped to 0 ... 255.
//
// It also sets up the run's gray aim (grayAimCurve: measured paper and
// C+M+Y solid, the custom gray and black options) and the print aims.
//
// Fails, keeping the run's curves, when an input is missing, the slice set
// cannot be built, a slice lookup or the regression fails, the gray balance
// needs an aim whose patch is missing, or a curve would hold a value that
// is not a number. Shows no message of its own except the slice set's.
// Every device curve ends at (255, 255), where the run's final curves end.
cG7Result calculateG7Curves(const cRunCalcInput& in);

// Sets the value of a device curve at input 255 (its last control point when
// that lies at 255) to 255.
void endAtSolid(cCurve& deviceCurve);

} // namespace RunCalc
