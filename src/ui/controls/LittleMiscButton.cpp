// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/LittleMiscButton.h"

#include "ui/controls/ControlPictures.h"

#include <QPainter>

// Keeps a small button's hover and press state from mouse points its owner passes in, and paints
// it from that state. hit tests a point against the face, including its right and bottom edges.
// mouseDown and mouseDrag set the press from that test, and mouseMove sets the hover and drops a
// press once the pointer leaves. mouseUp clears the press and then acts as a move, and paint picks
// the pressed, hovered or resting mask from the two flags.
LittleMiscButton::LittleMiscButton(const QImage& data, const QImage& mask, const QImage& over,
                                   const QImage& down)
    : mask_(mask), over_(over), down_(down), pic_(data)
{
}

bool LittleMiscButton::hit(int px, int py) const
{
    if (!visible || pic_.isNull())
        return false;
    return x <= px && px <= x + pic_.width() && y <= py && py <= y + pic_.height();
}

bool LittleMiscButton::mouseDown(int px, int py)
{
    if (!visible)
        return false;
    clicked_ = hit(px, py);
    return clicked_;
}

bool LittleMiscButton::mouseDrag(int px, int py)
{
    return mouseDown(px, py);
}

bool LittleMiscButton::mouseMove(int px, int py)
{
    if (!visible)
        return false;
    const bool was = toggle_;
    toggle_ = hit(px, py);
    // A press ends when the pointer leaves, and coming back does not restore it; only mouseDown or
    // mouseDrag can set it again.
    clicked_ = clicked_ && toggle_;
    return was != toggle_;
}

bool LittleMiscButton::mouseUp(int px, int py)
{
    clicked_ = false;
    return mouseMove(px, py);
}

void LittleMiscButton::paint(QPainter& g, int originX, int originY)
{
    if (!visible || pic_.isNull())
        return;
    // Pressed takes precedence over hovered; a null mask for the chosen state paints the bare
    // face.
    const QImage& stateMask = clicked_ ? down_ : toggle_ ? over_ : mask_;
    const QRect box(originX + x, originY + y, pic_.width(), pic_.height());
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0xbb, 0xbb, 0xbb), 1.0));
    g.setBrush(QColor(0xee, 0xee, 0xee));
    g.drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
    g.drawImage(box.topLeft(), stateMask.isNull() ? pic_ : ControlPictures::masked(pic_, stateMask));
    g.restore();
}
