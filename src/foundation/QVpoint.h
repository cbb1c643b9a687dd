// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/RGBColor.h"

// A point of a drawing surface (y grows downwards) with the colour it is
// plotted in. The graph canvases keep lists of them; QVrect maps and clamps
// them in place.
class QVpoint
{
public:
    QVpoint() = default;
    QVpoint(double x, double y) : x(x), y(y) {}
    QVpoint(double x, double y, RGBColor color) : plotColor(color), x(x), y(y) {}

    RGBColor plotColor; // black unless given
    double x = 0;
    double y = 0;

    // Clamps each coordinate; the lower bound is tested first, so with
    // xMin > xMax a value below xMin ends at xMin.
    void constrain(double xMin, double yMin, double xMax, double yMax);
    // Rounds both coordinates towards minus infinity (they stay doubles).
    void floor();
    // Copies the other point's position; this point keeps its own colour.
    void load(const QVpoint& other);
    void load(double newX, double newY);
};
