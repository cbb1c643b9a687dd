// SPDX-License-Identifier: GPL-3.0-or-later
// Averaging, device-value codes, keys and the rough display colour of a patch.
#include "color/QVcolor.h"

#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/UPCcodes.h"
#include "color/nColor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The linear segment applies up to 0.0031308; above it the result is 1.055·v^(1/2.4) − 0.055. So
// 1.0 stays 1.0 and 0.001 becomes 0.01292. Negative inputs stay negative and are zeroed later by
// toByte.
double srgbTransfer(double v)
{
    return v > 0.0031308 ? 1.055 * std::pow(v, 0.4166666666666667) - 0.055 : 12.92 * v;
}

bool isRGBspace(const QString& space)
{
    const auto upper = [&space](qsizetype k) {
        const char16_t c = space[k].unicode();
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    };
    // Only ASCII letters are folded, and the fourth character must be a space: "rgb " is accepted
    // and "RGB" is rejected.
    return space.size() == 4 && upper(0) == u'R' && upper(1) == u'G' && upper(2) == u'B' && space[3] == u' ';
}

std::uint8_t toByte(double v)
{
    // NaN becomes 0. The clamped value is truncated, not rounded, so 0.999 gives 254 and only 1.0
    // gives 255.
    const double clamped = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    return static_cast<std::uint8_t>(clamped * 255.0);
}

} // namespace

// Sums the values side by side, only where both patches have that side. Called once per patch and
// followed by divideColorValue with the count, this yields an average. A Lab reference that is the
// destination object itself is skipped, so it is not added twice.
void QVcolor::addColorValue(const QVcolor& other)
{
    (void)other.L(); // brings the other's L*a*b* up to date before its channels are added
    if (source && other.source)
        source->AddnColorValue(*other.source);
    if (dest && other.dest)
        dest->AddnColorValue(*other.dest);
    if (LabRef && LabRef != dest && other.LabRef)
        LabRef->AddnColorValue(*other.LabRef);
}

void QVcolor::addDensityValue(const QVcolor& other)
{
    if (!other.hasSpectral())
        return;
    // Status T has filters for channels 0 to 3 only; further channels of
    // 5- to 15-colour targets get no spectral density.
    const int n = std::min(myCDR->sourceChannelNum(), 4);
    // The density list only grows, padded with zeros, and is never shrunk.
    if (static_cast<int>(densities.size()) < n)
        densities.resize(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        densities[static_cast<std::size_t>(i)] += other.asDensityFromSpectral(i);
}

void QVcolor::divideColorValue(double divisor)
{
    if (source)
        source->divideNcolorValue(divisor);
    if (dest)
        dest->divideNcolorValue(divisor);
    if (LabRef && LabRef != dest)
        LabRef->divideNcolorValue(divisor);
}

void QVcolor::divideDensityValue(double divisor)
{
    // A divisor of 0 gives infinities or NaN under IEEE arithmetic.
    for (double& d : densities)
        d = d / divisor;
}

std::uint64_t QVcolor::asUPC(int side) const
{
    // Sides other than 0 and 1 get code 0.
    if (side != 0 && side != 1)
        return 0;
    // Lists compute codes patch after patch on every search: no reference
    // counting, no locale-aware comparison.
    const nColor* values = side == 0 ? source.get() : dest.get();
    const int n = side == 0 ? myCDR->sourceChannelNum() : myCDR->destChannelNum();
    const QString& space = side == 0 ? myCDR->sourceSpace : myCDR->destSpace;
    std::array<double, 6> channels{};
    // At most six channels take part. A missing colour contributes zeros, and a negative count
    // yields an empty span.
    const int used = std::min(n, 6);
    for (int i = 0; i < used; ++i)
        channels[static_cast<std::size_t>(i)] = values ? values->c(i + 1) : 0.0;
    const bool rgb = isRGBspace(space);
    return UPCcodes::calculateUPC(
        rgb, std::span<const double>(channels.data(), static_cast<std::size_t>(std::max(used, 0))));
}

bool QVcolor::sameDeviceLevel(const QVcolor& other) const
{
    const bool rgb = isRGBspace(myCDR->sourceSpace);
    // A patch defined in RGB never matches one defined in another space.
    if (rgb != isRGBspace(other.myCDR->sourceSpace))
        return false;
    // A hair over one level, for the decimals a writer rounds the level's
    // percentage to.
    const double step = (rgb ? 1.0 : 100.0 / 255.0) + 1e-9;
    const int mine = std::min(myCDR->sourceChannelNum(), 6);
    const int theirs = std::min(other.myCDR->sourceChannelNum(), 6);
    // Channels a side lacks count 0, as in the code.
    const auto value = [](const QVcolor& p, int channels, int i) {
        const double v = i <= channels && p.source ? p.source->c(i) : 0.0;
        return std::isnan(v) ? 0.0 : v;
    };
    // The loop runs to the larger channel count, so extra channels on either patch must lie within
    // one step of 0.
    for (int i = 1; i <= std::max(mine, theirs); ++i)
        if (!(std::abs(value(*this, mine, i) - value(other, theirs, i)) <= step))
            return false;
    return true;
}

QString QVcolor::asUPChex(int side) const
{
    return UPCcodes::UPCasHex(asUPC(side));
}

QString QVcolor::asKey(QStringView space) const
{
    // Lab and XYZ keys format side 2 in that space. Any other space formats side 0 with no space
    // and an empty separator.
    if (space.compare(u"Lab ", Qt::CaseInsensitive) == 0)
        return format(2, u"Lab ", u"", u"");
    if (space.compare(u"XYZ ", Qt::CaseInsensitive) == 0)
        return format(2, u"XYZ ", u"", u"");
    return format(0, u"", u"", u"");
}

QString QVcolor::asString(int side) const
{
    // Uses a comma and space as the default separator.
    return format(side, u"", u"", u", ");
}

QString QVcolor::asString(int side, QStringView separator) const
{
    return format(side, u"", u"", separator);
}

QString QVcolor::asString(int side, QStringView space, QStringView separator) const
{
    return format(side, space, u"", separator);
}

QString QVcolor::asSpectral() const
{
    // Returns an empty string when there is no spectrum.
    return spec ? spec->asRawString() : QString();
}

void QVcolor::calcRoughDisplayRGB()
{
    const double x = X(), y = Y(), z = Z();
    // Bradford adaptation from D50 to D65, then linear sRGB.
    const double xa = 0.955577 * x - 0.023039 * y + 0.063164 * z;
    const double ya = -0.02829 * x + 1.009941 * y + 0.021007 * z;
    const double za = 0.012298 * x - 0.020483 * y + 1.32991 * z;
    const double r = 3.24071 * xa - 1.53726 * ya - 0.498571 * za;
    const double g = -0.969258 * xa + 1.87599 * ya + 0.0415557 * za;
    const double b = 0.0556352 * xa - 0.203996 * ya + 1.05707 * za;
    // Linear values outside 0..1 saturate per channel after the transfer, so out-of-gamut colours
    // are clipped and not scaled.
    setMonitorRGB(RGBColor{toByte(srgbTransfer(r)), toByte(srgbTransfer(g)), toByte(srgbTransfer(b))});
}
