// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <vector>

class cCurve;
struct cRunCalcInput;

namespace RunCalc {

// The device curve of one ink for a TVI aim: D(x) = P^-1(x + aimed TVI at x),
// the device value whose printed tone equals the aimed printed tone of x.
// Both arguments are TVI curves (tone value -> increase, 0..255); P is the
// measured one in absolute form. D has one control point per working point
// of the aim. Neither argument is changed. Beyond the measured range the
// inverse holds at the device value of the smallest or largest printed tone.
std::shared_ptr<cCurve> tviDeviceCurve(const cCurve& aimTVI, const cCurve& measuredTVI);

// The TVI solve of a run (curve method 2): the four device curves C, M, Y, K
// that bring the measured single-ink ramps of agList (its TVI curves 10 to 13)
// to the session's TVI references. Empty (the run keeps its previous
// finalDeviceCurves) when agList or one of the four references is missing,
// or when a measured ramp has no points; the reason is logged. The
// references are shared with the session and stay unchanged.
std::vector<std::shared_ptr<cCurve>> calculateTVICurves(const cRunCalcInput& in);

} // namespace RunCalc
