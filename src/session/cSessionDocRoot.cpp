// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/cSessionDocRoot.h"

#include "color/Curve.h"
#include "foundation/Log.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/UserMessages.h"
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
    // A preference outside the option's range (a damaged preferences file)
    // leaves the table's default.
    cRunOptions preferred = m_options;
    preferred.featherOffStart100 = REALEasyPrefs::GetPrefDouble(u"defaultGrayCusp", 50.0);
    preferred.featherOffStop100 = REALEasyPrefs::GetPrefDouble(u"defaultFeatherOffStop100", 100.0);
    // validate() returns an empty string for acceptable options, so both preferences are taken
    // together or neither is, even when only one of them is out of range.
    if (preferred.validate().isEmpty())
        m_options = preferred;
    G7aims.resize(7);
}

cSessionDocRoot::~cSessionDocRoot() = default;

// A run that has no super session always reads as clean.
bool cSessionDocRoot::dirty() const
{
    const std::shared_ptr<cSuperSessionDoc> session = superDoc();
    return session && session->dirty();
}

// Without a super session the flag is dropped, since the dirty state lives only in the session.
void cSessionDocRoot::setDirty(bool value)
{
    if (const std::shared_ptr<cSuperSessionDoc> session = superDoc())
        session->setDirty(value);
}

int cSessionDocRoot::graySlicesAvailable() const
{
    return RunCalc::graySlicesAvailable(P2Pversion);
}

// Walks from this run through each mySourceCurveDoc link, so asking about the run itself answers
// true.
bool cSessionDocRoot::hasInSourceChain(const cSessionDocRoot* run) const
{
    // Sources never form a cycle once a run is linked through setSourceCurves
    // or a session file has been read, but the walk stays finite regardless.
    std::unordered_set<const cSessionDocRoot*> seen;
    for (const cSessionDocRoot* r = this; r; r = r->mySourceCurveDoc.get()) {
        if (r == run)
            return true;
        // A run seen twice means the walk has looped without meeting the one asked for.
        if (!seen.insert(r).second)
            return false;
    }
    return false;
}

void cSessionDocRoot::setNoteAdditionals(const QString& text)
{
    noteAdditionals = text;
    setDirty(true);
}

// Refuses a source whose chain already reaches this run, which also rejects making a run its own
// source; a null run clears the source.
void cSessionDocRoot::setSourceCurves(const std::shared_ptr<cSessionDocCurve>& run)
{
    if (run && run->hasInSourceChain(this)) {
        App::debugLog(QStringLiteral("\"%1\" cannot be based on \"%2\": it would depend on itself")
                          .arg(name, run->name));
        return;
    }
    const bool changed = mySourceCurveDoc != run;
    mySourceCurveDoc = run;
    if (changed)
        emit sourceChanged();
    // Final curves are recomposed even when the source is unchanged, so calling this again with
    // the same run also refreshes them.
    calculateFinalCurves();
}

namespace {

// Options that only the exports, the pane or the file read recalculate
// nothing; the output control points and the press-matching method only
// redo their own step.
bool recalculatedBy(const cRunOptions& previous, const cRunOptions& next)
{
    // Copies the non-calculating fields from next onto previous, so any difference left is a
    // calculated option; for example, if only skipBadSlices differs, the copy equals next and the
    // answer is false.
    cRunOptions calculated = previous;
    calculated.outputCurvesAsDelta = next.outputCurvesAsDelta;
    calculated.outputColumnSort = next.outputColumnSort;
    calculated.SIDreference = next.SIDreference;
    calculated.grayPercentAt50 = next.grayPercentAt50;
    calculated.skipBadSlices = next.skipBadSlices;
    calculated.outputCurveSet = next.outputCurveSet;
    calculated.marovelOutMatchMethod = next.marovelOutMatchMethod;
    return !(calculated == next);
}

} // namespace

bool cSessionDocRoot::optionsRecalculate(const cRunOptions& next) const
{
    // Invalid options never count as recalculating, whatever they change.
    return next.validate().isEmpty() && recalculatedBy(m_options, next);
}

bool cSessionDocRoot::setOptions(const cRunOptions& next, QString* error)
{
    const QString problem = next.validate();
    if (!problem.isEmpty()) {
        App::debugLog(QStringLiteral("\"%1\": options refused: %2").arg(name, problem));
        if (error)
            *error = problem;
        return false;
    }
    // Identical options succeed without marking the run dirty or emitting a signal.
    if (next == m_options)
        return true;
    const cRunOptions previous = m_options;
    // The new options are stored before optionsChanged is emitted, so listeners and the
    // recalculation steps below read them.
    m_options = next;
    setDirty(true);
    emit optionsChanged();

    // A new output curve set is applied whether or not a recalculation follows.
    if (previous.outputCurveSet != next.outputCurveSet)
        applyOutputCurveSet();
    // The full aggregate recalculation takes precedence; the match-method step runs alone only
    // when nothing else calculated has changed.
    if (recalculatedBy(previous, next))
        calcAggregateCurve();
    else if (previous.marovelOutMatchMethod != next.marovelOutMatchMethod)
        optionsMatchMethodChanged();
    return true;
}

