// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// The calculation steps of a run's chain.
//
// SEAM: the bodies below are provisional. The calculation module
// (src/session/calc) takes each step's inputs from the run's properties of
// the same names and gives back what the step writes; wiring it in replaces
// these bodies and nothing else of the chain:
//   setupReferenceCurves   -> referenceCurveCMY, referenceCurveK
//   calculateG7Curves      -> finalDeviceCurves (four, C M Y K), G7aims,
//                             grayAimCurve inputs, sliceSet
//   calculateTVICurves     -> finalDeviceCurves (four, C M Y K)
//   setupOutputCurvePoints -> outputCurvePoints
// Until then a run's correction is the identity, so the chain, the session
// file and the relay between runs work and can be tested on their own.
#include "session/cSessionDocRoot.h"

#include "color/Curve.h"
#include "measurement/AggregateList.h"

#include <cmath>

namespace {

std::shared_ptr<cCurve> identityCurve()
{
    auto curve = std::make_shared<cCurve>();
    for (int i = 0; i <= 255; ++i)
        curve->appendControlPoint(i, i);
    return curve;
}

void setIdentityDeviceCurves(std::vector<std::shared_ptr<cCurve>>& curves)
{
    curves.clear();
    for (int channel = 0; channel < 4; ++channel)
        curves.push_back(identityCurve());
}

} // namespace

void cSessionDocRoot::setupReferenceCurves()
{
    // SEAM (provisional): the G7 aim curves from the built-in gray-aim curves,
    // fitted to the measured ramps.
    if (!agListAvailable)
        return;
    referenceCurveCMY = std::make_shared<cCurve>();
    referenceCurveCMY->name = QStringLiteral("c|Yi");
    referenceCurveCMY->loadGRACoLControlCurve(u"CMY");
    referenceCurveCMY->calcGRACoLrefCurve(agCurveCMY.get());
    referenceCurveK = std::make_shared<cCurve>();
    referenceCurveK->name = QStringLiteral("k|Yi");
    referenceCurveK->loadGRACoLControlCurve(KcurveUsesCMY ? u"CMY" : u"K");
    referenceCurveK->calcGRACoLrefCurve(agCurveK.get());
}

void cSessionDocRoot::calculateG7Curves()
{
    // SEAM (provisional): identity correction curves.
    setIdentityDeviceCurves(finalDeviceCurves);
}

void cSessionDocRoot::calculateTVICurves()
{
    // SEAM (provisional): identity correction curves, and, as the real step,
    // nothing at all without a cyan aim or an aggregate.
    if (!TVIreferenceCurve_Cyan || !agList)
        return;
    setIdentityDeviceCurves(finalDeviceCurves);
}

void cSessionDocRoot::setupOutputCurvePoints(double step)
{
    // SEAM (provisional): even steps of `step` percent; -1 leaves the list
    // empty; the fixed sets (0, -2, -3, -4) and other codes give the two ends.
    outputCurvePoints.clear();
    if (step == -1.0)
        return;
    outputCurvePoints.push_back(0.0);
    if (step > 0.0) {
        const int n = static_cast<int>(std::trunc(100.0 / step - 1.0));
        for (int i = 1; i <= n; ++i)
            outputCurvePoints.push_back((i * step) * 2.55);
    }
    outputCurvePoints.push_back(255.0);
}
