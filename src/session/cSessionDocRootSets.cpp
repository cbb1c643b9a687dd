// SPDX-License-Identifier: GPL-3.0-or-later
// Adding a measurement set to a run.
#include "session/cSessionDocRoot.h"

#include "color/ColorDefRecord.h"
#include "foundation/UserMessages.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "session/SessionViews.h"

std::shared_ptr<QVcolorList> cSessionDocRoot::addMeasurementFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    auto candidate = std::make_shared<QVcolorList>();
    // A file that cannot be read is reported; nothing changes.
    QString error;
    if (!candidate->readFile(path, &error)) {
        UserMessages::show(error, UserMessages::Kind::Stop);
        return nullptr;
    }
    return addMeasurementSet(std::move(candidate));
}

std::shared_ptr<QVcolorList> cSessionDocRoot::addMeasurementSet(std::shared_ptr<QVcolorList> candidate)
{
    if (!candidate)
        return nullptr;
    // The session file keeps no more; a set added beyond would be lost when
    // the file is opened again.
    if (!setsFit()) {
        UserMessages::show(tooManySetsMessage(), UserMessages::Kind::Stop);
        return nullptr;
    }
    bool isP2P = candidate->setupP2P();
    if (!isP2P) {
        // A combined calibration-and-profiling data set: take its P2P part.
        std::shared_ptr<QVcolorList> extracted;
        if (!candidate->processSinglaneForP2P(extracted, SessionViews::current().singlaneChooser()))
            return nullptr; // the user cancelled: nothing to say, nothing changed
        if (extracted) {
            candidate = std::move(extracted);
            // The part must itself be a P2P target with colorimetric values;
            // anything else would feed the calculation patches it cannot use.
            isP2P = candidate->setupP2P();
        }
    }
    if (!isP2P && !allowNonP2Ptarget) {
        UserMessages::show(notP2PMessage(), UserMessages::Kind::Stop);
        if (!candidate->myCDR || candidate->myCDR->sourceSpace.isEmpty())
            UserMessages::show(noDeviceValuesMessage(), UserMessages::Kind::Stop);
        return nullptr;
    }
    // A set whose gray ramps keep reversals is still added, as before; the
    // user is warned once, here, rather than by every calculation using it.
    if (isP2P)
        if (const QString problem = candidate->rampProblem(); !problem.isEmpty())
            UserMessages::show(problem, UserMessages::Kind::Caution);
    measLists.push_back(candidate);
    updateP2Pversion();
    refreshMeasLists();
    setDirty(true);
    emit setsChanged();
    return candidate;
}
