// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/G7Tolerance.h"

#include "color/Curve.h"
#include "color/QVcolor.h"
#include "foundation/Numerics.h"
#include "measurement/QVcolorList.h"
#include "session/cGrayAimCurve.h"

#include <algorithm>
#include <cmath>

namespace {

void ramp(cCurve& sample, cCurve& ideal, int channel, const cGrayAimCurve* grayAim, cAverager& dL,
          cAverager* dF)
{
    // A ramp with no points, or without a first patch, adds nothing to either averager.
    if (sample.controlCurve2DpointNum0() < 0 || !sample.controlCurveColorN0(0))
        return;
    // The Y of the first patch stands for the paper, and every L*aim scales it.
    const double Y0 = sample.controlCurveColorN0(0)->Y();
    for (int i = 0; i <= sample.controlCurve2DpointNum0(); ++i) {
        const std::shared_ptr<QVcolor> p = sample.controlCurveColorN0(i);
        if (!p)
            continue;
        const double v = p->c(0, channel) * 2.55;
        // At 75 %, v = 191.25, so w = 1 - 0.75 × 63.75 / 127.5 = 0.625.
        const double w = 1.0 - std::max(0.0, 0.75 * (v - 127.5) / 127.5);
        const double Laim = Numerics::YasLstar(Y0 * ideal.lookup(v));
        const double wdL = w * (p->L() - Laim);
        const double r = std::round(v);
        // A point counts only when v rounds to a value above 0 and below 255; a* and b* are only
        // compared on the CMY ramp.
        const bool counts = r != 0.0 && r < 255.0;
        if (counts)
            dL.add(std::abs(wdL));
        if (dF && r != 255.0 && counts) {
            const double da = grayAim->aValueForC255(v) - p->a();
            const double db = grayAim->bValueForC255(v) - p->b();
            dF->add(w * std::sqrt(da * da + db * db));
        }
    }
}

} // namespace

bool G7ToleranceFigures::withinTolerance() const
{
    // Any one averager whose average is above 1.5, or whose largest value is above 3.0, fails the
    // whole check.
    for (const cAverager* a : {&cmyL, &kL, &cmyF})
        if (a->getAverage() > 1.5 || a->maxVal > 3.0)
            return false;
    return true;
}

G7ToleranceFigures g7Tolerance(QVcolorList& sample, cCurve& referenceCurveCMY, cCurve& referenceCurveK,
                               const cGrayAimCurve& grayAim)
{
    G7ToleranceFigures out;
    // Gray-balance curve 6 is read through channel 1 (C) against the CMY curve, and curve 7
    // through channel 4 (K) with no ∆F*.
    ramp(*sample.grayBalcurves(6), referenceCurveCMY, 1, &grayAim, out.cmyL, &out.cmyF);
    ramp(*sample.grayBalcurves(7), referenceCurveK, 4, nullptr, out.kL, nullptr);
    return out;
}
