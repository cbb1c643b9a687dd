// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

// The colorimetric formulas of the colour classes on plain numbers: CIE 1976
// L*a*b* and its inverse, hue angles and the colour differences. No
// allocation (but for the largest difference within a set) and no Qt types:
// the patch classes, the lists and the benchmarks call them in tight loops.
//
// XYZ is relative to a white whose Y is 1. Every formula is evaluated in
// double precision in the order written in ColorMath.cpp.
namespace ColorMath {

struct XYZ
{
    double X = 0.0, Y = 0.0, Z = 0.0;
};

struct Lab
{
    double L = 0.0, a = 0.0, b = 0.0;
};

// The D50 white of every L*a*b* a colour value derives on its own.
inline constexpr XYZ kD50White{0.9642944, 1.0, 0.8251038};

// CIE 1976 compression: t^(1/3) above 216/24389, else (kappa t + 16) / 116.
double labCompress(double t);
// The range a* and b* of a colour's L*a*b* are held to.
inline constexpr double kLabAxisMin = -128.0;
inline constexpr double kLabAxisMax = 127.0;

// L*a*b* of a colour relative to a white, a* and b* clamped to
// kLabAxisMin .. kLabAxisMax (L* is not).
Lab labFromXYZ(const XYZ& color, const XYZ& white);
// XYZ of an L*a*b* relative to the D50 white.
XYZ xyzFromLabD50(const Lab& lab);

// atan2(b, a) in degrees, in [0, 360); 0 for a = b = 0.
double hueAngle(double a, double b);

// Colour differences; `ref` is sample 1 of the formulas, whose chroma and hue
// set the weights of the asymmetric metrics.
double deltaE76(const Lab& ref, const Lab& sample);
// CIE 1994 with kL = 2, K1 = 0.048, K2 = 0.014 and the reference's chroma.
double deltaE94(const Lab& ref, const Lab& sample);
// CIEDE2000 with kL = kC = kH = 1.
double deltaE2000(const Lab& ref, const Lab& sample);
// CMC l:c.
double deltaECMC(const Lab& ref, const Lab& sample, double l, double c);

// The largest deltaE76 between two of the points: exactly the figure that
// comparing every pair with deltaE76 gives (0 for fewer than two points), in
// time near-linear in their count for sets of measured colours. Points with
// a coordinate that is not finite are left out. (Allocates; the points are
// taken as a copy to reorder.)
double largestDeltaE76(std::vector<Lab> points);

} // namespace ColorMath
