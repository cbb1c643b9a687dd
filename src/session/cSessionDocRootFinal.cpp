// SPDX-License-Identifier: GPL-3.0-or-later
// Gray curves and final output curves of a run.
#include "session/cSessionDocRoot.h"

#include "color/Curve.h"
#include "foundation/Log.h"
#include "measurement/QVcolorList.h"
#include "session/SessionViews.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include <algorithm>

namespace {

std::shared_ptr<cCurve> namedCurve(const QString& name)
{
    auto curve = std::make_shared<cCurve>();
    curve->name = name;
    return curve;
}

// A curve's control points, for comparing what a solve read.
std::vector<double> pointsOf(const std::shared_ptr<cCurve>& curve)
{
    std::vector<double> points;
    if (!curve)
        return points;
    for (int i = 0; i <= curve->controlCurve2DpointNum0(); ++i) {
        points.push_back(curve->controlCurveArray2D(0, i));
        points.push_back(curve->controlCurveArray2D(1, i));
    }
    return points;
}

} // namespace

// Everything a G7 or TVI solve reads of its run (calcInput and the method):
// the aggregate and the curves made from it by their revision and identity,
// the session's TVI aims by identity and content, the rest by value.
struct cSessionDocRoot::SolveInput
{
    std::uint64_t aggregateRevision = 0;
    std::array<const void*, 7> objects{};
    std::array<const cCurve*, 4> tviCurves{};
    std::array<std::vector<double>, 4> tviPoints;
    bool agListAvailable = false;
    std::int32_t method = 0;
    cRunOptions options;
    QString P2Pversion;

    bool operator==(const SolveInput& other) const = default;
};

cSessionDocRoot::SolveInput cSessionDocRoot::solveInput() const
{
    SolveInput in;
    in.aggregateRevision = m_aggregateRevision;
    in.objects = {agList.get(),           agListCMY.get(),       agCurveCMY.get(),   agCurveK.get(),
                  referenceCurveCMY.get(), referenceCurveK.get(), grayAimCurve.get()};
    const std::array<const std::shared_ptr<cCurve>*, 4> tvi{&TVIreferenceCurve_Cyan, &TVIreferenceCurve_Magenta,
                                                             &TVIreferenceCurve_Yellow, &TVIreferenceCurve_Black};
    for (std::size_t ink = 0; ink < 4; ++ink) {
        in.tviCurves[ink] = tvi[ink]->get();
        in.tviPoints[ink] = pointsOf(*tvi[ink]);
    }
    in.agListAvailable = agListAvailable;
    in.method = curveCalcMethod;
    in.options = m_options;
    in.P2Pversion = P2Pversion;
    return in;
}

bool cSessionDocRoot::solveInputUnchanged() const
{
    if (!m_solvedWith || !lastCalculationError.isEmpty() || finalDeviceCurves.size() != 4 ||
        std::any_of(finalDeviceCurves.begin(), finalDeviceCurves.end(), [](const auto& c) { return !c; }))
        return false;
    // Whoever asks to watch a G7 calculation's curves gets a calculation, and
    // so does a developer who asks for the regression's aids; a solve from a
    // developer's training file is not what the run's input gives.
    if (curveCalcMethod == 1 && SessionViews::current().curveViewRequested())
        return false;
    if (regressionAidsPending() || m_solvedWithDeveloperTraining)
        return false;
    return *m_solvedWith == solveInput();
}

bool cSessionDocRoot::calculateGrayCurves()
{
    const bool anyIncluded =
        std::any_of(measLists.begin(), measLists.end(), [](const auto& set) { return set->selected; });
    // Without an aggregate of included sets there is nothing to solve; the
    // curves stay as the last calculation left them (or cleared, see
    // calcAggregateCurve).
    if (!anyIncluded || !agListAvailable)
        return false;

    CgrayCurve = namedCurve(QStringLiteral("CgrayCurve"));
    MgrayCurve = namedCurve(QStringLiteral("MgrayCurve"));
    YgrayCurve = namedCurve(QStringLiteral("YgrayCurve"));
    KgrayCurve = namedCurve(QStringLiteral("KgrayCurve"));
    CgrayCurvePts = namedCurve(QStringLiteral("CgrayCurve outputPts"));
    MgrayCurvePts = namedCurve(QStringLiteral("MgrayCurve outputPts"));
    YgrayCurvePts = namedCurve(QStringLiteral("YgrayCurve outputPts"));
    KgrayCurvePts = namedCurve(QStringLiteral("KgrayCurve outputPts"));

    if (!solveInputUnchanged()) {
        m_solvedWith.reset();
        if (curveCalcMethod == 1 || curveCalcMethod == 2) {
            ++m_solves;
            if (curveCalcMethod == 1)
                calculateG7Curves();
            else
                calculateTVICurves();
            // The solve stores what it settled on (the slice method) in the
            // options: the input is taken after it.
            if (lastCalculationError.isEmpty() && finalDeviceCurves.size() == 4)
                m_solvedWith = std::make_shared<const SolveInput>(solveInput());
        }
    }
    calculateFinalCurves();
    return true;
}

