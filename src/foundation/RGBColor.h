// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// An 8-bit-per-component display colour. The model uses it where a colour is
// data (a patch's monitor colour, a plot colour) without depending on QtGui.
struct RGBColor
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};
