// SPDX-License-Identifier: GPL-3.0-or-later
// The calculation steps of a run's chain: each fills the calculation's input
// from the run's properties, runs the step of the calculation module
// (src/session/calc) and stores what the step gives back.
#include "session/cSessionDocRoot.h"

#include "color/Curve.h"
#include "foundation/Log.h"
#include "measurement/AggregateList.h"
#include "session/SessionViews.h"
#include "session/cSuperSessionDoc.h"
#include "session/calc/G7Curves.h"
#include "session/calc/OutputCurvePoints.h"
#include "session/calc/ReferenceCurves.h"
#include "session/calc/RunCalcHooks.h"
#include "session/calc/RunCalcInput.h"
#include "session/calc/TVICurves.h"

namespace {

// The run's diagnostic curve view and the raw-slice file dialog.
class RunHooks final : public iRunCalcHooks
{
public:
    explicit RunHooks(cSessionDocRoot& run) : m_run(run) {}

    bool showCurveView() override { return SessionViews::current().curveViewRequested(); }
    void plot_clearAllCurves() override { m_run.plot_clearAllCurves(); }
    void plot_addCurve(const std::shared_ptr<cCurve>& curve, const QString& label, const QString& xName,
                       const QString& yName) override
    {
        m_run.plot_addCurve(curve, label, xName, yName);
    }
    QString rawSlicesFile() override
    {
        return SessionViews::current().chooseRawSlicesFile(m_run.name + QStringLiteral(" raw slices.txt"));
    }

private:
    cSessionDocRoot& m_run;
};

} // namespace

cRunCalcInput cSessionDocRoot::calcInput(iRunCalcHooks* hooks) const
{
    cRunCalcInput in;
    in.agList = agList.get();
    in.agListAvailable = agListAvailable;
    in.agListCMY = agListCMY.get();
    in.agCurveCMY = agCurveCMY;
    in.agCurveK = agCurveK;
    in.referenceCurveCMY = referenceCurveCMY;
    in.referenceCurveK = referenceCurveK;
    in.TVIreferenceCurve_Cyan = TVIreferenceCurve_Cyan;
    in.TVIreferenceCurve_Magenta = TVIreferenceCurve_Magenta;
    in.TVIreferenceCurve_Yellow = TVIreferenceCurve_Yellow;
    in.TVIreferenceCurve_Black = TVIreferenceCurve_Black;
    in.grayAimCurve = grayAimCurve;
    static_cast<cRunOptions&>(in) = m_options;
    in.P2Pversion = P2Pversion;
    in.hooks = hooks;
    return in;
}

void cSessionDocRoot::setupReferenceCurves()
{
    ++m_aggregateRevision;
    if (std::optional<RunCalc::cReferenceCurves> ref = RunCalc::setupReferenceCurves(calcInput(nullptr))) {
        referenceCurveCMY = ref->referenceCurveCMY;
        referenceCurveK = ref->referenceCurveK;
    }
}

void cSessionDocRoot::calculateG7Curves()
{
    RunHooks hooks(*this);
    RunCalc::cG7Result result = RunCalc::calculateG7Curves(calcInput(&hooks));
    if (result.aimsSet) {
        for (std::size_t i = 0; i < result.G7aims.size() && i < G7aims.size(); ++i) {
            const RunCalc::cG7Aim& aim = result.G7aims[i];
            G7aims[i].c1 = aim.L;
            G7aims[i].c2 = aim.a;
            G7aims[i].c3 = aim.b;
            G7aims[i].XYZ.reset();
        }
    }
    if (result.sliceSet)
        sliceSet = std::move(*result.sliceSet);
    if (!result.sliceInterpMethod.isEmpty())
        m_options.sliceInterpMethod = result.sliceInterpMethod;
    if (result.ok) {
        finalDeviceCurves = std::move(result.finalDeviceCurves);
        calculationMadeCurves();
    } else {
        App::debugLog(QStringLiteral("\"%1\": no G7 curves: %2").arg(name, result.error));
        calculationFailed(result.error);
    }
}

void cSessionDocRoot::calculateTVICurves()
{
    std::vector<std::shared_ptr<cCurve>> curves = RunCalc::calculateTVICurves(calcInput(nullptr));
    if (curves.size() == 4) {
        finalDeviceCurves = std::move(curves);
        calculationMadeCurves();
    } else {
        calculationFailed(QStringLiteral("The TVI references or the measured ramps are missing."));
    }
}

void cSessionDocRoot::calculationFailed(const QString& reason)
{
    lastCalculationError = reason;
    // A run outside a session (a verification sample, a comparison's
    // reference) is read, not calculated for the user: it only keeps the reason.
    if (const std::shared_ptr<cSuperSessionDoc> session = superDoc())
        session->tellCalculationProblem(*this, reason);
}

void cSessionDocRoot::calculationMadeCurves()
{
    lastCalculationError.clear();
    if (const std::shared_ptr<cSuperSessionDoc> session = superDoc())
        session->calculationSucceeded(*this);
}

void cSessionDocRoot::setupOutputCurvePoints(double step)
{
    outputCurvePoints = RunCalc::setupOutputCurvePoints(step);
}
