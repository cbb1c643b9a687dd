// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class cCurve;

// The shared gray-balance curves and the diagnostic switch of the G7
// calculation.
namespace curveGlobals {

// The "C2MY" and "MY2C" gray-balance curves (cyan against equal magenta and
// yellow, 0..255), loaded once and complete (working curve built) before the
// first caller sees them; every call returns the same object. When the
// resource is missing or malformed the curve has no points (lookup gives -1)
// and the problem is reported once.
std::shared_ptr<cCurve> gC2MYcurve();
std::shared_ptr<cCurve> gMY2Ccurve();

// When set, the G7 calculation sends its intermediate curves to the diagnostic view.
bool showCurveView();
void setShowCurveView(bool show);

} // namespace curveGlobals
