// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "color/Curve.h"
#include "pressmatch/Polynomial.h"

#include <memory>

// A tone curve that carries a polynomial over the input fraction 0 ... 1.
// It adds no operation of its own: a subclass sets the polynomial and
// answers lookups from it.
class cCurvePolynomial : public cCurve
{
public:
    // Null until a subclass sets it; owned by the curve.
    std::unique_ptr<cPolynomial> myPolynomial;
};
