// SPDX-License-Identifier: GPL-3.0-or-later
// Density, tone value, coordinates, colour temperature and colour differences
// of a patch.
#include "color/QVcolor.h"

#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/ColorMath.h"
#include "color/Curve.h"
#include "color/nColor.h"
#include "foundation/NumberText.h"
#include "foundation/Numerics.h"

#include <array>
#include <cmath>
#include <string_view>

namespace {

// Unknown covers every unmatched name; deltaE turns it into the missing value.
enum class Metric { Unknown, dE76, dE94, dE2000, CMC11, CMC12, dL, dC, dH, dF };

// The metric of a name, letter case ignored. Called for every colour pair
// of a list comparison, so the name is matched by its length and ASCII
// letters, not by a general string comparison.
Metric metricNamed(QStringView name)
{
    // Folds ASCII letters only.
    const auto folded = [&](qsizetype i) {
        const char16_t c = name[i].unicode();
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    };
    const auto matches = [&](std::u16string_view upper) {
        for (std::size_t i = 0; i < upper.size(); ++i)
            if (folded(static_cast<qsizetype>(i)) != upper[i])
                return false;
        return true;
    };
    // Dispatching on length first means each name is compared only with candidates of its own
    // length. So "de2000" matches, while "dE 76" (five characters) and "CMC 1:1 " are Unknown.
    switch (name.size()) {
    case 2:
        if (folded(0) != u'D')
            return Metric::Unknown;
        switch (folded(1)) {
        case u'L':
            return Metric::dL;
        case u'C':
            return Metric::dC;
        case u'H':
            return Metric::dH;
        case u'F':
            return Metric::dF;
        default:
            return Metric::Unknown;
        }
    case 4:
        return matches(u"DE76") ? Metric::dE76 : matches(u"DE94") ? Metric::dE94 : Metric::Unknown;
    case 6:
        return matches(u"DE2000") ? Metric::dE2000 : Metric::Unknown;
    case 7:
        return matches(u"CMC 1:1") ? Metric::CMC11 : matches(u"CMC 1:2") ? Metric::CMC12 : Metric::Unknown;
    default:
        return Metric::Unknown;
    }
}

// The tristimulus quantity an ink channel's tone value is measured on.
double toneQuantity(const QVcolor& p, int inkChannel, bool forDotGain)
{
    // Channel 1 is measured on X, less 0.55·Z for dot gain. Channels 2 and 4 use Y, channel 3 uses
    // Z, and any other channel gives 0.
    switch (inkChannel) {
    case 1:
        return forDotGain ? p.X() - 0.55 * p.Z() : p.X();
    case 2:
    case 4:
        return p.Y();
    case 3:
        return p.Z();
    default:
        return 0.0;
    }
}

// The angle of (p, q) in degrees with the axis rule of the offset hue.
double quadrantAngle(double p, double q)
{
    // p is rounded to four decimals first, so near-vertical vectors snap to 90 or 270 degrees. For
    // example, (0.00004, 1) gives 90, and (0, 0) gives 0.
    if (Numerics::round2(p, 4) == 0.0)
        return q > 0.0 ? 90.0 : q < 0.0 ? 270.0 : 0.0;
    const double theta = std::atan(q / p) * 180.0 / Numerics::kPi;
    if (p > 0.0) {
        if (q >= 0.0)
            return theta;
        // An angle a hair below 0 rounds to 360 when the turn is added.
        return theta + 360.0 < 360.0 ? theta + 360.0 : 0.0;
    }
    // For p < 0, adding 180 to atan's −90..90 range gives 90..270; for example, (−1, 1) gives 135.
    return theta + 180.0;
}

// The values of side 0 or 1 and the channel count of the space they are
// shown in; no values for another side.
struct DeviceChannels
{
    const nColor* values = nullptr;
    int count = 0;
};

DeviceChannels deviceChannels(const QVcolor& p, int side)
{
    // The count comes from the side's display space, not from the definition's channel count.
    if (side == 0)
        return {p.source.get(), ColorGlobals::channelNum(p.myCDR->sourceDisplaySpace())};
    if (side == 1)
        return {p.dest.get(), ColorGlobals::channelNum(p.myCDR->destDisplaySpace())};
    return {};
}

// The black-body chromaticity x from 4000 to 10000 K in 100 K steps.
constexpr std::array<double, 61> kPlanckianX = {
    0.38046, 0.37615, 0.37202, 0.36808, 0.36434, 0.3608,  0.35738, 0.35407, 0.35093, 0.34794, 0.34511,
    0.34237, 0.33973, 0.33717, 0.33471, 0.33238, 0.33015, 0.32804, 0.32601, 0.32402, 0.32209, 0.32023,
    0.31843, 0.31671, 0.31506, 0.31348, 0.31197, 0.31054, 0.30913, 0.30774, 0.3064,  0.30508, 0.3038,
    0.30256, 0.30139, 0.30024, 0.29914, 0.29809, 0.29708, 0.29611, 0.29519, 0.29429, 0.29345, 0.29261,
    0.29181, 0.29104, 0.29027, 0.28953, 0.28878, 0.28807, 0.28735, 0.28664, 0.28595, 0.28527, 0.28458,
    0.28391, 0.28324, 0.28258, 0.28193, 0.28127, 0.28063,
};

QString kelvinText(int kelvin)
{
    return NumberText::toText(kelvin) + QStringLiteral("°K");
}

} // namespace

