// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/CurveExportInput.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// CGATS curve text: one row per output control point with the four channel
// values in percent (or, with the Delta option, the correction in percentage
// points), after a comment block that says which run the values belong to and
// how gray balance was set. The file begins with the quoted creator line
// "File created by Tonvale2", as this export has always begun, and gives the
// field count ("NUMBER_OF_FIELDS 6") before the data format. A CGATS reader
// that takes the first line for the sheet type (lcms2's) refuses the file as
// written; with a sheet type there it reads the rest, which needs the field
// count. The per-channel tables carry the same rows, one ink per file.
namespace CgatsCurvesWriter {

// One row of the working set.
struct Row
{
    QString name;       // the point's position in percent, "-##.00"
    double values[4]{}; // C, M, Y, K as written (percent or delta)
};

// The rows of the export, read from the display point curves; nullopt, with
// a message, when the curves cannot be used.
std::optional<std::vector<Row>> workingSet(const cCurveExportInput& input, QString* error);

// The number pattern of the values: "-#" and, for a precision above 0, a
// point and that many zeros. The precision is capped at 15 decimals.
QString valuePattern(int savingPrecision);

// The whole text; empty, with a message, when nothing can be written (no
// usable curves, or no output control points).
QByteArray build(const cCurveExportInput& input, QString* error);

// cSessionDocRoot.exportOutputCurvesCGATS: writes the text at `path` (an
// empty path writes nothing and succeeds).
ExportResult exportOutputCurvesCGATS(const cCurveExportInput& input, const QString& path);

} // namespace CgatsCurvesWriter
