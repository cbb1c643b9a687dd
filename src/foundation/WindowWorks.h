// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>

// Where a window stands on a desktop of one or more screens. All measures are
// whole pixels of the desktop plane that the screens share: a window's rect
// is its content area, a screen's rect its whole area, and the screens are
// numbered from 0 (the first screen). Right and bottom edges are left + width
// and top + height (not QRect::right()/bottom(), which are one less).
//
// These work on plain rectangles so that they can be checked against any
// screen layout; ui/foundation/WindowPlacement.h applies them to real
// windows and screens.

namespace WindowWorks {
// True when the window's top edge lies strictly inside the screen's height,
// more than 20 pixels of it reach right of the screen's left edge, and its
// left edge lies less than 20 pixels beyond the screen's right edge. The
// bottom edge is not tested.
bool winIsIn(const QRect& window, const QRect& screen);

// A window's frame (its content and the window system's border) fitted into
// a screen's available area: narrowed and lowered to the area's size where
// the frame is larger, but never below `minimum` (the smallest frame the
// window allows), then moved the least distance that puts it wholly inside.
// A frame that cannot shrink enough keeps its top-left corner on the area.
QRect fitFrameInArea(const QRect& frame, const QRect& area, const QSize& minimum);
} // namespace WindowWorks

// The window's bounds moved 40 pixels right of and below the top-left corner
// of screen 0 when it lies on no screen (winIsIn false for all); otherwise,
// and when there is no screen at all, the bounds unchanged. The size never
// changes.
QRect ensureWindowOnscreen(const QRect& window, const QList<QRect>& screens);
// The first screen whose area holds the window's top-left corner strictly
// inside; 0 when none does.
int onWhichScreenNum(const QRect& window, const QList<QRect>& screens);
