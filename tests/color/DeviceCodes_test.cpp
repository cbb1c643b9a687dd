// SPDX-License-Identifier: GPL-3.0-or-later
// Device-value codes: bytes by hand (value * 2.55 in IEEE double, rounded half
// away from zero) and the text forms.
#include "color/UPCcodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace UPCcodes;

namespace {
// Every expectation in this file goes through this helper: calculateUPC packs the values into one
// integer code, and UPCasHex renders it as twelve hex digits, two per channel for six channels.
QString code(bool rgb, std::vector<double> values)
{
    return UPCasHex(calculateUPC(rgb, values));
}
} // namespace

TEST(DeviceCodes, channelBytes)
{
    struct Case
    {
        double percent;
        const char* hex;
    };
    // 10, 30, 70 % are exact halves (25.5, 76.5, 178.5) and round up; 50 and
    // 90 % fall just below the half in IEEE arithmetic (127.49999999999999).
    const Case cases[] = {
        {0, "00"},    {10, "1A"},   {19, "30"},   {20, "33"},   {25, "40"},
        {30, "4D"},   {40, "66"},   {50, "7F"},   {60, "99"},   {66, "A8"},
        {70, "B3"},   {75, "BF"},   {80, "CC"},   {90, "E5"},   {100, "FF"},
        {12.5, "20"}, {37.5, "60"}, {62.5, "9F"}, {87.5, "DF"}, {0.19, "00"},
        {0.2, "01"},  {99.9, "FF"}, {120, "FF"},  {-5, "00"},   {std::nan(""), "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // A single value fills only the first byte, so the other five bytes appear as the ten
        // trailing zeros.
        EXPECT_EQ(code(false, {c.percent}), QString::fromLatin1(c.hex) + QStringLiteral("0000000000"));
        // The same byte by hand.
        if (!std::isnan(c.percent)) {
            // Recomputes the byte independently: clamp to 0..100, scale by 2.55, round half away
            // from zero. For example, 120 becomes 100, then 255, then FF, and -5 becomes 00. NaN
            // is left out because clamping and rounding it yield no byte.
            EXPECT_EQ(code(false, {c.percent}).left(2).toUInt(nullptr, 16),
                      static_cast<unsigned>(std::round(std::clamp(c.percent, 0.0, 100.0) * 2.55)));
        }
    }
}

TEST(DeviceCodes, wholeCodes)
{
    EXPECT_EQ(code(false, {100, 0, 0, 0}), QStringLiteral("FF0000000000"));
    EXPECT_EQ(code(false, {50, 50, 50}), QStringLiteral("7F7F7F000000"));
    // Six values fill the bytes in order. For example, 75 % gives 191.25, which becomes 191 (BF).
    EXPECT_EQ(code(false, {25, 50, 75, 100, 10, 90}), QStringLiteral("407FBFFF1AE5"));
    EXPECT_EQ(code(false, {100, 0, 0, 40}), QStringLiteral("FF0000660000"));
    EXPECT_EQ(code(false, {}), QStringLiteral("000000000000"));
    // A seventh value is dropped. The first six give 2.55, 5.1, 7.65, 10.2, 12.75 and 15.3, which
    // round to 03, 05, 08, 0A, 0D and 0F.
    EXPECT_EQ(code(false, {1, 2, 3, 4, 5, 6, 7}), QStringLiteral("0305080A0D0F"));
    // RGB levels are inverted: white is "no ink".
    EXPECT_EQ(code(true, {255, 255, 255}), QStringLiteral("000000000000"));
    EXPECT_EQ(code(true, {0, 0, 0}), QStringLiteral("FFFFFF000000"));
    EXPECT_EQ(code(true, {0, 127.5, 255}), QStringLiteral("FF7F00000000"));
    // Out-of-range levels are clamped. 300 is treated as full level and gives 00, -1 gives FF, and
    // 128 lands on 7F.
    EXPECT_EQ(code(true, {300, -1, 128}), QStringLiteral("00FF7F000000"));
}

TEST(DeviceCodes, hexTextsRoundTrip)
{
    // Short texts are filled with zeros on the right, so eight digits become the top four bytes.
    const std::uint64_t ff = hexToUPC(u"FF000000");
    EXPECT_EQ(ff, 0xFF0000000000u);
    // Case and spaces do not matter; each of these texts reads as the same code.
    for (const char16_t* t : {u"FF0000000000", u"ff000000", u"FF 00 00 00", u" f f 0 0 "})
        EXPECT_EQ(hexToUPC(t), ff);
    EXPECT_EQ(hexToUPC(u"F"), 0xF00000000000u);
    EXPECT_EQ(hexToUPC(u""), 0u);
    // A text with no hex digits yields 0.
    EXPECT_EQ(hexToUPC(u"GG"), 0u);
    EXPECT_EQ(hexToUPC(u"0x12"), hexToUPC(u"0012"));
    // Each channel's byte has a fixed position: the fourth value at 50 % puts 7F in the fourth
    // byte.
    EXPECT_EQ(hexToUPC(u"0000007F"), calculateUPC(false, std::vector<double>{0, 0, 0, 50}));
    EXPECT_EQ(cleanUPChex(u"ff"), QStringLiteral("ff0000000000"));
    // Only short texts are padded; a text longer than twelve digits is returned unchanged.
    EXPECT_EQ(cleanUPChex(u"1234567890ABC"), QStringLiteral("1234567890ABC"));
    EXPECT_EQ(UPCasHex(0), QStringLiteral("000000000000"));
    // A thirteen-digit text comes back as its last twelve digits.
    EXPECT_EQ(UPCasHex(hexToUPC(u"1FF0000000000")), QStringLiteral("FF0000000000"));
    for (const char16_t* t : {u"0123456789ab", u"FEDCBA987654", u"403030000000", u"bfa8a8000000"})
        EXPECT_EQ(UPCasHex(hexToUPC(t)), QString::fromUtf16(t).toUpper());
    EXPECT_EQ(padString(u"ab", u"xy", 4), QStringLiteral("abxyxy"));
}
