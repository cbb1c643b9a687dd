// SPDX-License-Identifier: GPL-3.0-or-later
// Adding a measurement set to a run.
#include "session/cSessionDocRoot.h"

#include "color/ColorDefRecord.h"
#include "foundation/HeldUserMessages.h"
#include "foundation/UserMessages.h"
#include "measurement/ChartRecognition.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "session/SessionViews.h"
#include "session/cSuperSessionDoc.h"

#include <QDate>

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {

// A target definition of the user's that cannot serve is said once a run,
// not at every measurement file looked through.
bool firstTimeSaid(const QString& text)
{
    static QMutex mutex;
    static QSet<QString> said;
    const QMutexLocker lock(&mutex);
    if (said.contains(text))
        return false;
    said.insert(text);
    return true;
}

} // namespace

std::shared_ptr<QVcolorList> cSessionDocRoot::addMeasurementFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    auto candidate = std::make_shared<QVcolorList>();
    // A file that cannot be read is reported; nothing changes.
    QString error;
    if (!candidate->readFile(path, &error)) {
        UserMessages::show(namedAfterFile(path, error), UserMessages::Kind::Stop);
        return nullptr;
    }
    return addMeasurementSetOfFile(std::move(candidate), path);
}

QString cSessionDocRoot::namedAfterFile(const QString& path, const QString& text)
{
    const QString name = QFileInfo(path).fileName();
    return text.contains(u'"' + name + u'"') ? text : name + QStringLiteral(": ") + text;
}

std::shared_ptr<QVcolorList> cSessionDocRoot::addMeasurementSetOfFile(std::shared_ptr<QVcolorList> candidate,
                                                                      const QString& path)
{
    std::shared_ptr<QVcolorList> added;
    QList<HeldUserMessages::Entry> said;
    {
        const HeldUserMessages held;
        added = addMeasurementSet(std::move(candidate));
        said = held.held();
    }
    for (const HeldUserMessages::Entry& e : std::as_const(said))
        UserMessages::show(namedAfterFile(path, e.text), e.kind);
    return added;
}

std::shared_ptr<QVcolorList> cSessionDocRoot::addMeasurementSet(std::shared_ptr<QVcolorList> candidate,
                                                                bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    if (!candidate)
        return nullptr;
    // The session file keeps no more; a set added beyond would be lost when
    // the file is opened again.
    if (!setsFit()) {
        UserMessages::show(tooManySetsMessage(), UserMessages::Kind::Stop);
        return nullptr;
    }
    std::shared_ptr<QVcolorList> accepted = acceptableMeasurementSet(std::move(candidate), cancelled);
    if (!accepted)
        return nullptr;
    appendMeasurementSets({accepted});
    return accepted;
}

std::optional<cSinglaneExtraction> cSessionDocRoot::combinedTargetChoice(QVcolorList& candidate)
{
    iSinglaneExtractChooser* chooser = SessionViews::current().singlaneChooser();
    if (!chooser)
        return std::nullopt;
    // The first steps of acceptableMeasurementSet, which the take repeats:
    // what they say is said then.
    const HeldUserMessages unsaid;
    const SinglaneChoiceInTurn choice;
    candidate.setupP2P();
    std::shared_ptr<QVcolorList> part;
    candidate.processSinglaneForP2P(part, chooser, nullptr, nullptr, nullptr, nullptr);
    if (!choice.asked())
        return std::nullopt;
    return choice.extraction();
}

