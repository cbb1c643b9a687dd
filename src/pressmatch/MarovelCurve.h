// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pressmatch/CurvePolynomial.h"

#include <array>
#include <cstdint>
#include <optional>

// The tone curve of one press-matching code: a series letter A ... H
// (series 1 ... 8) picks a curve shape, and a number 20 ... 70 is the output
// in percent at 50 % input (magnitude = number / 100).
//
// The series' quadratics in the magnitude give the output at 10 % and 75 %
// input; one fourth-order polynomial is fitted exactly through (0, 0),
// (0.1, v10), (0.5, magnitude), (0.75, v75) and (1, 1), and every lookup
// evaluates it on the 0 ... 255 scale, without clamping. The control points
// and working curve of cCurve stay empty; empty() is nevertheless false.
//
// A series outside 1 ... 8 gives 0 at 10 % and 75 %. A magnitude outside
// 0 ... 1 (or not a number) is refused with a message: the curve then has no
// polynomial and every lookup answers 0.0.
//
// Immutable once constructed, so lookups from several threads need no lock.
class cMarovelCurve : public cCurvePolynomial
{
public:
    // Row 0 holds the inputs, row 1 the outputs, as fractions 0 ... 1.
    using StdPoints = std::array<std::array<double, 5>, 2>;

    double magnitude = 0.0;  // output at 50 % input, as a fraction
    std::int32_t series = 0; // 1 ... 8 for A ... H

    cMarovelCurve(double magnitude, std::int32_t series);

    // Checks and stores magnitude and series, then gives the five points the
    // polynomial goes through; nothing (after a message) for a magnitude
    // outside 0 ... 1, which is then not stored.
    std::optional<StdPoints> generateStdPoints(double magnitude, std::int32_t series);
    // Output at 10 % and at 75 % input for the stored magnitude and series.
    double calc10pcDerivation() const;
    double calc75pcDerivation() const;

    // Input and result on 0 ... 255.
    double lookup(double value) override;
    bool empty() const override { return false; }
};
