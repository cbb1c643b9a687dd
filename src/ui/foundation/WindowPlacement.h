// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/WindowWorks.h"

class QScreen;
class QWidget;

// Window placement (foundation/WindowWorks.h) applied to real windows and
// the screens of the desktop, screen 0 being the primary screen. A window's
// bounds are its content area (QWidget::geometry of a top-level window).

// The rectangles of the desktop's screens, in the order of QGuiApplication::screens().
QList<QRect> screenRects();

// Moves the window 40 pixels right of and below the top-left corner of
// screen 0 when it lies on no screen; its size stays.
void ensureWindowOnscreen(QWidget* window);
int onWhichScreenNum(QWidget* window);
// The screen numbered onWhichScreenNum, or nullptr without screens.
QScreen* onWhichScreen(QWidget* window);

// The screen that shows the window's parent, for a window without parent its
// own screen, else the primary screen.
QScreen* parentScreen(const QWidget* window);
// Fits a top-level window, frame included, into the available area of its
// parent's screen (WindowWorks::fitFrameInArea). A window that was never
// placed by its code is centred over its parent, or on that screen.
void placeOnParentScreen(QWidget* window);
// Makes every top-level window of the application go through
// placeOnParentScreen whenever it is shown; once is enough.
void keepWindowsOnScreen();

// The window a dialog or message belongs to, which it opens over: the
// window of `hint` (a menu counts as the window of its menu bar), else the
// modal dialog in front, else the active window, else the session window
// in front. Null when no window is shown.
QWidget* dialogParent(QWidget* hint = nullptr);

// Where a new main window of the program opens: its place, moved down and
// right past every other shown window of its kind that sits at the same
// place, and kept on the screen (back to the top-left of the screen's area
// when the next step would leave it).
void placeApartFrom(QWidget* window, const QList<QWidget*>& others);

namespace WindowWorks {
bool winIsIn(const QWidget* window, const QScreen* screen);
// Kept for the preferences window, which calls it when it opens; the window
// system places new windows itself, so it does nothing.
void positionWindow(QWidget* window, bool flag);
} // namespace WindowWorks
