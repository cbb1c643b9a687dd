// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/CurveExportInput.h"

#include <QByteArray>
#include <QString>

// Photoshop curves file (".acv", version 1): the identity composite curve and
// one 16-point curve per ink, C, M, Y, K, always 278 bytes, 16-bit words most
// significant byte first. Each channel's point curve is sampled at the ink
// values 255 - 17j (j = 0..15); the file's scale runs opposite to the ink
// scale, so point j stores the output 255 - S(255 - 17j), cut to a whole
// number, before the input 17j. The Delta option and the display of measured
// values do not apply to this format.
namespace PhotoshopCurvesWriter {

// The file's bytes; empty, with a message, when the curves cannot be used.
QByteArray build(const cCurveExportInput& input, QString* error);

// cSessionDocRoot.exportOutputCurvesAsPScurves: writes the file at `path`
// (an empty path writes nothing and succeeds).
ExportResult exportOutputCurvesAsPScurves(const cCurveExportInput& input, const QString& path);

} // namespace PhotoshopCurvesWriter
