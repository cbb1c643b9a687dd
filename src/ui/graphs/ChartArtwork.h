// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>
#include <QImage>

// The charts' own small pictures, drawn in code once and kept for the run.
namespace chartart {

enum class Button { Move, ZoomIn, Expand, Contract };

// A control-bar button, 27 x 28 pixels, its transparency built in.
const QImage& controlBarButton(Button button);
// The band under north-facing tabs, used when a bound strip gives none.
const QImage& tabSeparator();
// The magnifier cursors, with a plus or a minus.
QCursor magnifierCursor(bool plus);

} // namespace chartart