std::shared_ptr<QVcolorList> cSessionDocRoot::acceptableMeasurementSet(std::shared_ptr<QVcolorList> candidate,
                                                                       bool* cancelled) const
{
    if (cancelled)
        *cancelled = false;
    if (!candidate)
        return nullptr;
    // A P2P target is placed on its layout by its device values, in any row
    // order (its own included), read more than once or at any precision, so
    // that one set of readings gives one set; a combined calibration-and-
    // profiling data set gives its P2P part so. A P2P target of levels no
    // layout has reads in the order of its ids or in the file's own.
    const bool inOwnOrder = candidate->setupP2P();
    std::shared_ptr<QVcolorList> extracted;
    QString definitionProblem;
    QString misfit;
    QString strays;
    QString disagreement;
    const bool goOn = candidate->processSinglaneForP2P(extracted, SessionViews::current().singlaneChooser(),
                                                       &definitionProblem, &misfit, &strays, &disagreement);
    // A definition of the user's that could not serve is said for a file
    // that does not read in its own order, where it could have mattered.
    if (!inOwnOrder && !definitionProblem.isEmpty() && firstTimeSaid(definitionProblem))
        UserMessages::show(definitionProblem, UserMessages::Kind::Caution);
    if (!goOn) {
        // The user cancelled: nothing to say, nothing changed.
        if (cancelled)
            *cancelled = true;
        return nullptr;
    }
    bool isP2P = misfit.isEmpty() && extracted && extracted->setupP2P();
    if (!misfit.isEmpty()) {
        // A sheet that fills a layout but misses some of its places is
        // placed by the layout's places all the same: its readings at the
        // places they fill, by its layout's ramps (a run refuses it below).
        if (extracted)
            candidate = std::move(extracted);
    } else if (isP2P) {
        // A sheet in its own order stays the set it is (callers keep it),
        // with the layout's device values; any other is the placed one.
        if (!inOwnOrder || !candidate->takeLayoutValuesOf(*extracted))
            candidate = std::move(extracted);
    } else {
        isP2P = inOwnOrder;
        // The part must itself be a P2P target with colorimetric values;
        // anything else would feed the calculation patches it cannot use.
        if (!isP2P && extracted)
            candidate = std::move(extracted);
    }
    if (!isP2P && !allowNonP2Ptarget) {
        // Say what the file holds, and where it can be used instead.
        QString message = notP2PMessage();
        if (!misfit.isEmpty())
            message += QStringLiteral("\n\"%1\": %2.")
                           .arg(candidate->name, cSinglaneExtraction::placementReason(misfit, disagreement));
        else if (const QString found = ChartRecognition::refusedAs(*candidate); !found.isEmpty())
            message += QStringLiteral("\n\"%1\" is %2.").arg(candidate->name, found);
        UserMessages::show(message, UserMessages::Kind::Stop);
        if (!ChartRecognition::hasCMYKdeviceValues(*candidate))
            UserMessages::show(noDeviceValuesMessage(), UserMessages::Kind::Stop);
        return nullptr;
    }
    // A print taken without a layout (G7 Verify) whose count and first patch
    // only look like a P2P target's: its ramps are found by their device
    // values, as on any other chart and as in any other row order, never
    // read from places no layout gives it.
    if (!isP2P && candidate->isP2P())
        candidate->takeRampsByDeviceValues();
    // Taken so, a sheet that misses places of its layout still says which
    // of its readings match no place; one that fills every place, which of
    // its readings it leaves out; either, which of its places hold readings
    // that disagree in colour.
    if (const QString caution =
            cSinglaneExtraction::placementCaution(candidate->name, misfit, strays, disagreement);
        !caution.isEmpty())
        UserMessages::show(caution, UserMessages::Kind::Caution);
    // A set whose gray ramps keep reversals is still added, as before; the
    // user is warned once, here, rather than by every calculation using it.
    if (isP2P)
        if (const QString problem = candidate->rampProblem(); !problem.isEmpty())
            UserMessages::show(problem, UserMessages::Kind::Caution);
    // Its averaged form is made now, with the set, rather than for all the
    // sets of a drop at once in the recalculation that takes them.
    dropGoneCalculationForms();
    calculationFormOf(candidate);
    return candidate;
}

int cSessionDocRoot::appendMeasurementSets(const std::vector<std::shared_ptr<QVcolorList>>& sets)
{
    const bool first = measLists.empty();
    int appended = 0;
    for (const std::shared_ptr<QVcolorList>& set : sets) {
        if (!set || !setsFit())
            continue;
        measLists.push_back(set);
        ++appended;
    }
    if (appended == 0)
        return 0;
    // The job's run date, which the run report prints, is the day its first
    // sheets came in, unless the session already has one.
    if (const std::shared_ptr<cSuperSessionDoc> session = superDoc();
        session && session->noteRunDate.isEmpty())
        session->noteRunDate = QDate::currentDate().toString(Qt::ISODate);
    updateP2Pversion();
    // A run takes the points of its chosen control-point set with its first
    // measurement set, whichever way the set arrives (a pane, a drop, the
    // session, automation), so its first curves are sampled where the set
    // says. Custom points and press-matching output keep what they have.
    if (first && outputCurvePoints.empty() && m_options.outputCurveSet != 6 && m_options.outputCurveSet != 12)
        applyOutputCurveSet();
    refreshMeasLists();
    setDirty(true);
    emit setsChanged();
    return appended;
}
