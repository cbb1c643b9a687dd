// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

class cColorDefRecord;

// Which side of each patch a regression reads as input and which as output,
// with their last channel indices and colour-space codes, for one list and
// one direction: "src2dest" predicts the destination (measured) values from
// the source (device) values, "dest2src" the other way round.
//
// Colour-space codes: -1 none, 0 "CMYK", 1 "dLab", 2 "dLCH", 3 "Lab ",
// 4 "LCH", 5 "Luv ", 6 "RGB ", 7 "XYZ ", 8 "Yxy ". getCSCode recognises
// only Lab, RGB, XYZ and CMYK (by substring, in that order).
//
// An unknown direction raises NumericsError "[ColorSpaceInfo:Constructor]
// Unknown transformdir '...'".
class ColorSpaceInfo
{
public:
    std::int32_t csDest = -1;
    std::int32_t csSrc = -1;
    std::int32_t dDest = -1;    // last channel index of the outputs (count - 1)
    std::int32_t dSrc = -1;     // last channel index of the inputs
    std::int32_t indexDest = 1; // side of a patch holding the outputs: 0 source, 1 destination
    std::int32_t indexSrc = 0;  // side holding the inputs

    ColorSpaceInfo(cColorDefRecord& cdr, const QString& direction);

    // Same input and output colour-space codes (channel counts and sides
    // are not compared).
    bool Compatible(const ColorSpaceInfo& other) const;

    static std::int32_t getCSCode(QStringView space);
    static QString getString(std::int32_t code);

    [[noreturn]] static void ThrowException(const QString& method, const QString& message);
};