void cSessionDocRoot::calculateFinalCurves()
{
    if (finalDeviceCurves.empty())
        return;
    if (finalDeviceCurves.size() != 4 ||
        std::any_of(finalDeviceCurves.begin(), finalDeviceCurves.end(), [](const auto& c) { return !c; })) {
        App::debugLog(QStringLiteral("\"%1\" has no complete set of device curves").arg(name));
        return;
    }
    std::array<std::shared_ptr<cCurve>*, 4> gray{&CgrayCurve, &MgrayCurve, &YgrayCurve, &KgrayCurve};
    std::array<std::shared_ptr<cCurve>*, 4> points{&CgrayCurvePts, &MgrayCurvePts, &YgrayCurvePts,
                                                   &KgrayCurvePts};
    std::array<std::shared_ptr<cCurve>*, 4> display{&CgrayCurveDisplay, &MgrayCurveDisplay,
                                                    &YgrayCurveDisplay, &KgrayCurveDisplay};
    std::array<std::shared_ptr<cCurve>*, 4> pointsDisplay{&CgrayCurvePtsDisplay, &MgrayCurvePtsDisplay,
                                                          &YgrayCurvePtsDisplay, &KgrayCurvePtsDisplay};
    static const std::array<QString, 4> grayNames{QStringLiteral("CgrayCurve"), QStringLiteral("MgrayCurve"),
                                                  QStringLiteral("YgrayCurve"), QStringLiteral("KgrayCurve")};
    for (std::size_t x = 0; x < 4; ++x) {
        if (!*gray[x])
            *gray[x] = namedCurve(grayNames[x]);
        if (!*points[x])
            *points[x] = namedCurve(grayNames[x] + QStringLiteral(" outputPts"));
        (*gray[x])->clearCurve();
    }

    // This run's sheets were printed through the source's final output curves,
    // so its correction D was solved for the press as seen through them: the
    // RIP needs the correction first and the source's curve after it,
    // G(i) = S(D(i)). Composed the other way, D(S(i)) prints the aim only
    // when S and D happen to commute.
    const cSessionDocCurve* source = mySourceCurveDoc.get();
    const bool usableSource = source && source->finalDeviceCurves.size() == 4 && source->CgrayCurvePts &&
                              source->MgrayCurvePts && source->YgrayCurvePts && source->KgrayCurvePts;
    std::array<cCurve*, 4> sourcePoints =
        usableSource ? std::array<cCurve*, 4>{source->CgrayCurvePts.get(), source->MgrayCurvePts.get(),
                                              source->YgrayCurvePts.get(), source->KgrayCurvePts.get()}
                     : std::array<cCurve*, 4>{};
    if (usableSource) {
        // A source without output control points has empty final output
        // curves, whose lookups answer no device value; its full gray curve
        // is the curve it stands for.
        const std::array<cCurve*, 4> sourceGray{source->CgrayCurve.get(), source->MgrayCurve.get(),
                                                source->YgrayCurve.get(), source->KgrayCurve.get()};
        for (std::size_t x = 0; x < 4; ++x)
            if (sourcePoints[x]->empty() && sourceGray[x] && !sourceGray[x]->empty())
                sourcePoints[x] = sourceGray[x];
    }
    for (int i = 0; i <= 254; ++i) {
        for (std::size_t x = 0; x < 4; ++x) {
            const double corrected = finalDeviceCurves[x]->lookup(i);
            (*gray[x])->appendControlPoint(i, usableSource ? sourcePoints[x]->lookup(corrected) : corrected);
        }
    }
    for (std::size_t x = 0; x < 4; ++x)
        (*gray[x])->appendControlPoint(255, 255);

    const std::shared_ptr<cSuperSessionDoc> session = superDoc();
    const bool asMeasured = session && session->displayAsMeasured;
    if (asMeasured) {
        for (std::size_t x = 0; x < 4; ++x)
            *display[x] = (*gray[x])->createReverseCurve();
        const bool shared = !CgrayCurvePtsDisplay || CgrayCurvePtsDisplay == CgrayCurvePts;
        for (std::size_t x = 0; x < 4; ++x) {
            if (shared || !*pointsDisplay[x])
                *pointsDisplay[x] = namedCurve(grayNames[x] + QStringLiteral(" outputPts as measured"));
            else
                (*pointsDisplay[x])->clearCurve();
        }
    } else {
        for (std::size_t x = 0; x < 4; ++x) {
            *display[x] = *gray[x];
            *pointsDisplay[x] = *points[x];
        }
    }

    for (std::size_t x = 0; x < 4; ++x)
        (*points[x])->clearCurve();
    for (double at : outputCurvePoints) {
        for (std::size_t x = 0; x < 4; ++x) {
            (*points[x])->appendControlPoint(at, (*gray[x])->lookup(at));
            if (asMeasured)
                (*pointsDisplay[x])->appendControlPoint(at, (*display[x])->lookup(at));
        }
    }

    setupFinalCurves();
    emit curvesChanged();
    myCurvesUpdated();
}
