// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/CurveExportInput.h"

#include <QByteArray>
#include <QString>

// Konica Minolta colour configuration table XML: "TblCtrl" / "Tbl" / "Spline"
// with one "ControlPoints" per ink and one "Point" per output control point,
// "point" = input level "," output level, both whole numbers on 0..255 (a
// zero is written "0"). Always absolute levels. The table carries the export
// time in SQL form in "date" and "lastModified".
namespace KonicaMinoltaWriter {

QByteArray build(const cCurveExportInput& input, QString* error);

// cSessionDocRoot.exportOutputCurvesKonicaMinolta (an empty path writes nothing).
ExportResult exportOutputCurvesKonicaMinolta(const cCurveExportInput& input, const QString& path);

} // namespace KonicaMinoltaWriter
