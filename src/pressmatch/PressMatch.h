// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

class cMarovelCurve;

// The press-matching curves' link to the colour globals.
namespace PressMatch {

// Registers the press-matching curve class as the maker of the curves of
// ColorGlobals::generateMarovelCurves (A20 ... H70). Start-up calls it once,
// before any document is read; calling it again changes nothing.
void registerCurveFactory();

// The curve of one code, or nullptr when it cannot be made (a magnitude
// outside 0 ... 1, after a message), so no broken curve reaches the dictionary.
std::shared_ptr<cMarovelCurve> makeCurve(double magnitude, std::int32_t series);

} // namespace PressMatch