// --- density and tone value ------------------------------------------------------

int QVcolor::automaticDensityChannel() const
{
    // Returns 0 when there is no source, when channels 2 and 3 are equal and positive, or when
    // none of the first three channels is positive. Otherwise it returns the first positive
    // channel of 1 to 3. The equality test comes first, so (0, 50, 0) gives 2 but (20, 50, 50)
    // gives 0.
    if (!source)
        return 0;
    const double c1 = source->c(1), c2 = source->c(2), c3 = source->c(3);
    if (c2 > 0.0 && c3 == c2)
        return 0;
    if (c1 > 0.0)
        return 1;
    if (c2 > 0.0)
        return 2;
    if (c3 > 0.0)
        return 3;
    return 0;
}

double QVcolor::asDensity(int channel, bool fallBackToY) const
{
    // −1 picks the channel automatically. Stored averaged densities come first, then the spectrum,
    // then optionally Y; a channel beyond the stored list falls through to the spectrum.
    if (channel == -1)
        channel = automaticDensityChannel();
    if (channel >= 0 && static_cast<std::size_t>(channel) < densities.size())
        return densities[static_cast<std::size_t>(channel)];
    if (spec)
        return SpectralMeasures::asDensity(spec.values(), 1, channel);
    return fallBackToY ? asDensityFromY() : 0.0;
}

double QVcolor::asDensityFromSpectral(int channel) const
{
    if (!spec)
        return 0.0;
    if (channel == -1)
        channel = automaticDensityChannel();
    return SpectralMeasures::asDensity(spec.values(), 1, channel);
}

double QVcolor::asDensityFromY() const
{
    return Numerics::YasDensity(Y());
}

double QVcolor::asDotGain(int side, int inkChannel, const QVcolor* paper, const QVcolor* solid) const
{
    if (!paper || !solid)
        return 0.0;
    const std::shared_ptr<nColor> values = side == 0 ? source : side == 1 ? dest : nullptr;
    const double nominal = values ? values->c(inkChannel) : 0.0;
    if (nominal == 0.0 || nominal == 100.0)
        return 0.0;
    if (inkChannel < 1 || inkChannel > 4)
        return 0.0;
    const double tPaper = toneQuantity(*paper, inkChannel, true);
    const double tThis = toneQuantity(*this, inkChannel, true);
    const double tSolid = toneQuantity(*solid, inkChannel, true);
    return (tPaper - tThis) / (tPaper - tSolid) * 100.0 - nominal;
}

double QVcolor::asPrintContrast(int inkChannel, const QVcolor& other) const
{
    // Channel 1 is measured on X alone here, without the Z term used for dot gain. For example,
    // this patch at 0.2 and the other at 0.05 give a contrast of 75.
    if (inkChannel < 1 || inkChannel > 4)
        return 0.0;
    const double tThis = toneQuantity(*this, inkChannel, false);
    const double tOther = toneQuantity(other, inkChannel, false);
    return (tThis - tOther) / tThis * 100.0;
}

double QVcolor::TAC(int side) const
{
    const DeviceChannels d = deviceChannels(*this, side);
    double sum = 0.0;
    // A side other than 0 or 1 sums nothing. For example, CMYK 100, 80, 60, 40 gives 280.
    for (int i = 1; d.values && i <= d.count; ++i)
        sum += d.values->c(i);
    return sum;
}

std::int32_t QVcolor::activeColorants(int side) const
{
    const DeviceChannels d = deviceChannels(*this, side);
    std::int32_t count = 0;
    // Only channels above 0 count; zero, negative and NaN channels do not.
    for (int i = 1; d.values && i <= d.count; ++i)
        if (d.values->c(i) > 0.0)
            ++count;
    return count;
}

// --- coordinates ----------------------------------------------------------------------

double QVcolor::asLCH_C() const
{
    const double av = a(), bv = b();
    return std::sqrt(av * av + bv * bv);
}

double QVcolor::asLCH_C_off(double offsetA, double offsetB) const
{
    const double av = a() + offsetA, bv = b() + offsetB;
    return std::sqrt(av * av + bv * bv);
}

double QVcolor::asLCH_H() const
{
    return ColorMath::hueAngle(a(), b());
}

double QVcolor::asLCH_H_off(double offsetA, double offsetB) const
{
    // The offsets shift a* and b* before the angle is taken. This uses quadrantAngle, while
    // asLCH_H uses ColorMath::hueAngle.
    return quadrantAngle(a() + offsetA, b() + offsetB);
}

std::unique_ptr<nColor3> QVcolor::asYxy() const
{
    return std::make_unique<nColor3>(Y(), asYxy_x(), asYxy_y());
}

