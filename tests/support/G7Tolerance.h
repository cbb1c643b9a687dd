// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/Averager.h"

class cCurve;
class cGrayAimCurve;
class QVcolorList;

// The G7 tolerance figures of a printed P2P target against a run's aims, as
// the G7 comparison test defines them:
//
// - weight w = 1 - max(0, 0.75 (v - 127.5) / 127.5) at device value v (0..255):
//   1 up to 50 %, falling linearly to 0.25 at 100 %;
// - w∆L* = w (L* of the patch - L*aim), L*aim = L* of (Y0 * ideal(v)), with Y0
//   the Y of the ramp's first patch (the paper) and ideal the run's reference
//   curve (referenceCurveCMY for the CMY gray ramp, referenceCurveK for the
//   black ramp);
// - w∆F* = w sqrt((a*aim - a*)^2 + (b*aim - b*)^2) on the CMY gray ramp, the
//   aim from the run's gray aim at v;
// - a point counts for averages and maxima unless v rounds to 0 or to 255 or
//   more; the averages take the absolute w∆L*.
struct G7ToleranceFigures
{
    cAverager cmyL; // |w∆L*| of the CMY gray ramp
    cAverager kL;   // |w∆L*| of the black ramp
    cAverager cmyF; // w∆F* of the CMY gray ramp

    // Within the G7 tolerances: averages at most 1.5, maxima at most 3.0.
    bool withinTolerance() const;
};

// The sample's ramps are its gray-balance curves 6 (CMY) and 7 (black), so
// the list must be laid out as a P2P target (setupP2P).
G7ToleranceFigures g7Tolerance(QVcolorList& sample, cCurve& referenceCurveCMY, cCurve& referenceCurveK,
                               const cGrayAimCurve& grayAim);
