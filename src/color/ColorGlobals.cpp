// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/ColorGlobals.h"

#include "color/CMS.h"
#include "color/Curve.h"
#include "color/PressMatchCurveDictionary.h"
#include "color/QVcolor.h"
#include "color/SpectralTables.h"
#include "foundation/Log.h"

#include <cmath>
#include <mutex>

namespace {

bool is(QStringView name, QStringView other)
{
    return name.compare(other, Qt::CaseInsensitive) == 0;
}

// "2CLR" ... "FCLR": the hexadecimal digit, or 0 for another name.
int nColorChannels(QStringView name)
{
    // The name must be exactly four characters whose last three are "CLR" in any case. Example:
    // "aclr" gives 10, while "1CLR" gives 0.
    if (name.size() != 4 || name.mid(1).compare(u"CLR", Qt::CaseInsensitive) != 0)
        return 0;
    const char16_t d = name[0].toUpper().unicode();
    if (d >= u'2' && d <= u'9')
        return d - u'0';
    if (d >= u'A' && d <= u'F')
        return 10 + (d - u'A');
    return 0;
}

} // namespace

cCMS& ColorGlobals::gCMS()
{
    // A function-local static is made once, without races, on the first call, and destroyed at
    // exit.
    static cCMS registry;
    return registry;
}

std::int32_t ColorGlobals::channelNum(QStringView name, QString* error)
{
    // It logs the reason, copies it to *error when given, and yields 0.
    const auto refuse = [error](const QString& why) {
        App::debugLog(why);
        if (error)
            *error = why;
        return 0;
    };
    if (name.isEmpty())
        return 0;
    // Difference kinds count one column each and are tested before the colour spaces.
    for (QStringView one : {u"dE", u"dE76", u"dE94", u"dE2000", u"CMC 1:1", u"CMC 1:2", u"dDensity",
                            u"dDevice", u"gamut", u"GRAY"})
        if (is(name, one))
            return 1;
    if (is(name, u"dLab") || is(name, u"dLCH"))
        return 3;
    if (is(name, u"TAC")) {
        return refuse(QStringLiteral("Error, TAC no longer defined as color space"));
    }
    for (QStringView three :
         {u"XYZ ", u"Lab ", u"LCH ", u"Luv ", u"Yxy ", u"YCbr", u"RGB ", u"HSV ", u"HLS ", u"CMY "})
        if (is(name, three))
            return 3;
    if (is(name, u"CMYK"))
        return 4;
    if (const int n = nColorChannels(name))
        return n;
    return refuse(QStringLiteral("Error: column number not defined for space: ") + name.toString());
}

bool ColorGlobals::isDeviceSpace(QStringView name)
{
    return is(name, u"RGB ") || is(name, u"GRAY") || is(name, u"CMYK") || is(name, u"CMY ") ||
           nColorChannels(name) != 0;
}

double ColorGlobals::colorTemp(double X, double Y, double Z)
{
    // Black is refused before the division.
    if (X < 1e-20 && Y < 1e-20 && Z < 1e-20)
        return -1.0;
    const double d = (X + 15.0 * Y) + 3.0 * Z;
    // !(d > 0) also catches NaN.
    if (!(d > 0.0) || !std::isfinite(d))
        return -1.0;
    const double u = 4.0 * X / d;
    const double v = 6.0 * Y / d;
    const auto& lines = SpectralTables::robertsonLines();
    // Row 0 stands for infinite temperature; a tiny reciprocal keeps 1/r finite.
    const auto reciprocal = [&](std::size_t i) { return i == 0 ? 1e-19 : lines[i].mired / 1e6; };
    double dPrev = 0.0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // This is the signed distance of (u, v) from isotemperature line i. A change of sign
        // between lines i-1 and i brackets the point.
        const double di = (v - lines[i].v) - lines[i].t * (u - lines[i].u);
        if (i >= 1 && ((di < 0.0 && dPrev >= 0.0) || (di >= 0.0 && dPrev < 0.0))) {
            const double dn = di / std::sqrt(1.0 + lines[i].t * lines[i].t);
            const double dp = dPrev / std::sqrt(1.0 + lines[i - 1].t * lines[i - 1].t);
            // dp and dn are the perpendicular distances, and p is the fraction of the way from
            // line i-1 to line i. Interpolation is in reciprocal kelvin: p = 0.5 between 200 and
            // 250 mired gives r = 225e-6, which is about 4444 K.
            const double p = dp / (dp - dn);
            const double r = reciprocal(i - 1) + p * (reciprocal(i) - reciprocal(i - 1));
            return 1.0 / r;
        }
        dPrev = di;
    }
    // No change of sign means the chromaticity lies outside the lines.
    return -1.0;
}

void ColorGlobals::gSetupReferenceLUTs() {}

void ColorGlobals::setMarovelCurveFactory(MarovelCurveFactory factory)
{
    // These functions keep no state of their own. Each call goes to the dictionary of whatever is
    // installed at that moment.
    PressMatchCurveDictionary::current().setCurveMaker(std::move(factory));
}

void ColorGlobals::generateMarovelCurves()
{
    PressMatchCurveDictionary::current().generate();
}

std::shared_ptr<const ColorGlobals::MarovelCurveMap> ColorGlobals::marovelCurvesGlobal()
{
    return PressMatchCurveDictionary::current().curves();
}
