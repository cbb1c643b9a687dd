// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/cGrayAimCurve.h"

#include "color/QVcolor.h"

#include <gtest/gtest.h>

TEST(GrayAimCurve, missingPatchesGiveTheMissingMarker)
{
    cGrayAimCurve aim;
    for (double c : {0.0, 127.5, 255.0})
        EXPECT_EQ(aim.aValueForC255(c), cGrayAimCurve::kMissing);
    aim.customGray = true;
    // A custom gray supplies b without the paper patch. A custom black then needs realMediaBlack,
    // which is still unset.
    aim.customGrayB = -2;
    EXPECT_EQ(aim.bValueForC255(0), -2); // custom gray needs no paper patch
    aim.customBlack = true;
    EXPECT_EQ(aim.bValueForC255(0), cGrayAimCurve::kMissing); // but the black end needs its patch
}

TEST(GrayAimCurve, straightLineFromPaperToNeutralOrSolid)
{
    cGrayAimCurve aim;
    aim.realMediaWhite = std::make_shared<QVcolor>(95.0, 1.0, -4.0);
    EXPECT_DOUBLE_EQ(aim.aValueForC255(0), 1.0);
    // The aim runs from the paper's a and b at 0 to neutral at 255: a = 1 x (1 - 127.5 / 255) =
    // 0.5, and b at 63.75 = -4 x 0.75 = -3.
    EXPECT_DOUBLE_EQ(aim.aValueForC255(127.5), 0.5);
    EXPECT_NEAR(aim.aValueForC255(255), 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(aim.bValueForC255(63.75), -3.0);
    EXPECT_DOUBLE_EQ(aim.aValueForC255(510), -1.0); // the line extends past 255

    aim.customBlack = true;
    aim.realMediaBlack = std::make_shared<QVcolor>(23.0, 3.0, 2.0);
    // With a custom black the line ends at the black patch instead: a goes from 1 to 3 and b from
    // -4 to 2, which is -1 midway.
    EXPECT_DOUBLE_EQ(aim.aValueForC255(255), 3.0);
    EXPECT_DOUBLE_EQ(aim.bValueForC255(127.5), -1.0);
}
