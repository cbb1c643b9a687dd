// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "session/cSessionDocRoot.h"

#include "color/Curve.h"
#include "foundation/Log.h"
#include "foundation/REALEasyPrefs.h"
#include "measurement/AggregateList.h"
#include "numerics/cSurface.h"
#include "session/cGrayAimCurve.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "session/calc/GraySliceSet.h"

#include <algorithm>
#include <unordered_set>

cSessionDocRoot::cSessionDocRoot()
{
    proxyIconCreator = QStringLiteral("QVc2");
    proxyIconDisplay = true;
    proxyIconType = QStringLiteral("QVs2");
    grayAimCurve = std::make_shared<cGrayAimCurve>();
    featherOffStart100 = REALEasyPrefs::GetPrefDouble(u"defaultGrayCusp", 50.0);
    featherOffStop100 = REALEasyPrefs::GetPrefDouble(u"defaultFeatherOffStop100", 100.0);
    G7aims.resize(7);
}

cSessionDocRoot::~cSessionDocRoot() = default;

bool cSessionDocRoot::dirty() const
{
    const std::shared_ptr<cSuperSessionDoc> session = superDoc();
    return session && session->dirty();
}

void cSessionDocRoot::setDirty(bool value)
{
    if (const std::shared_ptr<cSuperSessionDoc> session = superDoc())
        session->setDirty(value);
}

int cSessionDocRoot::graySlicesAvailable() const
{
    return RunCalc::graySlicesAvailable(P2Pversion);
}

bool cSessionDocRoot::hasInSourceChain(const cSessionDocRoot* run) const
{
    // Sources never form a cycle once a run is linked through setSourceCurves
    // or a session file has been read, but the walk stays finite regardless.
    std::unordered_set<const cSessionDocRoot*> seen;
    for (const cSessionDocRoot* r = this; r; r = r->mySourceCurveDoc.get()) {
        if (r == run)
            return true;
        if (!seen.insert(r).second)
            return false;
    }
    return false;
}

void cSessionDocRoot::setSourceCurves(const std::shared_ptr<cSessionDocCurve>& run)
{
    if (run && run->hasInSourceChain(this)) {
        App::debugLog(QStringLiteral("\"%1\" cannot be based on \"%2\": it would depend on itself")
                          .arg(name, run->name));
        return;
    }
    mySourceCurveDoc = run;
    calculateFinalCurves();
}

void cSessionDocRoot::sourceCurvesUpdated(const cSessionDocRoot* changed)
{
    if (changed && changed == mySourceCurveDoc.get())
        calculateFinalCurves();
}

void cSessionDocRoot::removeMeasurementList(const std::shared_ptr<QVcolorList>& set)
{
    const auto found = std::find(measLists.begin(), measLists.end(), set);
    if (found != measLists.end()) {
        measLists.erase(found);
        if (selectedMeas == set && std::find(measLists.begin(), measLists.end(), set) == measLists.end())
            selectedMeas.reset();
    }
    // The version follows the smallest set that is left.
    updateP2Pversion();
    calcAggregateCurve();
    setDirty(true);
}

void cSessionDocRoot::updateP2Pversion()
{
    if (measLists.empty()) {
        P2Pversion.clear();
        return;
    }
    int smallest = 1000000;
    for (const auto& set : measLists)
        smallest = std::min(smallest, set->colorCount0());
    P2Pversion = smallest == 299 ? QStringLiteral("25") : QStringLiteral("23");
}

void cSessionDocRoot::clearCalculatedCurves()
{
    finalDeviceCurves.clear();
    for (std::shared_ptr<cCurve>* curve :
         {&CgrayCurve, &MgrayCurve, &YgrayCurve, &KgrayCurve, &CgrayCurvePts, &MgrayCurvePts, &YgrayCurvePts,
          &KgrayCurvePts, &CgrayCurveDisplay, &MgrayCurveDisplay, &YgrayCurveDisplay, &KgrayCurveDisplay,
          &CgrayCurvePtsDisplay, &MgrayCurvePtsDisplay, &YgrayCurvePtsDisplay, &KgrayCurvePtsDisplay})
        curve->reset();
}

void cSessionDocRoot::dropStaleCurves()
{
    const bool hadCurves = !finalDeviceCurves.empty() || CgrayCurve || CgrayCurvePts;
    clearCalculatedCurves();
    // The runs based on this one compose without it from now on.
    if (hadCurves)
        myCurvesUpdated();
}

void cSessionDocRoot::plot_addCurve(const std::shared_ptr<cCurve>&, const QString&, const QString&,
                                    const QString&)
{
}

void cSessionDocRoot::plot_clearAllCurves() {}

void cSessionDocRoot::refreshMeasLists() {}

QString cSessionDocRoot::notP2PMessage()
{
    return QStringLiteral("Error: Measurement file is not in the P2P format or does not contain the correct "
                          "number of patches.");
}

QString cSessionDocRoot::noDeviceValuesMessage()
{
    return QStringLiteral(
        "Error: P2P files must contain CMYK device values in addition to color measurements.");
}
