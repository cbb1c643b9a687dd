// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/QVrect.h"

#include "foundation/QVpoint.h"

#include <cmath>
#include <limits>

namespace {

// The whole part of a value as a 32-bit integer. A rectangle of zero size
// makes the callers divide by zero; such values end at 0 (NaN) or at the
// nearest end of the range rather than in an undefined conversion.
int wholePart(double value)
{
    if (std::isnan(value))
        return 0;
    // Inside the range the value is truncated towards zero, so 2.9 gives 2 and -2.9 gives -2.
    // Infinities from a division by zero end at these clamps.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

QVrect::QVrect(double x1, double y1, double x2, double y2) : x1(x1), x2(x2), y1(y1), y2(y2) {}

QVrect::QVrect(const QRect& controlBounds)
{
    load(controlBounds);
}

QVrect::QVrect(const QSize& surfaceSize)
    : x2(static_cast<double>(surfaceSize.width())), y2(static_cast<double>(surfaceSize.height()))
{
}

void QVrect::center(const QVrect& r)
{
    const int W = wholePart(width());
    const int H = wholePart(height());
    const double a = r.width() / r.height();
    const double b = static_cast<double>(W) / static_cast<double>(H);
    double f = 0;
    // Here r is narrower than this rectangle, so its height fills H and margins m go left and
    // right. For example, with this rectangle 200 x 100 and r 100 x 100, a = 1, b = 2, f = 1 and m
    // = 50, giving corners (50, 0)-(150, 100) and xOffSet raised by 50.
    if (a < b) {
        f = H / r.height();
        const double m = (W - f * r.width()) / 2;
        x1 = m;
        y1 = 0;
        x2 = x1 + (W - 2 * m);
        y2 = H;
        xOffSet += m;
    } else {
        f = W / r.width();
        const double m = (H - f * r.height()) / 2;
        x1 = 0;
        y1 = m;
        x2 = W;
        y2 = y1 + (H - 2 * m);
        yOffSet += m;
    }
    // f converts r's units into this rectangle's units and is folded into the accumulated scale.
    scale = scale * f;
}

void QVrect::constrainAspect(const QVrect& r)
{
    const int W = wholePart(width());
    const int H = wholePart(height());
    const double k = r.height() / r.width();
    const double theirs = r.width() / r.height();
    const double mine = static_cast<double>(W) / static_cast<double>(H);
    // The comparison is exact; otherwise the side that is too long is cut. With this rectangle 200
    // x 100 and r 100 x 100, theirs is 1 and mine is 2, so x2 = x1 + 100 / 1.
    if (theirs == mine)
        return;
    if (theirs < mine)
        x2 = x1 + H / k;
    else
        y2 = y1 + W * k;
}

void QVrect::constrainPoint(QVpoint& p) const
{
    // With x1 > x2 the bounds swap roles, and x1 becomes the upper limit.
    if (x1 < x2) {
        if (p.x < x1)
            p.x = x1;
        else if (p.x > x2)
            p.x = x2;
    } else {
        if (p.x > x1)
            p.x = x1;
        else if (p.x < x2)
            p.x = x2;
    }
    if (y1 < y2) {
        if (p.y < y1)
            p.y = y1;
        else if (p.y > y2)
            p.y = y2;
    } else {
        if (p.y > y1)
            p.y = y1;
        else if (p.y < y2)
            p.y = y2;
    }
}

bool QVrect::isIn(double x, double y) const
{
    // This needs x1 <= x2 and y1 <= y2; with reversed corners no point is in.
    return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

void QVrect::load(const QRect& controlBounds)
{
    x1 = controlBounds.x();
    y1 = controlBounds.y();
    setWidth(controlBounds.width());
    setHeight(controlBounds.height());
    scale = 1.0;
}

void QVrect::load(double newX1, double newY1, double newX2, double newY2)
{
    x1 = newX1;
    y1 = newY1;
    x2 = newX2;
    y2 = newY2;
}

void QVrect::offset(int dx, int dy)
{
    x1 += dx;
    x2 += dx;
    xOffSet += dx;
    y1 += dy;
    y2 += dy;
    yOffSet += dy;
}

int QVrect::patchNum0(double x, double y, int columns, int rows) const
{
    // For example, with x1 = 0, width 100 and 4 columns, x = 60 gives floor(2.4) = 2, and x = 100
    // gives 4, which is pulled back to 3. The values stay in long long, so row * columns cannot
    // overflow before the clamp.
    long long col = wholePart(std::floor((x - x1) / width() * columns));
    if (col == columns)
        col = columns - 1;
    long long row = wholePart(std::floor((y - y1) / height() * rows));
    if (row == rows)
        row = rows - 1;
    // Far outside the grid the number would leave the 32-bit range.
    const long long number = row * columns + col;
    if (number > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (number < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(number);
}

bool QVrect::sameSize(const QSize& picture, double factor) const
{
    const double w = picture.width();
    const double h = picture.height();
    if (factor == 0)
        return w == width() && h == height();
    return w / factor == width() && h / factor == height();
}

void QVrect::scaleBy(double f)
{
    const double W = width();
    const double H = height();
    // Only the far corner moves: width 100 and f = 1.5 move x2 by 50.
    x2 += W * f - W;
    y2 += H * f - H;
    scale = scale * f;
}

void QVrect::scaleC(double f)
{
    const double W = width();
    const double H = height();
    const double dW = W * f - W;
    const double dH = H * f - H;
    // Half the change goes to each side: width 100 and f = 1.5 give dW = 50, moving x1 down 25 and
    // x2 up 25.
    x1 -= dW / 2;
    y1 -= dH / 2;
    x2 += dW / 2;
    y2 += dH / 2;
}

void QVrect::translate(QVpoint& p, const QVrect& dest, bool flag) const
{
    Q_UNUSED(flag);
    // The offset is subtracted instead of x1, while the span is x2 - x1. This rectangle 0..100
    // with xOffSet 0 and dest 0..200 maps x = 50 to 100.
    p.x = dest.x1 + (p.x - xOffSet) / (x2 - x1) * (dest.x2 - dest.x1);
    p.y = dest.y1 + (p.y - yOffSet) / (y2 - y1) * (dest.y2 - dest.y1);
}
