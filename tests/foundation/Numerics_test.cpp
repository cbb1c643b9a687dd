// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/Averager.h"
#include "foundation/MemoryBlock.h"
#include "foundation/Numerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Numerics;

// constrain keeps a value within the inclusive bounds; a NaN input is expected to come back as NaN
// rather than being clamped to either bound. degreeAsRadian(180) must equal the π literal bit for
// bit. interpolateLPW is expected to give 150, which lies outside 0..100, so its result is not
// clamped to the range of its last two arguments.
TEST(Numerics, arithmetic)
{
    EXPECT_EQ(constrain(-1, 0, 100), 0);
    EXPECT_EQ(constrain(101, 0, 100), 100);
    EXPECT_EQ(constrain(50, 0, 100), 50);
    EXPECT_TRUE(std::isnan(constrain(std::nan(""), 0, 100)));
    EXPECT_EQ(degreeAsRadian(180), 3.141592653589793);
    EXPECT_EQ(interpolateLPW(0, 10, 15, 0, 100), 150);
    EXPECT_EQ(round2(3.14159, 2), 3.14);
    // round2 keeps the given number of decimals and rounds halves away from zero: 1234.5678
    // becomes 1235 with no decimals, and -2.5 becomes -3 rather than the even -2.
    EXPECT_EQ(round2(1234.5678, 0), 1235);
    EXPECT_EQ(round2(-2.5, 0), -3);
}

// Y <-> density and Y <-> L* against the closed forms of CIE 1976.
TEST(Numerics, luminanceDensityLightnessTable)
{
    struct Case
    {
        double Y, density, Lstar;
    };
    // Density is log10(1/Y), so Y = 0.1 gives 1. L* is 116·∛Y − 16 above the threshold 216/24389.
    // At that threshold the linear branch applies: 24389/27 × 216/24389 = 216/27 = 8. The fourth
    // row inverts L* = 50.
    const Case cases[] = {
        {1.0, 0.0, 100.0},
        {0.1, 1.0, 116.0 * std::cbrt(0.1) - 16.0},
        {0.01, 2.0, 116.0 * std::cbrt(0.01) - 16.0},
        {0.18418651851244416, std::log10(1 / 0.18418651851244416), 50.0}, // ((50+16)/116)^3
        {216.0 / 24389.0, std::log10(24389.0 / 216.0), 8.0},             // epsilon: linear branch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Y);
        EXPECT_NEAR(YasDensity(c.Y), c.density, 1e-12);
        EXPECT_NEAR(densityAsY(c.density), c.Y, 1e-12);
        EXPECT_NEAR(YasLstar(c.Y), c.Lstar, 1e-12);
        EXPECT_NEAR(LstarAsY(c.Lstar), c.Y, 1e-12);
    }
    // Y = 0 sits on the linear branch and gives exactly 0, with no cube root of zero involved.
    EXPECT_EQ(YasLstar(0.0), 0.0);
    // At L* = 8 the inverse must use the linear branch and divide by the slope 24389/27, with an
    // exact match required.
    EXPECT_EQ(LstarAsY(8.0), 8.0 / 903.2962962962963);
    EXPECT_EQ(LstarAsY(100.0), 1.0);
    // Density is capped at 10, also where the logarithm has no finite value.
    EXPECT_EQ(YasDensity(0.0), 10.0);
    // log10(1/1e-12) is 12, which is above the cap, so 10 is returned.
    EXPECT_EQ(YasDensity(1e-12), 10.0);
    EXPECT_EQ(YasDensity(-0.5), 10.0);
}

