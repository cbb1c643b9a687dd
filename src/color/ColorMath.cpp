// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "color/ColorMath.h"

#include "foundation/Numerics.h"

#include <cmath>

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double k25pow7 = 6103515625.0;

double square(double x)
{
    return x * x;
}

// The piecewise inverse of the compression, for X and Z.
double labExpand(double f)
{
    const double cube = std::pow(f, 3.0);
    return cube > Numerics::kEpsilon ? cube : (116.0 * f - 16.0) / Numerics::kKappa;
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
    return Lab{116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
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
    const double cMean7 = std::pow(cMean, 7.0);
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + k25pow7)));
    const double a1 = (1.0 + g) * ref.a;
    const double a2 = (1.0 + g) * sample.a;
    const double cp1 = std::sqrt(square(a1) + square(ref.b));
    const double cp2 = std::sqrt(square(a2) + square(sample.b));
    const double hp1 = hueAngle(a1, ref.b);
    const double hp2 = hueAngle(a2, sample.b);

    const double dLp = sample.L - ref.L;
    const double dCp = cp2 - cp1;
    const double cpProduct = cp1 * cp2;
    double dhp = 0.0;
    if (cpProduct != 0.0) {
        dhp = hp2 - hp1;
        if (dhp > 180.0)
            dhp -= 360.0;
        else if (dhp < -180.0)
            dhp += 360.0;
    }
    const double dHp = 2.0 * std::sqrt(cpProduct) * std::sin(dhp / 2.0 * kDegToRad);

    const double lMean = (ref.L + sample.L) / 2.0;
    const double cpMean = (cp1 + cp2) / 2.0;
    double hMean = hp1 + hp2;
    if (cpProduct != 0.0) {
        if (std::fabs(hp1 - hp2) <= 180.0)
            hMean = (hp1 + hp2) / 2.0;
        else if (hp1 + hp2 < 360.0)
            hMean = (hp1 + hp2 + 360.0) / 2.0;
        else
            hMean = (hp1 + hp2 - 360.0) / 2.0;
    }
    const double t =
        1.0 - 0.17 * std::cos((hMean - 30.0) * kDegToRad) + 0.24 * std::cos(2.0 * hMean * kDegToRad) +
        0.32 * std::cos((3.0 * hMean + 6.0) * kDegToRad) - 0.20 * std::cos((4.0 * hMean - 63.0) * kDegToRad);
    const double dTheta = 30.0 * std::exp(-square((hMean - 275.0) / 25.0));
    const double cpMean7 = std::pow(cpMean, 7.0);
    const double rC = 2.0 * std::sqrt(cpMean7 / (cpMean7 + k25pow7));
    const double lOffset = square(lMean - 50.0);
    const double sL = 1.0 + 0.015 * lOffset / std::sqrt(20.0 + lOffset);
    const double sC = 1.0 + 0.045 * cpMean;
    const double sH = 1.0 + 0.015 * cpMean * t;
    const double rT = -rC * std::sin(2.0 * dTheta * kDegToRad);
    const double termC = dCp / sC;
    const double termH = dHp / sH;
    return std::sqrt(square(dLp / sL) + square(termC) + square(termH) + rT * termC * termH);
}