bool cSessionDocRoot::rename(const QString& newName)
{
    // The length check comes first, so a name that is too long is refused and reported even if it
    // equals the current one.
    if (newName.size() > maxNameLength) {
        UserMessages::show(nameTooLongMessage(), UserMessages::Kind::Stop);
        return false;
    }
    if (newName == name)
        return true;
    name = newName;
    setDirty(true);
    emit nameChanged();
    return true;
}

QString cSessionDocRoot::nameTooLongMessage()
{
    return QStringLiteral("The name is too long: a run's name can have at most %1 characters.").arg(maxNameLength);
}

QString cSessionDocRoot::tooManySetsMessage()
{
    return QStringLiteral("A run can hold at most %1 measurement sets. Start a new run for more measurements.")
        .arg(maxSets);
}

bool cSessionDocRoot::setsFit(qsizetype count) const
{
    // A negative count never fits; otherwise, with 3 sets held, adding 2 fits only if maxSets is
    // at least 5.
    return count >= 0 && static_cast<qsizetype>(measLists.size()) + count <= maxSets;
}

void cSessionDocRoot::setMeasurementIncluded(const std::shared_ptr<QVcolorList>& set, bool included)
{
    // Null sets, sets this run does not hold, and requests that would not change the flag are
    // ignored without recalculating.
    if (!set || std::find(measLists.begin(), measLists.end(), set) == measLists.end() ||
        set->selected == included)
        return;
    set->selected = included;
    setDirty(true);
    calcAggregateCurve();
    emit setsChanged();
}

void cSessionDocRoot::sourceCurvesUpdated(const cSessionDocRoot* changed)
{
    // Only an update from this run's direct source recomposes its curves; a null pointer or an
    // unrelated run is ignored.
    if (changed && changed == mySourceCurveDoc.get())
        calculateFinalCurves();
}

void cSessionDocRoot::removeMeasurementList(const std::shared_ptr<QVcolorList>& set)
{
    const auto found = std::find(measLists.begin(), measLists.end(), set);
    if (found != measLists.end()) {
        // Only the first matching entry is erased, so the selection is kept while another entry
        // still holds the same set.
        measLists.erase(found);
        if (selectedMeas == set && std::find(measLists.begin(), measLists.end(), set) == measLists.end())
            selectedMeas.reset();
    }
    // The version follows the smallest set that is left.
    updateP2Pversion();
    calcAggregateCurve();
    setDirty(true);
    emit setsChanged();
}

void cSessionDocRoot::updateP2Pversion()
{
    if (measLists.empty()) {
        P2Pversion.clear();
        return;
    }
    // The start value is only a ceiling above any real count; for example, counts of 299 and 400
    // give a smallest of 299 and the version "25", while 300 and 400 give "23".
    int smallest = 1000000;
    for (const auto& set : measLists)
        smallest = std::min(smallest, set->colorCount0());
    P2Pversion = smallest == 299 ? QStringLiteral("25") : QStringLiteral("23");
}

void cSessionDocRoot::clearCalculatedCurves()
{
    finalDeviceCurves.clear();
    m_solvedWith.reset();
    // Resets all sixteen cyan, magenta, yellow and black gray curves, including their point and
    // display forms.
    for (std::shared_ptr<cCurve>* curve :
         {&CgrayCurve, &MgrayCurve, &YgrayCurve, &KgrayCurve, &CgrayCurvePts, &MgrayCurvePts, &YgrayCurvePts,
          &KgrayCurvePts, &CgrayCurveDisplay, &MgrayCurveDisplay, &YgrayCurveDisplay, &KgrayCurveDisplay,
          &CgrayCurvePtsDisplay, &MgrayCurvePtsDisplay, &YgrayCurvePtsDisplay, &KgrayCurvePtsDisplay})
        curve->reset();
    emit curvesChanged();
}

void cSessionDocRoot::dropStaleCurves()
{
    // Only the final device curves and the cyan gray curve and points are checked, so dependants
    // are notified only if one of those was set.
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

// setOptions calls this when outputCurveSet changes; it does nothing at this level.
void cSessionDocRoot::applyOutputCurveSet() {}

// setOptions calls this when only the press-matching method changed; it does nothing at this
// level.
void cSessionDocRoot::optionsMatchMethodChanged() {}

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
