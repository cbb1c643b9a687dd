// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/KeyboardFocus.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

const char* const kHoldName = "tonvale2KeyboardFocusHold";

bool holdsFocus(const QWidget* control)
{
    const QWidget* focus = control->window()->focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// A control kept enabled because it holds the focus: while it lives (a
// child of the control), the user's input to the control and its children
// is swallowed, and the control is disabled once the focus has left it.
class InputHold final : public QObject
{
public:
    explicit InputHold(QWidget* control) : QObject(control), m_control(control)
    {
        setObjectName(QLatin1String(kHoldName));
        qApp->installEventFilter(this);
    }

    static InputHold* of(const QWidget* control)
    {
        return static_cast<InputHold*>(
            control->findChild<QObject*>(QLatin1String(kHoldName), Qt::FindDirectChildrenOnly));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType() || !m_control)
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != m_control && !m_control->isAncestorOf(widget))
            return false;
        if (event->type() == QEvent::FocusOut) {
            // Decided once the focus has settled: a window that is no longer
            // active keeps its focus widget, which has the focus again when
            // the window comes back.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_control && !holdsFocus(m_control)) {
                        QWidget* control = m_control;
                        deleteLater();
                        control->setEnabled(false);
                    }
                },
                Qt::QueuedConnection);
            return false;
        }
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // Refused, as by a disabled control.
            event->ignore();
            return true;
        default:
            break;
        }
        if (!isUserInput(event->type()))
            return false;
        // Taken here: an ignored key or press would go on to the control's
        // parents, up to the window, whose arrow keys change the pane.
        event->accept();
        return true;
    }

private:
    QPointer<QWidget> m_control;
};

} // namespace

void KeyboardFocus::setEnabledKeepingFocus(QWidget* control, bool enabled)
{
    if (!control)
        return;
    if (enabled) {
        delete InputHold::of(control);
        control->setEnabled(true);
        return;
    }
    if (!control->isEnabled() || InputHold::of(control))
        return;
    if (holdsFocus(control))
        new InputHold(control);
    else
        control->setEnabled(false);
}

bool KeyboardFocus::takesInput(const QWidget* control)
{
    return control && control->isEnabled() && !InputHold::of(control);
}
