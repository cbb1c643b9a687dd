// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/PrintLayout.h"

#include "foundation/Log.h"
#include "ui/foundation/iQVcontrol.h"

#include <QPaintDevice>
#include <QWidget>

namespace {

// The control's bounds in the coordinates of its window, however deeply it
// sits in containers.
QRect boundsInWindow(const QWidget& control)
{
    // A window is its own origin, so it sits at (0, 0); any other control maps its top-left
    // through every parent up to the window, e.g. a button at (10, 5) in a frame at (20, 30) of
    // the window gives (30, 35).
    const QWidget* window = control.window();
    const QPoint topLeft = window == &control ? QPoint(0, 0) : control.mapTo(window, QPoint(0, 0));
    return QRect(topLeft, control.size());
}

} // namespace

QVrect QVrectOfControl(const QWidget& control)
{
    return QVrect(boundsInWindow(control));
}

QVrect QVrectOfSurface(const QPaintDevice& surface)
{
    return QVrect(QSize(surface.width(), surface.height()));
}

QVrect printing::calcPrintSizing(const QWidget& control, const QPaintDevice& page)
{
    // Passes the control's window-relative bounds, its window's size and the page's device size to
    // the overload that stretches the first over the third.
    return calcPrintSizing(boundsInWindow(control), control.window()->size(),
                           QSize(page.width(), page.height()));
}

QVrect printing::calcPrintSizingQVi(const iQVcontrol& control, const QPaintDevice& page)
{
    // Only a control that is also a QWidget has bounds in a window; anything else is logged and
    // gives an empty rectangle.
    const auto* widget = dynamic_cast<const QWidget*>(&control);
    if (!widget) {
        App::debugLog(QStringLiteral("calcPrintSizingQVi: the control is not a widget"));
        return QVrect();
    }
    return calcPrintSizing(*widget, page);
}