double QVcolor::asYxy_x() const
{
    const double x = X(), y = Y(), z = Z();
    const double s = x + y + z;
    // A zero sum gives 0 instead of dividing by zero.
    return s == 0.0 ? 0.0 : x / s;
}

double QVcolor::asYxy_y() const
{
    const double x = X(), y = Y(), z = Z();
    const double s = x + y + z;
    return s == 0.0 ? 0.0 : y / s;
}

double QVcolor::asYxy_C() const
{
    const double x = X(), y = Y(), z = Z();
    const double s = x + y + z;
    if (s == 0.0)
        return 0.0;
    // This is the distance of the chromaticity from the point (0.35, 0.36).
    const double dx = x / s - 0.35, dy = y / s - 0.36;
    return std::sqrt(dx * dx + dy * dy);
}

double QVcolor::asYxy_H() const
{
    const double x = X(), y = Y(), z = Z();
    const double s = x + y + z;
    if (s == 0.0)
        return quadrantAngle(0.0, 0.0);
    return quadrantAngle(x / s - 0.35, y / s - 0.36);
}

// --- colour temperature ---------------------------------------------------------------

double QVcolor::asColorTemp() const
{
    return ColorGlobals::colorTemp(X(), Y(), Z());
}

QString QVcolor::asKelvin() const
{
    const double xv = X(), yv = Y(), zv = Z();
    const double s = xv + yv + zv;
    // Black (or no colour at all) has no temperature.
    if (!(s > 0.0) || !std::isfinite(s))
        return QStringLiteral("n/a");
    const double x = xv / s, y = yv / s;
    // Chromaticities outside the table's span are reported as beyond its ends, with x tested
    // before y; for example, x 0.40 gives "<4000°K".
    if (x > 0.39)
        return QStringLiteral("<4000°K");
    if (x < 0.28)
        return QStringLiteral(">10000°K");
    if (y > 0.38)
        return QStringLiteral("<4000°K");
    if (y < 0.28)
        return QStringLiteral(">10000°K");
    // The search walks the falling table until the distance starts to grow and reports the entry
    // before that point. For x 0.3445, the distances at entries 9, 10 and 11 are 0.00344, 0.00061
    // and 0.00213, so the result is 5000 K. When x is nearest the last entry, or below it, the
    // loop ends and 10000 K is reported.
    double dPrev = 100.0;
    for (std::size_t i = 0; i < kPlanckianX.size(); ++i) {
        const double d = std::fabs(x - kPlanckianX[i]);
        if (dPrev < d)
            return kelvinText(4000 + 100 * static_cast<int>(i - 1));
        dPrev = d;
    }
    return kelvinText(10000);
}

// --- colour differences ---------------------------------------------------------------

double QVcolor::deltaE(const QVcolor& other, QStringView metric) const
{
    const Metric kind = metricNamed(metric);
    // An unknown metric returns the missing value before either colour is touched.
    if (kind == Metric::Unknown)
        return ColorGlobals::kMissingValue;
    nColor* const ref = labRefPtr();
    nColor* const sample = other.labRefPtr();
    if (!ref || !sample)
        return ColorGlobals::kMissingValue;
    // L first: it brings a* and b* up to date from XYZ.
    const double l1 = ref->L();
    // a* and b* are read straight from the channels once L has refreshed them.
    const ColorMath::Lab lab1{l1, ref->c2, ref->c3};
    const double l2 = sample->L();
    const ColorMath::Lab lab2{l2, sample->c2, sample->c3};

    switch (kind) {
    case Metric::dE76:
        return ColorMath::deltaE76(lab1, lab2);
    case Metric::dE94:
        return ColorMath::deltaE94(lab1, lab2);
    case Metric::dE2000:
        return ColorMath::deltaE2000(lab1, lab2);
    case Metric::CMC11:
        return ColorMath::deltaECMC(lab1, lab2, 1.0, 1.0);
    case Metric::CMC12:
        // CMC 1:2 passes lightness weight 2 and chroma weight 1.
        return ColorMath::deltaECMC(lab1, lab2, 2.0, 1.0);
    case Metric::dL:
        // Each difference is reference minus sample.
        return lab1.L - lab2.L;
    case Metric::dC:
        return asLCH_C() - other.asLCH_C();
    case Metric::dH: {
        // dC and dH use the LCH accessors instead of lab1 and lab2. The hue difference is wrapped
        // into −180..180; for example, 350 − 10 = 340 becomes −20.
        double d = asLCH_H() - other.asLCH_H();
        if (d < -180.0)
            d += 360.0;
        if (d > 180.0)
            d -= 360.0;
        return d;
    }
    case Metric::dF:
        // The distance is taken in the a*b* plane only, ignoring L.
        return std::sqrt((lab1.a - lab2.a) * (lab1.a - lab2.a) + (lab1.b - lab2.b) * (lab1.b - lab2.b));
    case Metric::Unknown:
        break;
    }
    return ColorGlobals::kMissingValue;
}
