// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/SimulatedPress.h"

#include <vector>

// A second simulated press, built like a printer profile rather than like the
// cellular model of SimulatedPress, so that a calculation that only works on
// one model's quirks shows up on the other.
//
// Model: each ink's device value first goes through a smooth input curve (a
// monotone cubic through that ink's single-ink ramp, normalised to 0..1 by
// the square root of the tristimulus component the ink absorbs most); then
// L*a*b* is interpolated with natural cubic splines along C, M and Y over the
// CMY grid of each black level of the characterization data, and with a
// natural cubic spline across the black levels. Grid patches are reproduced
// exactly; every other patch of the GRACoL 2006 data within 0.6 dE76.
class SmoothPress : public PressModel
{
public:
    explicit SmoothPress(const std::vector<Patch>& characterization);

    static const SmoothPress& gracol2006();

    Triple printXYZ(const CMYK& cmyk) const override;
    Triple printLabNominal(const CMYK& cmyk) const;

private:
    struct Level
    {
        double area = 0;              // of the black level on the black input curve
        std::vector<double> nodes;    // grid values, percent
        std::vector<double> axis[3];  // grid values on the C, M, Y input curves
        std::vector<Triple> lab;      // [c][m][y], y fastest
        std::vector<Triple> secondY;  // spline second derivatives along y
    };

    double input(int ink, double value) const;
    Triple levelLab(const Level& level, const double areas[3]) const;

    // Per ink: (value, normalised effect) knots and the monotone cubic slopes.
    struct InputCurve
    {
        std::vector<double> x, y, slope;
    };
    InputCurve m_input[4];
    std::vector<Level> m_levels;
};
