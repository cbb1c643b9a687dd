// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "color/nColor.h"

#include <array>

// Device values of more than three channels: channels 1 to 3 are the base's
// c1..c3, the class adds the rest. Values are in the units of the target
// (percent for CMYK). The XYZ form of the base is copied by clone and left
// alone by everything else here.
class nColor4 : public nColor
{
public:
    double c4 = 0.0;
    std::int32_t flag = 0;
    std::uint32_t myUPC = 0xFFFFFFFFu; // kept for symmetry with stored data; nothing reads it

    nColor4() = default;
    nColor4(double v1, double v2, double v3, double v4) { load(v1, v2, v3, v4); }

    int channelCount() const override { return 4; }
    double c(int channel) const override;
    void setC(int channel, double value) override;
    std::unique_ptr<nColor> clone() const override;
    // c4*2.55 + c3*2.55*256 + c2*2.55*256^2 + c1*2.55*256^3, truncated.
    std::uint32_t UPCxx() const override;

    void load(double v1, double v2, double v3, double v4);
    // The four channels divided by 100, as a new value without XYZ.
    std::unique_ptr<nColor4> asNormCMYK() const;
};

// Six or ten device channels. Sums and means work channel by channel over
// all channels (nColor's), so averaged 5- to 15-channel targets keep their
// values.
template <int N> class nColorN : public nColor
{
public:
    // Channels 4 to N.
    std::array<double, N - 3> more{};

    int channelCount() const override { return N; }
    double c(int channel) const override
    {
        if (channel >= 4 && channel <= N)
            return more[static_cast<std::size_t>(channel - 4)];
        return firstThree(channel);
    }
    void setC(int channel, double value) override
    {
        if (channel >= 4 && channel <= N)
            more[static_cast<std::size_t>(channel - 4)] = value;
        else
            setFirstThree(channel, value);
    }
    std::unique_ptr<nColor> clone() const override { return std::make_unique<nColorN>(*this); }
};

using nColor6 = nColorN<6>;
using nColor10 = nColorN<10>;
