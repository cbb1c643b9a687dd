// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/PrintSizing.h"
#include "foundation/QVrect.h"

class QPaintDevice;
class QWidget;
class iQVcontrol;

// Rectangles of real controls, surfaces and pages.

// A control's place in its window (left, top, width, height), as the graph
// canvases keep their area.
QVrect QVrectOfControl(const QWidget& control);
// A whole surface, (0, 0)-(width, height): a page, an image or a pixmap.
QVrect QVrectOfSurface(const QPaintDevice& surface);

namespace printing {
// The control's rectangle on the page: its place in its window stretched
// over the whole page (pass the painter's device).
QVrect calcPrintSizing(const QWidget& control, const QPaintDevice& page);
// The same for a control of the program that prints itself; it must be a
// widget (an empty rectangle otherwise).
QVrect calcPrintSizingQVi(const iQVcontrol& control, const QPaintDevice& page);
} // namespace printing
