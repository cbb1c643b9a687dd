// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QPainter;
class QVrect;

// The program's own controls that can print themselves into a rectangle of a
// page and bring their own state up to date. Every implementer is a widget
// (the push button), so a holder may treat it as one; the printing of a
// window (printing::calcPrintSizingQVi) relies on that.
//
// The two operations are "print" and "update" of the drawing code; they
// carry a suffix so that they do not hide QWidget::update in implementers.
class iQVcontrol
{
public:
    virtual ~iQVcontrol() = default;
    // Draws the control into the rectangle r of the page g.
    virtual void printQV(QPainter& g, const QVrect& r) = 0;
    // Brings the control's enabled state up to date.
    virtual void updateQV() = 0;
};
