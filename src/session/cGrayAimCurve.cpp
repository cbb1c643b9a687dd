// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/cGrayAimCurve.h"

#include "color/QVcolor.h"

namespace {

// w + c * ((k - w) / 255), in this order, or kMissing when a patch is absent.
double aimAt(double c, bool customGray, double customValue, const QVcolor* white, bool customBlack,
             const QVcolor* black, double (QVcolor::*component)() const)
{
    double w = 0.0;
    // Without a custom gray, the white end is the measured paper, and a missing paper patch yields
    // kMissing before any arithmetic.
    if (customGray) {
        w = customValue;
    } else {
        if (!white)
            return cGrayAimCurve::kMissing;
        w = (white->*component)();
    }
    double k = 0.0;
    // k stays 0, neutral, unless a custom black asks for the measured C+M+Y solid.
    if (customBlack) {
        if (!black)
            return cGrayAimCurve::kMissing;
        k = (black->*component)();
    }
    // A straight line from w at c 0 to k at c 255: w 2, k 0 and c 127.5 give 1.
    return w + c * ((k - w) / 255.0);
}

} // namespace

double cGrayAimCurve::aValueForC255(double c) const
{
    // Both channels share aimAt and differ only in the custom value and the component read.
    return aimAt(c, customGray, customGrayA, realMediaWhite.get(), customBlack, realMediaBlack.get(),
                 &QVcolor::a);
}

double cGrayAimCurve::bValueForC255(double c) const
{
    return aimAt(c, customGray, customGrayB, realMediaWhite.get(), customBlack, realMediaBlack.get(),
                 &QVcolor::b);
}
