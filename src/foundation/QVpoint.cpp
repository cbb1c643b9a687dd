// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/QVpoint.h"

#include <cmath>

void QVpoint::constrain(double xMin, double yMin, double xMax, double yMax)
{
    if (x < xMin)
        x = xMin;
    else if (x > xMax)
        x = xMax;
    // y is clamped apart from x, so a point outside on both axes goes to the nearest corner: with
    // bounds 0..100 on each axis, (-5, 900) becomes (0, 100).
    if (y < yMin)
        y = yMin;
    else if (y > yMax)
        y = yMax;
}

void QVpoint::floor()
{
    x = std::floor(x);
    y = std::floor(y);
}

void QVpoint::load(const QVpoint& other)
{
    x = other.x;
    y = other.y;
}

void QVpoint::load(double newX, double newY)
{
    x = newX;
    y = newY;
}
