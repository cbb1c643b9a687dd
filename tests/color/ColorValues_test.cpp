// SPDX-License-Identifier: GPL-3.0-or-later
// The value classes: two representations kept in step, channel access and
// the sums and means of averaging.
#include "color/DeviceColors.h"
#include "color/nColor.h"
#include "foundation/MemoryBlock.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ColorValues, staleMarksAndTheirRefresh)
{
    nColor3 v;
    EXPECT_EQ(v.L(), 0.0);
    EXPECT_EQ(v.X(), 0.0); // derived from L* = 0
    EXPECT_TRUE(v.XYZ.has_value());

    nColor3 lab;
    lab.loadLab(50, 0, 0);
    EXPECT_FALSE(lab.XYZ.has_value());
    EXPECT_NEAR(lab.Y(), std::pow(66.0 / 116.0, 3), 1e-15);
    EXPECT_EQ(lab.L(), 50.0); // not marked stale by reading XYZ

    // Assigning X to a value that held only L*a*b* starts a fresh XYZ form.
    nColor3 fresh;
    fresh.loadLab(50, 10, 10);
    fresh.setX(0.3);
    EXPECT_EQ(fresh.c(1), -1.0);
    EXPECT_EQ(fresh.X(), 0.3);
    EXPECT_EQ(fresh.Y(), 0.0);

    // -1 in L without XYZ reads as nothing at all.
    nColor3 marked;
    marked.setL(-1);
    EXPECT_EQ(marked.L(), 0.0);
    EXPECT_EQ(marked.a(), 0.0);
    EXPECT_EQ(marked.asLCH_C(), 0.0);
}

TEST(ColorValues, loadersDecideTheScaleOfXYZ)
{
    struct Case
    {
        double x, y, z;
        bool viaLoadXYZLab;
        double expectedY;
    };
    const Case cases[] = {
        {96.42944, 100, 82.51038, false, 1.0}, // percent
        {0.5, 0.6, 0.7, false, 0.6},
        {1.2, 1.0, 1.0, false, 1.0}, // 1.5 is the limit of loadXYZ
        {1.2, 1.0, 1.0, true, 0.01}, // 1.0 is the limit of loadXYZLab
    };
    for (const Case& c : cases) {
        nColor3 v;
        if (c.viaLoadXYZLab)
            v.loadXYZLab(c.x, c.y, c.z, 70, 1, 2);
        else
            v.loadXYZ(c.x, c.y, c.z);
        EXPECT_NEAR(v.Y(), c.expectedY, 1e-12);
    }
    nColor3 both;
    both.loadXYZLab(1.2, 1.0, 1.0, 70, 1, 2);
    EXPECT_EQ(both.L(), 70.0); // L*a*b* is never scaled
    nColor3 none;
    EXPECT_FALSE(none.normalizeXYZ());
}

TEST(ColorValues, clonesAreIndependent)
{
    nColor4 v(10, 20, 30, 40);
    v.flag = 7;
    v.setX(0.4);
    const std::unique_ptr<nColor> copy = v.clone();
    auto* c4 = dynamic_cast<nColor4*>(copy.get());
    ASSERT_NE(c4, nullptr);
    EXPECT_EQ(c4->c(4), 40.0);
    EXPECT_EQ(c4->flag, 7);
    EXPECT_EQ(c4->myUPC, 0xFFFFFFFFu);
    c4->setX(0.9);
    EXPECT_EQ(v.XYZ->X, 0.4);

    // cloneCopy from a value without XYZ keeps the target's XYZ.
    nColor3 target;
    target.setY(0.5);
    nColor3 source(1, 2, 3);
    source.cloneCopy(target);
    EXPECT_EQ(target.c(2), 2.0);
    EXPECT_EQ(target.XYZ->Y, 0.5);
}

