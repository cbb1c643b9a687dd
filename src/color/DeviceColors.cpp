// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/DeviceColors.h"

double nColor4::c(int channel) const
{
    // Channel 4 is held here; any other number goes to the base's channels 1 to 3.
    return channel == 4 ? c4 : firstThree(channel);
}

void nColor4::setC(int channel, double value)
{
    if (channel == 4)
        c4 = value;
    else
        setFirstThree(channel, value);
}

std::unique_ptr<nColor> nColor4::clone() const
{
    auto copy = std::make_unique<nColor4>();
    // cloneCopy fills the base part; myUPC is not copied.
    cloneCopy(*copy);
    copy->c4 = c4;
    copy->flag = flag;
    return copy;
}

std::uint32_t nColor4::UPCxx() const
{
    // With all four channels at 100 the sum is 255 * (1 + 256 + 65536 + 16777216) = 4294967295,
    // which takes the upper-end branch; c4 = 50 alone gives 127.5, truncated to 127.
    double s = c4 * 2.55 + (c3 * 2.55) * 256.0;
    s = s + ((c2 * 2.55) * 256.0) * 256.0;
    s = s + (((c1 * 2.55) * 256.0) * 256.0) * 256.0;
    // Channel values outside 0..100 (or not numbers) would leave the 32-bit
    // range; they pack as the nearest end of it.
    if (!(s > 0.0))
        return 0;
    if (s >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(s);
}

void nColor4::load(double v1, double v2, double v3, double v4)
{
    c1 = v1;
    c2 = v2;
    c3 = v3;
    c4 = v4;
}

std::unique_ptr<nColor4> nColor4::asNormCMYK() const
{
    return std::make_unique<nColor4>(c1 / 100.0, c2 / 100.0, c3 / 100.0, c4 / 100.0);
}
