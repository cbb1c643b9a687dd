// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/CgatsCurvesWriter.h"
#include "export/CurveExportInput.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Per-channel curve tables: four plain text files in one folder, named after
// the folder and the ink ("<folder> Cyan.txt", ... "Magenta", "Yellow",
// "Black"), each with one line per output control point: the position in
// percent ("-##.00"), a tab and the channel value in the pattern of the CGATS
// curve text. The values are those of the CGATS export of the same run.
namespace ChannelTablesWriter {

// The text of one channel's table (0 cyan ... 3 black) from the rows of the
// CGATS working set; empty for a run without output control points.
QByteArray tableText(const std::vector<CgatsCurvesWriter::Row>& rows, int channel, int savingPrecision);

// cSessionDocRoot.exportOutputCurvesSingleRaw: makes the folder when it does
// not exist and writes the four tables into it (an empty path writes nothing
// and succeeds). The four are written as one set (SafeFileSetWriter): they
// all replace the tables of an earlier export, or, when one cannot be
// written, none does and the result says why. Other files in the folder
// stay. A path that names a file instead of a folder is refused.
ExportResult exportOutputCurvesSingleRaw(const cCurveExportInput& input, const QString& folderPath);

} // namespace ChannelTablesWriter
