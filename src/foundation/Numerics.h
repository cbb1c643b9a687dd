// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

class MemoryBlock;

// Small numeric formulas shared by the colour classes, curves, slices and
// views. Every formula is evaluated in double precision in the order written
// here; callers (and their tests) rely on the exact results.
namespace Numerics {

// CIE 1976 constants: epsilon = 216/24389 and kappa = 24389/27.
inline constexpr double kEpsilon = 0.008856451679035631;
inline constexpr double kKappa = 903.2962962962963;
inline constexpr double kPi = 3.141592653589793;

// low when value < low, high when high < value, otherwise value (a NaN passes).
double constrain(double value, double low, double high);
// (degrees * pi) / 180.
double degreeAsRadian(double degrees);
// ln(x) / ln(10); no guard for x <= 0.
double log10(double x);
// x rounded to n decimal places, halves away from zero.
double round2(double x, int n);
// y1 + (y2 - y1) * ((x - x1) / (x2 - x1)); extrapolates, x1 == x2 unguarded.
double interpolateLPW(double x1, double x2, double x, double y1, double y2);

// Relative luminance Y (white = 1) and optical density D, Y = 10^-D.
double densityAsY(double density);
// log10(1/Y), capped at 10 (also for Y <= 0).
double YasDensity(double Y);
// CIE L* and relative luminance Y.
double LstarAsY(double Lstar);
double YasLstar(double Y);

// 16-bit colour-management encodings at a byte offset of a block, in the
// block's byte order. Setters truncate toward zero and clamp to 0..65535.
//   Base100: 0..100 <-> 0..65535      Base255: 0..255 <-> 0..65535
//   BaseL:   L* 0..100 <-> 0..65280   BaseAB:  -128..127 <-> 0..65280
double cmBase100(const MemoryBlock& block, std::size_t offset);
void setCmBase100(MemoryBlock& block, std::size_t offset, double value);
double cmBase255(const MemoryBlock& block, std::size_t offset);
void setCmBase255(MemoryBlock& block, std::size_t offset, double value);
double cmBaseL(const MemoryBlock& block, std::size_t offset);
void setCmBaseL(MemoryBlock& block, std::size_t offset, double value);
double cmBaseAB(const MemoryBlock& block, std::size_t offset);
void setCmBaseAB(MemoryBlock& block, std::size_t offset, double value);

// Writes value * 65535 (truncated) big-endian at offset, as ICC tables need.
// A value outside 0..1 (or NaN) is clamped into range, logged, and false is
// returned; the program carries on.
bool u16shortEncode(MemoryBlock& block, std::size_t offset, double value);

} // namespace Numerics
