// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/UtilityButton.h"

#include "ui/controls/ControlPictures.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <stdexcept>

namespace {

QImage withMask(const char* picture, const char* mask)
{
    // Each picture is combined with the mask of the given name; e.g. the Add set pairs AddImage
    // with Add_mask.
    return ControlPictures::masked(ControlPictures::picture(QString::fromLatin1(picture)),
                                   ControlPictures::picture(QString::fromLatin1(mask)));
}

} // namespace

UtilityButton::UtilityButton(int type, QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // An unknown type throws out of the constructor, so no button is built.
    prepare(type);
}

void UtilityButton::SetType(int type)
{
    prepare(type);
    update();
}

void UtilityButton::prepare(int type)
{
    QImage normal;
    QImage pressed;
    QImage disabled;
    switch (type) {
    case Add:
        normal = withMask("AddImage", "Add_mask");
        pressed = withMask("Add_Pressed", "Add_Pressed_mask");
        disabled = withMask("Add_Disabled", "Add_Disabled_mask");
        break;
    case Remove:
        normal = withMask("RemoveImage", "Remove_mask");
        pressed = withMask("Remove_Pressed", "Remove_Pressed_mask");
        disabled = withMask("Remove_Disabled", "Remove_Disabled_mask");
        break;
    case ActionType:
        // The action set has no disabled picture of its own.
        normal = withMask("ActionImage", "Action_mask");
        pressed = withMask("Action_Pressed", "Action_Pressed_mask");
        disabled = normal;
        break;
    default:
        throw std::invalid_argument("UtilityButton: unknown picture set");
    }
    type_ = type;
    normal_ = normal;
    pressedPicture_ = pressed;
    disabled_ = disabled;
    // The width follows the normal picture, while the height is always kHeight, whatever the
    // picture's height.
    setFixedSize(normal_.width(), kHeight);
}

const QImage& UtilityButton::currentPicture() const
{
    // Disabled overrides every other state; the pressed picture shows only while a press is held
    // and the pointer is over the button.
    if (!isEnabled())
        return disabled_;
    return pressed_ && mouseIn_ ? pressedPicture_ : normal_;
}

bool UtilityButton::inside(QPoint p) const
{
    // Inclusive at both ends, so a point at x == width() still counts as inside.
    return 0 <= p.x() && p.x() <= width() && 0 <= p.y() && p.y() <= height();
}

void UtilityButton::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    g.drawImage(0, 0, currentPicture());
}

void UtilityButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    mouseIn_ = true;
    update();
}

void UtilityButton::mouseMoveEvent(QMouseEvent* event)
{
    // While pressed the pointer may leave and come back: the pressed look
    // follows it.
    const bool in = pressed_ ? inside(event->position().toPoint()) : true;
    if (in != mouseIn_) {
        mouseIn_ = in;
        update();
    }
}

void UtilityButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    // The signal needs a left press that began here, an enabled button and a release inside; the
    // pressed look clears in every case.
    if (wasPressed && isEnabled() && inside(event->position().toPoint()))
        emit action();
}

void UtilityButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    mouseIn_ = true;
    update();
}

void UtilityButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    mouseIn_ = false;
    update();
}

void UtilityButton::keyPressEvent(QKeyEvent* event)
{
    // Ignored so the key goes on to the parent window.
    event->ignore();
}

void UtilityButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Repaints so the disabled picture appears or disappears at once.
    if (event->type() == QEvent::EnabledChange)
        update();
}
