// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

class QVpoint;

// A rectangle of a drawing surface in floating-point units (pixels of a
// window, points of a page), given by its corners: (x1, y1) top-left and
// (x2, y2) bottom-right, y growing downwards. No operation reorders the
// corners, so width and height may be zero or negative.
//
// Fitting operations accumulate a scale factor (`scale`) and an origin offset
// (`xOffSet`, `yOffSet`) on the rectangle; `translate` measures points from
// that offset. Every operation changes this rectangle (or the point it is
// given) in place unless it returns a new one.
//
// The constructors of the drawing code that take a window control, a
// graphics context or a picture are in ui/foundation/PrintLayout.h; here
// they take the control's bounds or the surface's size.
class QVrect
{
public:
    // (0, 0)-(0, 0), scale 1.
    QVrect() = default;
    // The two corners, in this order; scale 1, offsets 0.
    QVrect(double x1, double y1, double x2, double y2);
    // A control's place in its window: x1 = left, y1 = top, then the width
    // and height are assigned as by setWidth and setHeight.
    explicit QVrect(const QRect& controlBounds);
    // A whole surface (graphics context or picture): (0, 0)-(width, height).
    explicit QVrect(const QSize& surfaceSize);

    double scale = 1.0; // accumulated by center and scaleBy only
    double x1 = 0;
    double x2 = 0;
    double xOffSet = 0;
    double y1 = 0;
    double y2 = 0;
    double yOffSet = 0;

    // Fits r's aspect ratio into this rectangle's whole-unit size, centred,
    // measured from the origin (0, 0) rather than from the former corner.
    void center(const QVrect& r);
    QVrect clone() const { return *this; }
    // Gives this rectangle r's aspect ratio by shortening one side; the
    // top-left corner stays.
    void constrainAspect(const QVrect& r);
    // Moves p into the rectangle, whichever way round the corners lie.
    void constrainPoint(QVpoint& p) const;
    double height() const { return y2 - y1; }
    void setHeight(double h) { y2 = y1 + h; }
    // All four edges belong to the rectangle.
    bool isIn(double x, double y) const;
    // As the control-bounds constructor, on this rectangle: scale back to 1,
    // offsets kept.
    void load(const QRect& controlBounds);
    // Sets the corners; scale and offsets kept. `set` is the same operation.
    void load(double newX1, double newY1, double newX2, double newY2);
    void set(double newX1, double newY1, double newX2, double newY2) { load(newX1, newY1, newX2, newY2); }
    // Moves both corners and the origin offsets.
    void offset(int dx, int dy);
    // Zero-based number of the cell holding (x, y) in a grid of columns x rows
    // equal cells laid row by row from the top-left. Points on the right or
    // bottom edge fall into the last column or row; points outside give
    // numbers outside the grid (negative left of or above it).
    int patchNum0(double x, double y, int columns, int rows) const;
    // Exact comparison of a picture's size (divided by factor unless factor
    // is 0) with this rectangle's size.
    bool sameSize(const QSize& picture, double factor) const;
    // Grows or shrinks about the top-left corner and multiplies `scale` by f.
    // This is the drawing code's operation "scale", named apart from the
    // accumulated factor.
    void scaleBy(double f);
    // Grows or shrinks about the centre; `scale` is left alone.
    void scaleC(double f);
    // Maps p in place from this rectangle's frame (measured from the origin
    // offsets) into dest's corners. The flag plays no part in the result.
    void translate(QVpoint& p, const QVrect& dest, bool flag = false) const;
    double width() const { return x2 - x1; }
    // Integer widths only, as the canvases set them.
    void setWidth(int w) { x2 = x1 + w; }
};
