// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Window tests only: a click on a window's close box, as the platform hands
// it to Qt. QWindow::close() and QWidget::close() are not that: Qt lets them
// through to a window that a modal window blocks, where it drops a click on
// the close box without a word.

#include "support/PlatformInput.h"

// The window manager's close box clicked on `window`, delivered before this
// returns. True when the window accepted the close (it goes).
inline bool clickCloseBox(QWindow* window)
{
    return QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
}
