// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class QVcolor;

// A run's gray-balance aim: the a* and b* a near-neutral patch should have at
// a given cyan tone value (0..255). The aim is a straight line from the paper
// (or a custom gray) at cyan 0 to neutral (or the measured C+M+Y solid) at
// cyan 255. The G7 calculation sets the inputs from the run's options and
// averaged measurements before each use; the aim itself is never saved.
class cGrayAimCurve
{
public:
    // The value that marks a missing aim: a patch the aim needs was not
    // measured.
    static constexpr double kMissing = -128.0;

    bool customBlack = false;
    bool customGray = false;
    double customGrayA = 0.0;
    double customGrayB = 0.0;
    std::shared_ptr<QVcolor> realMediaBlack; // C, M, Y 100 %, K 0
    std::shared_ptr<QVcolor> realMediaWhite; // paper

    virtual ~cGrayAimCurve() = default;

    virtual double aValueForC255(double c) const;
    virtual double bValueForC255(double c) const;
};
