// SPDX-License-Identifier: GPL-3.0-or-later
// Curve export of a run: gathers what the writers read and calls them.
#include "session/cSessionDocRoot.h"

#include "export/ApogeeWriter.h"
#include "export/CgatsCurvesWriter.h"
#include "export/ChannelTablesWriter.h"
#include "export/DeviceLinkWriter.h"
#include "export/KonicaMinoltaWriter.h"
#include "export/MeasurementSetExport.h"
#include "export/PhotoshopCurvesWriter.h"
#include "export/TEDWriter.h"
#include "measurement/QVcolorList.h"
#include "session/cGrayAimCurve.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

// Copies the run's output curves, their display forms, options and names into one input that every
// writer reads; without a source curve document basedOnName stays empty, and without a session
// displayAsMeasured is false.
cCurveExportInput cSessionDocRoot::curveExportInput() const
{
    cCurveExportInput in;
    in.cyan = CgrayCurvePts;
    in.magenta = MgrayCurvePts;
    in.yellow = YgrayCurvePts;
    in.black = KgrayCurvePts;
    in.cyanDisplay = CgrayCurvePtsDisplay;
    in.magentaDisplay = MgrayCurvePtsDisplay;
    in.yellowDisplay = YgrayCurvePtsDisplay;
    in.blackDisplay = KgrayCurvePtsDisplay;
    in.outputCurvePoints = outputCurvePoints;
    in.doGrayBalance = m_options.doGrayBalance;
    in.outputCurvesAsDelta = m_options.outputCurvesAsDelta;
    in.runName = name;
    if (mySourceCurveDoc)
        in.basedOnName = mySourceCurveDoc->name;
    const std::shared_ptr<cSuperSessionDoc> session = superDoc();
    in.displayAsMeasured = session && session->displayAsMeasured;
    in.featherOffStart100 = m_options.featherOffStart100;
    in.featherOffStop100 = m_options.featherOffStop100;
    in.grayAimCustom = m_options.grayAimCustom;
    // Without a gray aim curve the media aim values keep the input's defaults; with one, both are
    // read at device value 0.
    if (grayAimCurve) {
        in.mediaAimA = grayAimCurve->aValueForC255(0);
        in.mediaAimB = grayAimCurve->bValueForC255(0);
    }
    in.outputFileHeaderLines = outputFileHeaderLines;
    // The precision preference is read at each export, so a change applies to the next file
    // written.
    in.savingPrecision = cCurveExportInput::savingPrecisionPreference();
    return in;
}

// The option key the pane passes to some writers is read by none of them.
ExportResult cSessionDocRoot::exportOutputCurvesAsPScurves(const QString& path) const
{
    // Each writer gets a freshly gathered input, so an export reflects the run's curves at the
    // moment it is asked for.
    return PhotoshopCurvesWriter::exportOutputCurvesAsPScurves(curveExportInput(), path);
}

ExportResult cSessionDocRoot::exportOutputCurvesCGATS(const QString& path, bool) const
{
    return CgatsCurvesWriter::exportOutputCurvesCGATS(curveExportInput(), path);
}

ExportResult cSessionDocRoot::exportOutputCurvesSingleRaw(const QString& folderPath, bool) const
{
    return ChannelTablesWriter::exportOutputCurvesSingleRaw(curveExportInput(), folderPath);
}

ExportResult cSessionDocRoot::exportOutputCurvesTED(const QString& path, bool) const
{
    return TEDWriter::exportOutputCurvesTED(curveExportInput(), path);
}

ExportResult cSessionDocRoot::exportOutputCurvesApogee(const QString& path, bool) const
{
    return ApogeeWriter::exportOutputCurvesApogee(curveExportInput(), path);
}

ExportResult cSessionDocRoot::exportOutputCurvesKonicaMinolta(const QString& path, bool) const
{
    return KonicaMinoltaWriter::exportOutputCurvesKonicaMinolta(curveExportInput(), path);
}

ExportResult cSessionDocRoot::exportOutputCurvesAsDevLink(const QString& path, bool) const
{
    return DeviceLinkWriter::exportOutputCurvesAsDevLink(curveExportInput(), path);
}

// Exporting can rename the set; only a changed name marks the run dirty and tells listeners, and a
// null selection is passed to the exporter as it is.
ExportResult cSessionDocRoot::exportSelectedMeasFile(const QString& path)
{
    // The local copy keeps the set alive for the export even if selectedMeas is replaced
    // meanwhile.
    const std::shared_ptr<QVcolorList> set = selectedMeas;
    const QString before = set ? set->name : QString();
    ExportResult result = MeasurementSetExport::exportSelectedMeasFile(set.get(), path);
    if (result && set && set->name != before) {
        setDirty(true);
        emit setsChanged();
    }
    return result;
}
