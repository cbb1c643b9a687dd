// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/ColorMath.h"

#include "foundation/Numerics.h"

#include <cmath>

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.295779513082321;
constexpr double k25pow7 = 6103515625.0;

double square(double x)
{
    return x * x;
}

double pow7(double x)
{
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}

// Sines and cosines of the fixed angles of the CIEDE2000 hue weighting.
constexpr double kCos30 = 0.8660254037844387;
constexpr double kSin30 = 0.5;
constexpr double kCos6 = 0.9945218953682733;
constexpr double kSin6 = 0.10452846326765347;
constexpr double kCos63 = 0.45399049973954679;
constexpr double kSin63 = 0.89100652418836786;

// The piecewise inverse of the compression, for X and Z.
double labExpand(double f)
{
    const double cube = std::pow(f, 3.0);
    return cube > Numerics::kEpsilon ? cube : (116.0 * f - 16.0) / Numerics::kKappa;
}

// a* and b* are held to the range an 8-bit L*a*b* encoding carries, as every
// L*a*b* of the program is; a not-a-number stays one.
double clampLabAxis(double v)
{
    if (v > ColorMath::kLabAxisMax)
        return ColorMath::kLabAxisMax;
    if (v < ColorMath::kLabAxisMin)
        return ColorMath::kLabAxisMin;
    return v;
}

} // namespace

double ColorMath::labCompress(double t)
{
    return t > Numerics::kEpsilon ? std::pow(t, 0.3333333333333333) : (Numerics::kKappa * t + 16.0) / 116.0;
}

ColorMath::Lab ColorMath::labFromXYZ(const XYZ& color, const XYZ& white)
{
    const double fx = labCompress(color.X / white.X);
    const double fy = labCompress(color.Y / white.Y);
    const double fz = labCompress(color.Z / white.Z);
    return Lab{116.0 * fy - 16.0, clampLabAxis(500.0 * (fx - fy)), clampLabAxis(200.0 * (fy - fz))};
}

ColorMath::XYZ ColorMath::xyzFromLabD50(const Lab& lab)
{
    const double kappaEpsilon = Numerics::kKappa * Numerics::kEpsilon;
    const double yr = lab.L > kappaEpsilon ? std::pow((lab.L + 16.0) / 116.0, 3.0) : lab.L / Numerics::kKappa;
    const double fy =
        yr > Numerics::kEpsilon ? (lab.L + 16.0) / 116.0 : (Numerics::kKappa * yr + 16.0) / 116.0;
    const double fx = lab.a / 500.0 + fy;
    const double fz = fy - lab.b / 200.0;
    return XYZ{labExpand(fx) * kD50White.X, yr * kD50White.Y, labExpand(fz) * kD50White.Z};
}

double ColorMath::hueAngle(double a, double b)
{
    if (a == 0.0 && b == 0.0)
        return 0.0;
    double h = std::atan2(b, a) * 180.0 / Numerics::kPi;
    if (h < 0.0)
        h += 360.0;
    // An angle a hair below 0 rounds to 360 when the turn is added.
    return h < 360.0 ? h : 0.0;
}

double ColorMath::deltaE76(const Lab& ref, const Lab& sample)
{
    return std::sqrt(square(ref.L - sample.L) + square(ref.a - sample.a) + square(ref.b - sample.b));
}

double ColorMath::deltaE94(const Lab& ref, const Lab& sample)
{
    const double c1 = std::sqrt(square(ref.a) + square(ref.b));
    const double c2 = std::sqrt(square(sample.a) + square(sample.b));
    const double dC = c1 - c2;
    const double dH = std::sqrt(std::fabs(square(ref.a - sample.a) + square(ref.b - sample.b) - square(dC)));
    return std::sqrt(square((ref.L - sample.L) / 2.0) + square(dC / (1.0 + 0.048 * c1)) +
                     square(dH / (1.0 + 0.014 * c1)));
}

double ColorMath::deltaECMC(const Lab& ref, const Lab& sample, double l, double c)
{
    const double c1 = std::sqrt(square(ref.a) + square(ref.b));
    const double c2 = std::sqrt(square(sample.a) + square(sample.b));
    const double dC = c1 - c2;
    const double dH = std::sqrt(std::fabs(square(ref.a - sample.a) + square(ref.b - sample.b) - square(dC)));
    const double sL = ref.L < 16.0 ? 0.511 : 0.040975 * ref.L / (1.0 + 0.01765 * ref.L);
    const double sC = 0.0638 * c1 / (1.0 + 0.0131 * c1) + 0.638;
    const double h1 = hueAngle(ref.a, ref.b);
    const double t = (h1 >= 164.0 && h1 <= 345.0) ? 0.56 + std::fabs(0.2 * std::cos((h1 + 168.0) * kDegToRad))
                                                  : 0.36 + std::fabs(0.4 * std::cos((h1 + 35.0) * kDegToRad));
    const double c14 = square(square(c1));
    const double f = std::sqrt(c14 / (c14 + 1900.0));
    const double sH = sC * (f * t + 1.0 - f);
    return std::sqrt(square((ref.L - sample.L) / (l * sL)) + square(dC / (c * sC)) + square(dH / sH));
}

