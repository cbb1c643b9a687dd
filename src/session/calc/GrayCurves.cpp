// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "session/calc/GrayCurves.h"

#include "color/Curve.h"
#include "measurement/QVcolorList.h"
#include "session/calc/RunCalcInput.h"
#include "session/calc/TVICurves.h"

#include <algorithm>

namespace {

std::shared_ptr<cCurve> emptyCurve(const QString& name)
{
    auto curve = std::make_shared<cCurve>();
    curve->name = name;
    return curve;
}

} // namespace

// Null list pointers count as unselected. The gray curves are only made when at least one list is
// selected.
std::optional<RunCalc::cGrayCurvesResult> RunCalc::calculateGrayCurves(const cRunCalcInput& in)
{
    const bool anySelected =
        std::any_of(in.measLists.begin(), in.measLists.end(),
                    [](const std::shared_ptr<QVcolorList>& l) { return l && l->selected; });
    if (!anySelected)
        return std::nullopt;

    cGrayCurvesResult r;
    cGrayCurves& g = r.grayCurves;
    g.CgrayCurve = emptyCurve(QStringLiteral("CgrayCurve"));
    g.MgrayCurve = emptyCurve(QStringLiteral("MgrayCurve"));
    g.YgrayCurve = emptyCurve(QStringLiteral("YgrayCurve"));
    g.KgrayCurve = emptyCurve(QStringLiteral("KgrayCurve"));
    g.CgrayCurvePts = emptyCurve(QStringLiteral("CgrayCurve outputPts"));
    g.MgrayCurvePts = emptyCurve(QStringLiteral("MgrayCurve outputPts"));
    g.YgrayCurvePts = emptyCurve(QStringLiteral("YgrayCurve outputPts"));
    g.KgrayCurvePts = emptyCurve(QStringLiteral("KgrayCurve outputPts"));

    // Method 1 copies the G7 result's curve pointers, so both fields share the same curve objects.
    // A method other than 1 or 2 leaves finalDeviceCurves empty.
    if (in.curveCalcMethod == 1) {
        r.g7 = calculateG7Curves(in);
        r.finalDeviceCurves = r.g7->finalDeviceCurves;
    } else if (in.curveCalcMethod == 2) {
        r.finalDeviceCurves = calculateTVICurves(in);
    }
    return r;
}
