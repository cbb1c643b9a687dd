// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/ReferenceCurves.h"

#include "color/Curve.h"
#include "session/calc/RunCalcInput.h"

namespace {

// Each call builds a new curve, so the run's current reference curves are never changed. The aim's
// shape is loaded first and then fitted to the measured ramp passed in.
std::shared_ptr<cCurve> adaptedAim(const QString& name, QStringView kind, cCurve& measured)
{
    auto curve = std::make_shared<cCurve>();
    curve->name = name;
    curve->loadGRACoLControlCurve(kind);
    curve->calcGRACoLrefCurve(&measured);
    return curve;
}

} // namespace

std::optional<RunCalc::cReferenceCurves> RunCalc::setupReferenceCurves(const cRunCalcInput& in)
{
    // Any one of the three missing gives nothing at all, never just one of the two curves.
    if (!in.agListAvailable || !in.agCurveCMY || !in.agCurveK)
        return std::nullopt;
    cReferenceCurves out;
    out.referenceCurveCMY = adaptedAim(QStringLiteral("c|Yi"), u"CMY", *in.agCurveCMY);
    // The black aim is always fitted to agCurveK, even when it borrows the CMY shape.
    out.referenceCurveK = adaptedAim(QStringLiteral("k|Yi"), in.KcurveUsesCMY ? u"CMY" : u"K", *in.agCurveK);
    return out;
}
