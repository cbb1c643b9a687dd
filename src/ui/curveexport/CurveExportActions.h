// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/RunCurveExport.h"

class QWidget;
class cSessionDocRoot;

// What a run pane's Export button and its "Export Measurement File..."
// command do: ask for a destination through the save dialog (SaveDialogs),
// hand it to the run's writer and tell the user the result through
// UserMessages: the file written, or the writer's message. A cancelled
// dialog ends the export silently. Nothing here formats curve data.
namespace CurveExportActions {

enum class Outcome { Cancelled, Written, Failed };

Outcome exportCurves(QWidget* parent, const cSessionDocRoot& run, RunCurveExport::Format format,
                     bool optionKey = false);

// The run's selected measurement set as measurement text, proposing the
// set's name; nothing at all (Cancelled) when no set is selected.
Outcome exportSelectedMeasurementSet(QWidget* parent, cSessionDocRoot& run);

} // namespace CurveExportActions
