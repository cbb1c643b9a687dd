// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class cSessionDocCurve;

// The run's output curves as rows of an HTML table (the template supplies
// the table element): a header row and one row per output control point,
// Entry and C, M, Y, K in percent, every second row carrying the class
// "trans50"; or, while the run's press-matching output is active, twelve
// rows of its press-matching codes. Empty before the run's final curves
// exist or while no measurement set is included. The run is only read.
namespace OutputCurveTable {
QString reportOutputCurveSet(const cSessionDocCurve& run);
}