TEST(Numerics, sixteenBitEncodings)
{
    // Each case writes and reads at offset 2, which is bytes 2 and 3 of this 16-byte block.
    MemoryBlock block(16);
    struct Case
    {
        void (*set)(MemoryBlock&, std::size_t, double);
        double (*get)(const MemoryBlock&, std::size_t);
        double value;
        unsigned code;
        double readBack;
    };
    // Worked codes: L 100 → 0xFF00 (255·256). a/b values are offset by 128 and shifted, so −128 →
    // 0, 0 → 0x8000 and 127 → 0xFF00. For base 255, 128 → 128·257 = 32896. For base 100, 50 gives
    // 32767.5, stored as 32767, which reads back as about 49.9992 rather than 50.
    const Case cases[] = {
        {setCmBaseL, cmBaseL, 100, 0xFF00, 100},
        {setCmBaseL, cmBaseL, 0, 0, 0},
        {setCmBaseAB, cmBaseAB, -128, 0, -128},
        {setCmBaseAB, cmBaseAB, 0, 0x8000, 0},
        {setCmBaseAB, cmBaseAB, 127, 0xFF00, 127},
        {setCmBase255, cmBase255, 128, 32896, 128},
        {setCmBase100, cmBase100, 50, 32767, 32767 / 65535.0 * 100},
        {setCmBase100, cmBase100, 100, 65535, 100},
        // Beyond the field: clamped, never wrapped.
        {setCmBase100, cmBase100, 250, 65535, 100},
        {setCmBase100, cmBase100, -5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        c.set(block, 2, c.value);
        EXPECT_EQ(block.uint16(2), c.code);
        EXPECT_NEAR(c.get(block, 2), c.readBack, 1e-9);
    }
    // The accessors use the block's byte order.
    block.setLittleEndian(true);
    // In little-endian order, the code 0xFF00 is stored with its low byte 0x00 first at offset 4
    // and 0xFF at offset 5.
    setCmBaseL(block, 4, 100);
    EXPECT_EQ(block.byte(4), 0x00);
    EXPECT_EQ(block.byte(5), 0xFF);
    // Offset 15 would need bytes 15 and 16, but the block holds only 0..15, so the write throws
    // instead of writing a partial value.
    EXPECT_THROW(setCmBaseL(block, 15, 1), std::out_of_range);
}

// u16shortEncode puts the high byte first even though the block is set to little-endian: 0.5 ×
// 65535 = 32767.5 → 0x7FFF is stored as 0x7F, 0xFF.
TEST(Numerics, u16shortEncodeIsBigEndianAndClampsOutOfRange)
{
    MemoryBlock block(4);
    block.setLittleEndian(true);
    EXPECT_TRUE(u16shortEncode(block, 0, 1.0));
    EXPECT_EQ(block.byte(0), 0xFF);
    EXPECT_EQ(block.byte(1), 0xFF);
    EXPECT_TRUE(u16shortEncode(block, 0, 0.5));
    EXPECT_EQ(block.byte(0), 0x7F);
    EXPECT_EQ(block.byte(1), 0xFF);
    EXPECT_TRUE(u16shortEncode(block, 2, 0.0));
    EXPECT_EQ(block.uint16(2), 0);
    // A value just above 1 makes the call return false, but 0xFFFF is still written, so the stored
    // code is clamped rather than left as it was.
    EXPECT_FALSE(u16shortEncode(block, 0, 1.0000001));
    EXPECT_EQ(block.byte(0), 0xFF);
    EXPECT_EQ(block.byte(1), 0xFF);
    // NaN also returns false, and it overwrites the field with zero, as byte 0 of 0x00 shows.
    EXPECT_FALSE(u16shortEncode(block, 0, std::nan("")));
    EXPECT_EQ(block.byte(0), 0x00);
    EXPECT_THROW(u16shortEncode(block, 3, 0.5), std::out_of_range);
}

TEST(Averager, statistics)
{
    cAverager a;
    // An averager with no samples reports 0 for both statistics instead of dividing by a zero
    // count.
    EXPECT_EQ(a.getAverage(), 0);
    EXPECT_EQ(a.getStdDevP2(), 0);
    a.add(3);
    a.add(1);
    a.add(2);
    EXPECT_EQ(a.bin, 6);
    EXPECT_EQ(a.binCount, 3);
    EXPECT_EQ(a.getAverage(), 2);
    EXPECT_EQ(a.minVal, 1);
    EXPECT_EQ(a.maxVal, 3);
    // For 3, 1, 2 the mean is 2 and the squared deviations sum to 2; the expected spread is √2.
    EXPECT_DOUBLE_EQ(a.getStdDevP2(), std::sqrt(2.0));
    // clear resets the minimum and maximum as well: after it, the maximum is −2, not the earlier
    // 3.
    a.clear();
    a.add(-5);
    a.add(-2);
    EXPECT_EQ(a.maxVal, -2);
    EXPECT_EQ(a.minVal, -5);
    EXPECT_TRUE(std::isnan(a.getStdDevP2()));
}
