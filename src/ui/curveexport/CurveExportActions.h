// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/RunCurveExport.h"

#include <functional>

class QWidget;
class cSessionDocRoot;

// What a run pane's Export button and its "Export Measurement File..."
// command do: ask for a destination through the save dialog (SaveDialogs),
// hand it to the run's writer and tell the user the result through
// UserMessages: the file written, or the writer's message. A cancelled
// dialog ends the export silently. Nothing here formats curve data.
namespace CurveExportActions {

enum class Outcome { Cancelled, Written, Failed };

// The save dialog comes in its turn within `parent`'s window and goes with
// `parent`; the export goes on from its answer (unless the run has gone
// meanwhile), and `done` follows with the outcome.
using Done = std::function<void(Outcome)>;
void exportCurves(QWidget* parent, const cSessionDocRoot& run, RunCurveExport::Format format,
                  bool optionKey = false, Done done = {});

// The run's selected measurement set as measurement text, proposing the
// set's name; nothing at all (Cancelled) when no set is selected.
void exportSelectedMeasurementSet(QWidget* parent, cSessionDocRoot& run, Done done = {});

} // namespace CurveExportActions
