// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/CurveExportInput.h"

#include <QByteArray>
#include <QString>

// Apogee curve set XML: a "CurveSet" root with one "Curve" per ink, each with
// the 256-level transfer curve in percent, the output control points as
// stimuli ("#.0") with the wanted output at each, and a fixed
// "CurveProperties" block. Always absolute values: the Delta option and the
// display of measured values do not apply.
namespace ApogeeWriter {

QByteArray build(const cCurveExportInput& input, QString* error);

// cSessionDocRoot.exportOutputCurvesApogee (an empty path writes nothing).
ExportResult exportOutputCurvesApogee(const cCurveExportInput& input, const QString& path);

} // namespace ApogeeWriter
