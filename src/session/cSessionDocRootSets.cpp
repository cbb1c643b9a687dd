// SPDX-License-Identifier: GPL-3.0-or-later
// Adding a measurement set to a run.
#include "session/cSessionDocRoot.h"

#include "color/ColorDefRecord.h"
#include "foundation/UserMessages.h"
#include "measurement/ChartRecognition.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "session/SessionViews.h"
#include "session/cSuperSessionDoc.h"

#include <QDate>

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
        // Say what the file is when it is another chart of a known kind, and
        // where it can be used instead.
        QString message = notP2PMessage();
        if (ChartRecognition::kindOf(*candidate) != ChartRecognition::Kind::P2P)
            if (const QString kind = ChartRecognition::description(*candidate); !kind.isEmpty())
                message += QStringLiteral("\n\"%1\" is %2.").arg(candidate->name, kind);
        UserMessages::show(message, UserMessages::Kind::Stop);
        if (!ChartRecognition::hasCMYKdeviceValues(*candidate))
            UserMessages::show(noDeviceValuesMessage(), UserMessages::Kind::Stop);
        return nullptr;
    }
    // A set whose gray ramps keep reversals is still added, as before; the
    // user is warned once, here, rather than by every calculation using it.
    if (isP2P)
        if (const QString problem = candidate->rampProblem(); !problem.isEmpty())
            UserMessages::show(problem, UserMessages::Kind::Caution);
    measLists.push_back(candidate);
    // The job's run date, which the run report prints, is the day its first
    // sheets came in, unless the session already has one.
    if (const std::shared_ptr<cSuperSessionDoc> session = superDoc(); session && session->noteRunDate.isEmpty())
        session->noteRunDate = QDate::currentDate().toString(Qt::ISODate);
    updateP2Pversion();
    refreshMeasLists();
    setDirty(true);
    emit setsChanged();
    return candidate;
}
