// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/QVrect.h"

#include <QRect>
#include <QSize>

// Printing a window stretches it over the whole page: each control keeps its
// place and size relative to its window, separately in width and in height.
// ui/foundation/PrintLayout.h takes these measures from real controls and
// pages.
namespace printing {
// The page rectangle of a control: control = its left, top, width and
// height in its window's coordinates; window and page = their sizes. Each
// coordinate is (position / window size) x page size in doubles, nothing
// rounded. A window of zero width or height gives infinite or NaN corners.
QVrect calcPrintSizing(const QRect& control, const QSize& window, const QSize& page);
} // namespace printing
