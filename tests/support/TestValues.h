// SPDX-License-Identifier: GPL-3.0-or-later
// Small builders of values that many tests write inline.
#pragma once

#include "color/Curve.h"

#include <QString>

#include <initializer_list>
#include <memory>
#include <utility>

// A text written in a test as a UTF-8 literal (the model does not convert
// from char strings implicitly).
inline QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// A tone curve through the given (x, y) control points.
inline std::shared_ptr<cCurve> curveOf(std::initializer_list<std::pair<double, double>> points)
{
    auto curve = std::make_shared<cCurve>();
    for (const auto& [x, y] : points)
        curve->appendControlPoint(x, y);
    return curve;
}