double ColorMath::deltaE2000(const Lab& ref, const Lab& sample)
{
    const double c1 = std::sqrt(square(ref.a) + square(ref.b));
    const double c2 = std::sqrt(square(sample.a) + square(sample.b));
    const double cMean = (c1 + c2) / 2.0;
    const double cMean7 = pow7(cMean);
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + k25pow7)));
    const double a1 = (1.0 + g) * ref.a;
    const double a2 = (1.0 + g) * sample.a;
    const double cp1 = std::sqrt(square(a1) + square(ref.b));
    const double cp2 = std::sqrt(square(a2) + square(sample.b));
    const double cpProduct = cp1 * cp2;

    // The hue terms. With both chromas positive, the hue difference and the
    // mean hue come from the unit hue vectors e1 and e2: e1 + e2 points along
    // the mean hue (the middle of the shorter arc, which is what the
    // formula's case split picks) and |e2 - e1| = 2 |sin(dh/2)|, with the sign
    // of the cross product. That spares the two arc tangents of the hue
    // angles and the cosines of the mean hue. Hues almost opposite, where the
    // formula's mean jumps, and zero chromas take the angles themselves.
    double dHp = 0.0;
    double hMean = 0.0;
    double cosH = 1.0;
    double sinH = 0.0;
    bool viaVectors = false;
    if (cpProduct != 0.0) {
        const double e1a = a1 / cp1, e1b = ref.b / cp1;
        const double e2a = a2 / cp2, e2b = sample.b / cp2;
        const double sumA = e1a + e2a, sumB = e1b + e2b;
        const double sumLength2 = square(sumA) + square(sumB);
        if (sumLength2 > 1e-2) {
            viaVectors = true;
            const double sumLength = std::sqrt(sumLength2);
            cosH = sumA / sumLength;
            sinH = sumB / sumLength;
            hMean = std::atan2(sinH, cosH) * kRadToDeg;
            if (hMean < 0.0)
                hMean += 360.0;
            const double chord = std::sqrt(square(e2a - e1a) + square(e2b - e1b));
            const double cross = e1a * e2b - e1b * e2a;
            dHp = std::sqrt(cpProduct) * (cross < 0.0 ? -chord : chord);
        }
    }
    if (!viaVectors) {
        const double hp1 = hueAngle(a1, ref.b);
        const double hp2 = hueAngle(a2, sample.b);
        double dhp = 0.0;
        hMean = hp1 + hp2;
        if (cpProduct != 0.0) {
            dhp = hp2 - hp1;
            if (dhp > 180.0)
                dhp -= 360.0;
            else if (dhp < -180.0)
                dhp += 360.0;
            if (std::fabs(hp1 - hp2) <= 180.0)
                hMean = (hp1 + hp2) / 2.0;
            else if (hp1 + hp2 < 360.0)
                hMean = (hp1 + hp2 + 360.0) / 2.0;
            else
                hMean = (hp1 + hp2 - 360.0) / 2.0;
        }
        dHp = 2.0 * std::sqrt(cpProduct) * std::sin(dhp / 2.0 * kDegToRad);
        cosH = std::cos(hMean * kDegToRad);
        sinH = std::sin(hMean * kDegToRad);
    }

    const double dLp = sample.L - ref.L;
    const double dCp = cp2 - cp1;
    const double lMean = (ref.L + sample.L) / 2.0;
    const double cpMean = (cp1 + cp2) / 2.0;
    // T = 1 - 0.17 cos(h - 30) + 0.24 cos(2h) + 0.32 cos(3h + 6) - 0.20 cos(4h - 63),
    // through the multiple-angle identities.
    const double cos2H = 2.0 * cosH * cosH - 1.0;
    const double sin2H = 2.0 * sinH * cosH;
    const double cos3H = cos2H * cosH - sin2H * sinH;
    const double sin3H = sin2H * cosH + cos2H * sinH;
    const double cos4H = 2.0 * cos2H * cos2H - 1.0;
    const double sin4H = 2.0 * sin2H * cos2H;
    const double t = 1.0 - 0.17 * (cosH * kCos30 + sinH * kSin30) + 0.24 * cos2H +
                     0.32 * (cos3H * kCos6 - sin3H * kSin6) - 0.20 * (cos4H * kCos63 + sin4H * kSin63);
    // Far from 275 degrees the rotation term is below 1e-25 and left out.
    const double hueFrom275 = hMean - 275.0;
    const double dTheta = hueFrom275 < -200.0 ? 0.0 : 30.0 * std::exp(-square(hueFrom275 / 25.0));
    const double cpMean7 = pow7(cpMean);
    const double rC = 2.0 * std::sqrt(cpMean7 / (cpMean7 + k25pow7));
    const double lOffset = square(lMean - 50.0);
    const double sL = 1.0 + 0.015 * lOffset / std::sqrt(20.0 + lOffset);
    const double sC = 1.0 + 0.045 * cpMean;
    const double sH = 1.0 + 0.015 * cpMean * t;
    const double rT = dTheta == 0.0 ? 0.0 : -rC * std::sin(2.0 * dTheta * kDegToRad);
    const double termC = dCp / sC;
    const double termH = dHp / sH;
    return std::sqrt(square(dLp / sL) + square(termC) + square(termH) + rT * termC * termH);
}
