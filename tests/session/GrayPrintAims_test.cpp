// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/GrayPrintAims.h"

#include "color/Curve.h"
#include "color/QVcolor.h"
#include "session/cSessionDocCurve.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A paper patch of relative luminance 0.9: L* = 116 * 0.9^(1/3) - 16,
// worked out by hand as 95.99676861.
std::shared_ptr<QVcolor> paperOfY09(double a, double b)
{
    return std::make_shared<QVcolor>(95.99676861, a, b);
}

} // namespace

TEST(GrayPrintAims, aHalfLuminanceAimOnAPaperOfY09)
{
    // Y = 0.5 everywhere: density log10(2) = 0.30103; paper Y = 0.9 adds
    // log10(1 / 0.9) = 0.045757, 0.346787 in all; the L* of the luminance
    // 0.5 * 0.9 = 0.45 is 116 * 0.45^(1/3) - 16 = 72.892.
    auto cmy = curveOf({{0, 0.5}, {255, 0.5}});
    auto k = curveOf({{0, 0.5}, {255, 0.5}});
    const auto paper = paperOfY09(0.0, -2.0);
    const GrayPrintAimsResult aims = GrayPrintAims::compute(*cmy, *k, paper.get());

    EXPECT_NEAR(aims.density[0][0], 0.30103, 5e-6);
    EXPECT_NEAR(aims.paperDensity, 0.045757, 5e-6);
    EXPECT_EQ(aims.excludedText(0, 0, GrayAimsDisplay::Density), QStringLiteral(".30"));
    EXPECT_EQ(aims.includedText(0, 0, GrayAimsDisplay::Density), QStringLiteral(".35"));
    EXPECT_EQ(aims.includedText(0, 1, GrayAimsDisplay::Lstar), QStringLiteral("72.9"));
    // The L* view leaves "Paper Excluded" empty.
    EXPECT_EQ(aims.excludedText(0, 0, GrayAimsDisplay::Lstar), QString());
}

TEST(GrayPrintAims, rowsAreLookedUpAtTheDoubleProductsOfTheirPercentages)
{
    EXPECT_EQ(GrayPrintAims::curveInput(25), 63.74999999999999);
    EXPECT_EQ(GrayPrintAims::curveInput(50), 127.49999999999999);
    EXPECT_EQ(GrayPrintAims::curveInput(75), 191.25);

    // Y falling linearly from 1 at 0 to 0.1 at 255; K from 1 to 0.01.
    // At 127.5: Y = 0.55, D = log10(1/0.55) = 0.25964 (".26");
    // K: Y = 0.505, D = 0.29671 (".30"). At 191.25: Y = 0.325, D = 0.48812.
    auto cmy = curveOf({{0, 1.0}, {255, 0.1}});
    auto k = curveOf({{0, 1.0}, {255, 0.01}});
    const GrayPrintAimsResult aims = GrayPrintAims::compute(*cmy, *k, nullptr);
    EXPECT_NEAR(aims.density[1][0], 0.25964, 1e-4);
    EXPECT_NEAR(aims.density[1][1], 0.29671, 1e-4);
    EXPECT_NEAR(aims.density[2][0], 0.48812, 1e-4);
    EXPECT_EQ(aims.excludedText(1, 0, GrayAimsDisplay::Density), QStringLiteral(".26"));
    // Without a paper patch both lists hold the same densities and there is
    // no paper white to show.
    EXPECT_EQ(aims.includedText(1, 1, GrayAimsDisplay::Density),
              aims.excludedText(1, 1, GrayAimsDisplay::Density));
    EXPECT_FALSE(aims.hasPaper);
    EXPECT_EQ(aims.paperWhiteText(), QString());
}

TEST(GrayPrintAims, edgeValues)
{
    // A zero luminance gives the density cap 10; L* then takes the linear
    // part below the cube-root knee: 903.2963 * 10^-10 rounds to ".0".
    auto dark = curveOf({{0, 0.0}, {255, 0.0}});
    const auto paper = paperOfY09(1.234, -3.456);
    const GrayPrintAimsResult aims = GrayPrintAims::compute(*dark, *dark, paper.get());
    EXPECT_EQ(aims.excludedText(2, 1, GrayAimsDisplay::Density), QStringLiteral("10.00"));
    EXPECT_EQ(aims.includedText(2, 1, GrayAimsDisplay::Lstar), QStringLiteral(".0"));
    EXPECT_EQ(aims.paperWhiteText(), QStringLiteral("(1.23, -3.46)"));
    // Cells outside the three rows and two columns are empty.
    EXPECT_EQ(aims.excludedText(3, 0, GrayAimsDisplay::Density), QString());
    EXPECT_EQ(aims.includedText(0, 2, GrayAimsDisplay::Density), QString());
}

TEST(GrayPrintAims, aRunWithoutAnAggregateHasNoAims)
{
    cSessionDocCurve run;
    EXPECT_FALSE(GrayPrintAims::compute(run).has_value());
}
