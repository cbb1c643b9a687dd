// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

// The compiled-in spectral tables of the curve class and the colour
// temperature. Colorimetric tables have 41 samples, 380 ... 780 nm every
// 10 nm; density filter tables have 39 samples, 340 ... 720 nm every 10 nm.
namespace SpectralTables {

using Table41 = std::array<double, 41>;
using Table39 = std::array<double, 39>;

// CIE 1931 2-degree and CIE 1964 10-degree colour-matching functions (4 decimals).
const Table41& observer2x();
const Table41& observer2y();
const Table41& observer2z();
const Table41& observer10x();
const Table41& observer10y();
const Table41& observer10z();
// Daylight at exactly 5000 K (2 decimals) and CIE D65 (1 decimal), 100 at 560 nm.
const Table41& illuminantD50();
const Table41& illuminantD65();
// Tristimulus weighting factors for D50 and the 2-degree observer at 10 nm.
const Table41& weightingD50x();
const Table41& weightingD50y();
const Table41& weightingD50z();

// Status T and Status E filters (1 red, 2 green, 3 blue): base-10 logarithms
// of the relative spectral weight. nullptr for any other filter number.
const Table39* statusT(int filter);
const Table39* statusE(int filter);
// Linear visual weighting: the CIE 1931 y-bar, 0 at 340 and 350 nm.
const Table39& isoVisual();

// One isotemperature line of Robertson's method: reciprocal temperature in
// inverse megakelvin, CIE 1960 (u, v) on the Planckian locus, slope t.
struct RobertsonLine
{
    double mired, u, v, t;
};
const std::array<RobertsonLine, 31>& robertsonLines();

} // namespace SpectralTables
