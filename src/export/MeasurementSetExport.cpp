// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/MeasurementSetExport.h"

#include "measurement/QVcolorList.h"

ExportResult MeasurementSetExport::exportSelectedMeasFile(QVcolorList* selectedMeas, const QString& path,
                                                          const MeasurementWriter& writer)
{
    // Each of these cases is a quiet success in which no writer is called; a colorCount0 below
    // zero counts as a set without patches.
    if (!selectedMeas || path.isEmpty() || selectedMeas->colorCount0() < 0)
        return ExportResult::success();
    // An empty std::function cannot be called, so it is reported as a failure.
    if (!writer)
        return ExportResult::failure(QStringLiteral("Error: measurement files cannot be written."));
    return writer(*selectedMeas, path, SaveOptions{});
}

MeasurementSetExport::MeasurementWriter MeasurementSetExport::listWriter()
{
    // The lambda captures nothing, and saveToDisk's message becomes the failure text.
    return [](QVcolorList& set, const QString& path, const SaveOptions& o) {
        QString error;
        if (!set.saveToDisk(path, o.device, o.deviceSpace, o.colorimetric, o.colorimetricSpace, o.spectral,
                            &error))
            return ExportResult::failure(error);
        return ExportResult::success();
    };
}
