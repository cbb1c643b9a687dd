// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportTestRun.h"

#include "compare/ColorStandardsRegistry.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

namespace ReportTestRun {

QString samplePath(const QString& sampleName)
{
    return QStringLiteral(TONVALE_SAMPLES_DIR "/") + sampleName;
}

std::shared_ptr<cSessionDocCurve> sampleRun(const QString& sampleName, int curveMethod)
{
    const std::shared_ptr<cSuperSessionDoc> session = cSuperSessionDoc::create();
    session->setCurveCalcMethod(curveMethod);
    const std::shared_ptr<cSessionDocCurve> run = session->newSession();
    if (!run->addMeasurementFile(samplePath(sampleName)))
        return nullptr;
    run->calcAggregateCurve();
    // As a run pane shows it: the output control points of its set, and the
    // session's first colour standard.
    run->selectOutputCurveSet(run->options().outputCurveSet);
    if (!ColorStandardsRegistry::shared().colorStandards().empty())
        session->selectedColorStd = ColorStandardsRegistry::shared().colorStandards().front();
    // The run refers to its session weakly; the fixture keeps it alive with
    // the run for as long as the test holds the run.
    static std::vector<std::shared_ptr<cSuperSessionDoc>> keep;
    keep.push_back(session);
    return run;
}

} // namespace ReportTestRun
