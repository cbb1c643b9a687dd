// SPDX-License-Identifier: GPL-3.0-or-later
#include "pressmatch/PressMatch.h"

#include "color/ColorGlobals.h"
#include "pressmatch/MarovelCurve.h"

std::shared_ptr<cMarovelCurve> PressMatch::makeCurve(double magnitude, std::int32_t series)
{
    // The constructor reports a bad magnitude or a failed fit by dropping its polynomial rather
    // than throwing. That is what is tested here.
    auto curve = std::make_shared<cMarovelCurve>(magnitude, series);
    if (!curve->myPolynomial)
        return nullptr;
    return curve;
}

void PressMatch::registerCurveFactory()
{
    // The lambda widens the curve to cCurve. A nullptr from makeCurve is handed on to the
    // factory's caller unchanged.
    ColorGlobals::setMarovelCurveFactory(
        [](double magnitude, int series) -> std::shared_ptr<cCurve> { return makeCurve(magnitude, series); });
}