TEST(ColorValues, channelRangesOfEachClass)
{
    nColor3 three(1, 2, 3);
    nColor4 four(1, 2, 3, 4);
    nColor6 six;
    nColor10 ten;
    for (int i = 1; i <= 10; ++i) {
        six.setC(i, i);
        ten.setC(i, i);
    }
    struct Case
    {
        const nColor& value;
        int channels;
    };
    const Case cases[] = {{three, 3}, {four, 4}, {six, 6}, {ten, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        EXPECT_EQ(c.value.c(0), 0.0);
        EXPECT_EQ(c.value.c(-3), 0.0);
        EXPECT_EQ(c.value.c(c.channels), c.channels);
        EXPECT_EQ(c.value.c(c.channels + 1), 0.0);
    }
    four.setC(5, 7);
    EXPECT_EQ(four.c(4), 4.0);
    EXPECT_EQ(six.c(7), 0.0);
}

TEST(ColorValues, sumsAndMeansKeepEveryChannel)
{
    nColor4 four(10, 20, 30, 40);
    four.AddnColorValue(nColor3(1, 2, 3));
    EXPECT_EQ(four.c(1), 11.0);
    EXPECT_EQ(four.c(4), 40.0);
    four.divideNcolorValue(2);
    EXPECT_EQ(four.c(3), 16.5);
    EXPECT_EQ(four.c(4), 20.0);

    // Six- and ten-channel device values average like four-channel ones.
    nColor10 sum;
    for (int k = 0; k < 3; ++k) {
        nColor10 v;
        for (int i = 1; i <= 10; ++i)
            v.setC(i, 10.0 * i + k);
        sum.AddnColorValue(v);
    }
    sum.divideNcolorValue(3);
    for (int i = 1; i <= 10; ++i)
        EXPECT_DOUBLE_EQ(sum.c(i), 10.0 * i + 1);
    nColor6 six;
    nColor6 other;
    other.setC(6, 12);
    six.AddnColorValue(other);
    six.divideNcolorValue(4);
    EXPECT_EQ(six.c(6), 3.0);

    // Three-channel sums add the XYZ form too, and make one when needed.
    nColor3 acc;
    nColor3 a;
    a.loadXYZ(0.2, 0.4, 0.6);
    acc.AddnColorValue(a);
    acc.AddnColorValue(a);
    acc.divideNcolorValue(2);
    EXPECT_DOUBLE_EQ(acc.XYZ->Z, 0.6);

    nColor4 zero(10, 0, 30, 40);
    zero.divideNcolorValue(0);
    EXPECT_TRUE(std::isinf(zero.c(1)));
    EXPECT_TRUE(std::isnan(zero.c(2)));
}

TEST(ColorValues, packedAndNormalisedCMYK)
{
    // 20, 40, 60, 80 % are exactly 51, 102, 153, 204: 0x336699CC.
    EXPECT_EQ(nColor4(20, 40, 60, 80).UPCxx(), 0x336699CCu);
    EXPECT_EQ(nColor4(0, 0, 0, 0).UPCxx(), 0u);
    // Fractions of a channel reach the lower bytes: 127.5 * 256^3 + ... truncated.
    EXPECT_EQ(nColor4(50, 50, 50, 50).UPCxx(), 2147483647u);
    EXPECT_EQ(nColor3(1, 2, 3).UPCxx(), 0u);
    const std::unique_ptr<nColor4> norm = nColor4(10, 20, 30, 40).asNormCMYK();
    EXPECT_DOUBLE_EQ(norm->c(2), 0.2);
    EXPECT_FALSE(norm->XYZ.has_value());
}

TEST(ColorValues, namedWhiteAndSingleBlock)
{
    const nColor3 d50(u"d50");
    EXPECT_EQ(d50.c(1), 0.9642944);
    EXPECT_EQ(d50.c(3), 0.8251038);
    EXPECT_EQ(nColor3(u"D65").c(2), 0.0);
    EXPECT_EQ(nColor3(50, 10, -10).deltaE(nColor3(52, 7, -4)), 7.0);

    MemoryBlock block(12);
    block.setLittleEndian(true);
    block.setUint32(0, 0x3F800000u); // 1.0f
    block.setUint32(4, 0x3DCCCCCDu); // 0.1f
    block.setUint32(8, 0xC0000000u); // -2.0f
    nColor3 v;
    v.loadSingleMemblock(block);
    EXPECT_EQ(v.c(1), 1.0);
    EXPECT_EQ(v.c(2), static_cast<double>(0.1f));
    EXPECT_EQ(v.c(3), -2.0);
    EXPECT_THROW(v.loadSingleMemblock(MemoryBlock(8)), std::out_of_range);
}
