// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Window tests only: input as the platform hands it to Qt, for the kinds of
// input QTest has no window-level entry for (a close box, a wheel).

#include <QEventLoop>
#include <QPoint>
#include <QPointF>
#include <QWindow>

// The platform's entries, as QtGui exports them. Their header
// (qpa/qwindowsysteminterface.h) comes only with Qt's private headers, which
// the program does not build with; these are the functions the tests use.
class QWindowSystemInterface
{
public:
    struct SynchronousDelivery;
    template <typename Delivery> static bool handleCloseEvent(QWindow* window);
    static bool handleWheelEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                 QPoint pixelDelta, QPoint angleDelta, Qt::KeyboardModifiers mods,
                                 Qt::ScrollPhase phase, Qt::MouseEventSource source);
    static bool flushWindowSystemEvents(QEventLoop::ProcessEventsFlags flags);
};

// One notch of a mouse wheel over `at` (in `window`'s coordinates), turned
// towards the user (down) or away from the user (up), delivered before this
// returns: Qt hands it to the widget under the pointer.
inline void turnWheel(QWindow* window, QPoint at, bool down)
{
    QWindowSystemInterface::handleWheelEvent(window, QPointF(at), QPointF(window->mapToGlobal(at)), QPoint(),
                                             QPoint(0, down ? -120 : 120), Qt::NoModifier, Qt::NoScrollPhase,
                                             Qt::MouseEventNotSynthesized);
    QWindowSystemInterface::flushWindowSystemEvents(QEventLoop::AllEvents);
}
