// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

class QPainter;

// A small picture button on a light round backing that its owner paints and
// feeds with the mouse (the tab strip's overflow button, a tab's close box).
// Points are in the owner's coordinates, the same space as x and y; the
// sensitive area includes the right and bottom edge lines.
class LittleMiscButton
{
public:
    // The face and the masks at rest, hovered and pressed. A null face makes
    // a button that is never hit and paints nothing.
    LittleMiscButton(const QImage& data, const QImage& mask, const QImage& over, const QImage& down);
    virtual ~LittleMiscButton() = default;

    int x = 0;
    int y = 0;
    bool visible = true;

    int width() const { return pic_.width(); }
    int height() const { return pic_.height(); }
    bool isPressed() const { return clicked_; }
    bool isHovered() const { return toggle_; }

    // The point is on the button (and it is now pressed).
    virtual bool mouseDown(int px, int py);
    // As mouseDown: a drag back onto the button presses it again.
    virtual bool mouseDrag(int px, int py);
    // The hover state changed; leaving the button also ends a press.
    virtual bool mouseMove(int px, int py);
    // Ends any press; answers whether the hover state changed.
    virtual bool mouseUp(int px, int py);
    // Draws the button with its corner at (originX + x, originY + y).
    virtual void paint(QPainter& g, int originX, int originY);

private:
    bool hit(int px, int py) const;

    QImage mask_;
    QImage over_;
    QImage down_;
    QImage pic_;
    bool clicked_ = false;
    bool toggle_ = false;
};
