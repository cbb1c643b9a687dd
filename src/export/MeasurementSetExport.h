// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/CurveExportInput.h"

#include <QString>

#include <functional>

class QVcolorList;

// Export of the measurement set selected in a run's measurement list as a
// measurement text file with its CMYK, Lab and (when the set has them)
// spectral values. The formatting, the set's precision and the renaming of
// the set after the file belong to the measurement writer; this operation
// only decides what is written.
namespace MeasurementSetExport {

// What the measurement writer is asked to write.
struct SaveOptions
{
    bool device = true;
    QString deviceSpace = QStringLiteral("CMYK");
    bool colorimetric = true;
    QString colorimetricSpace = QStringLiteral("Lab ");
    bool spectral = true;
};

// The measurement writer (QVcolorList::saveToDisk with a chosen path). It
// writes nothing for a set without patches, writes through SafeFileWriter and
// renames the set after the file.
using MeasurementWriter =
    std::function<ExportResult(QVcolorList& set, const QString& path, const SaveOptions&)>;

// The program's measurement writer, QVcolorList::saveToDisk.
MeasurementWriter listWriter();

// cSessionDocRoot.exportSelectedMeasFile: nothing happens without a selected
// set, without a path (the save dialog was cancelled) or for a set without
// patches; otherwise the writer (by default listWriter()) saves the set at
// `path`.
ExportResult exportSelectedMeasFile(QVcolorList* selectedMeas, const QString& path,
                                    const MeasurementWriter& writer = listWriter());

} // namespace MeasurementSetExport
