// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/KeyboardFocus.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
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

// The control's palette drawn as unavailable: its active and inactive
// colours are its disabled ones, so that it and its children look as a
// disabled control does while they keep the focus.
QPalette heldPalette(QPalette palette)
{
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        if (r == QPalette::NoRole)
            continue;
        const QBrush disabled = palette.brush(QPalette::Disabled, r);
        palette.setBrush(QPalette::Active, r, disabled);
        palette.setBrush(QPalette::Inactive, r, disabled);
    }
    return palette;
}

// A control kept enabled because it holds the focus: while it lives (a
// child of the control), the user's input to the control and its children
// is swallowed, the control is drawn as unavailable, and it is disabled once
// the focus has left it.
class InputHold final : public QObject
{
public:
    explicit InputHold(QWidget* control)
        : QObject(control), m_control(control), m_ownPalette(control->testAttribute(Qt::WA_SetPalette)),
          m_palette(control->palette())
    {
        setObjectName(QLatin1String(kHoldName));
        control->setPalette(heldPalette(control->palette()));
        qApp->installEventFilter(this);
    }

    static InputHold* of(const QWidget* control)
    {
        return static_cast<InputHold*>(
            control->findChild<QObject*>(QLatin1String(kHoldName), Qt::FindDirectChildrenOnly));
    }

    // Gives the control back as it was, and goes.
    void end()
    {
        qApp->removeEventFilter(this);
        if (m_control)
            m_control->setPalette(m_ownPalette ? m_palette : QPalette());
        deleteLater();
        // Not found again meanwhile.
        setObjectName(QString());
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
                    if (m_control && !holdsFocus(m_control) && !objectName().isEmpty()) {
                        QWidget* control = m_control;
                        end();
                        control->setEnabled(false);
                    }
                },
                Qt::QueuedConnection);
            return false;
        }
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Not claimed: the key goes to the window's shortcuts, and where
            // none takes it, to the control, which swallows it.
            event->ignore();
            return true;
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
    bool m_ownPalette;
    QPalette m_palette;
};

} // namespace

void KeyboardFocus::setEnabledKeepingFocus(QWidget* control, bool enabled)
{
    if (!control)
        return;
    if (enabled) {
        if (InputHold* hold = InputHold::of(control))
            hold->end();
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

void KeyboardFocus::setAvailable(QWidget* control, bool available, bool busy)
{
    if (!control)
        return;
    if (available) {
        setEnabledKeepingFocus(control, !busy);
        return;
    }
    // A lasting state: disabled and drawn so; the focus moves on.
    if (InputHold* hold = InputHold::of(control))
        hold->end();
    control->setEnabled(false);
}

bool KeyboardFocus::takesInput(const QWidget* control)
{
    if (!control || !control->isEnabled())
        return false;
    for (const QWidget* w = control; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (InputHold::of(w))
            return false;
    return true;
}
