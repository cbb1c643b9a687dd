// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/CurveExportInput.h"

#include <QByteArray>
#include <QString>

// TED transfer-curve XML: a "TransferCurveSet" root with one "TransferCurve"
// per ink (Cyan, Magenta, Yellow, Black), attributes "Separation" then
// "Curve". The curve is the list "in out in out ..." in percent at the output
// control points; with the Delta option each output is out - in.
namespace TEDWriter {

QByteArray build(const cCurveExportInput& input, QString* error);

// cSessionDocRoot.exportOutputCurvesTED (an empty path writes nothing).
ExportResult exportOutputCurvesTED(const cCurveExportInput& input, const QString& path);

} // namespace TEDWriter
