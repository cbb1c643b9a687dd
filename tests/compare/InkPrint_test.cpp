// SPDX-License-Identifier: GPL-3.0-or-later
// A print of RGB device values as the CMY ink amounts they stand for: the
// device-value codes read an RGB value v as the level 255 - v (rounded) and
// an ink amount p % as the level p × 2.55 (rounded), so the amount of v is
// (255 - v) / 2.55 %.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "compare/EvaluationSets.h"
#include "measurement/QVcolorList.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<QVcolorList> rgbList()
{
    auto list = std::make_shared<QVcolorList>();
    list->name = QStringLiteral("rgb.txt");
    list->myCDR->sourceSpace = QStringLiteral("RGB ");
    list->myCDR->destSpace = QStringLiteral("Lab ");
    list->targetRowLength = 16;
    list->targetRowsHorizontal = true;
    return list;
}

} // namespace

// Every whole level keeps its code, byte for byte: the code of the RGB
// value, 255 - v, is the code of the amount it becomes.
TEST(InkPrint, everyLevelKeepsItsCode)
{
    const auto rgb = rgbList();
    for (int v = 0; v <= 255; ++v) {
        const auto patch = rgb->newColor();
        patch->setC(0, 1, v);
        patch->setC(0, 2, 255 - v);
        patch->setC(0, 3, (v * 7) % 256);
    }
    const auto inks = EvaluationSets::inkPrintOf(rgb);
    ASSERT_NE(inks, rgb);
    EXPECT_EQ(inks->myCDR->sourceSpace, QStringLiteral("CMY "));
    ASSERT_EQ(inks->colorCount0(), 255);
    for (int v = 0; v <= 255; ++v) {
        SCOPED_TRACE(v);
        const std::uint64_t expected = (std::uint64_t(255 - v) << 40) | (std::uint64_t(v) << 32) |
                                       (std::uint64_t(255 - (v * 7) % 256) << 24);
        EXPECT_EQ(rgb->colorN(v)->asUPC(0), expected);
        EXPECT_EQ(inks->colorN(v)->asUPC(0), expected);
    }
}

TEST(InkPrint, amountsOfKnownValues)
{
    struct Case
    {
        double rgb, percent;
    } cases[] = {
        {255.0, 0.0},  {0.0, 100.0}, {127.5, 50.0}, {204.0, 20.0}, {153.0, 40.0},
        {102.0, 60.0}, {51.0, 80.0}, {249.39, 2.2}, {300.0, 0.0},  {-20.0, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rgb);
        EXPECT_NEAR(EvaluationSets::inkAmountOfRGB(c.rgb), c.percent, 1e-12);
    }
    // Whole levels whose amount is a whole percentage give it exactly.
    for (const Case& c : {cases[0], cases[1], cases[3], cases[4], cases[5], cases[6]})
        EXPECT_EQ(EvaluationSets::inkAmountOfRGB(c.rgb), c.percent) << c.rgb;
}

// The new list has the RGB list's patches in order with their names, sample
// ids, colour values and spectra, and its layout; the RGB list is left as
// it was. Any other list is the list itself.
TEST(InkPrint, keepsWhatThePrintHolds)
{
    const auto rgb = rgbList();
    const auto paper = rgb->newColor();
    paper->name = QStringLiteral("paper");
    paper->sampleID = QStringLiteral("7");
    for (int ch = 1; ch <= 3; ++ch)
        paper->setC(0, ch, 255.0);
    paper->dest->loadLab(95.0, 1.0, -4.0);
    paper->setupLabRef();
    auto spectrum = std::make_shared<cCurve>();
    spectrum->curveArray1D.assign(36, 0.8);
    paper->spec = spectrum;
    const auto blue = rgb->newColor();
    blue->setC(0, 3, 255.0);
    blue->dest->loadLab(25.0, 20.0, -45.0);
    blue->setupLabRef();

    const auto inks = EvaluationSets::inkPrintOf(rgb);
    ASSERT_EQ(inks->colorCount0(), 1);
    EXPECT_EQ(inks->name, QStringLiteral("rgb.txt"));
    EXPECT_EQ(inks->targetRowLength, 16);
    EXPECT_TRUE(inks->targetRowsHorizontal);
    EXPECT_EQ(inks->myCDR->destSpace, QStringLiteral("Lab "));
    const auto inkPaper = inks->colorN(0);
    EXPECT_EQ(inkPaper->myCDR, inks->myCDR);
    EXPECT_EQ(inkPaper->name, QStringLiteral("paper"));
    EXPECT_EQ(inkPaper->sampleID, QStringLiteral("7"));
    EXPECT_EQ(inkPaper->asUPChex(0), QStringLiteral("000000000000"));
    EXPECT_DOUBLE_EQ(inkPaper->L(), 95.0);
    EXPECT_DOUBLE_EQ(inkPaper->b(), -4.0);
    ASSERT_TRUE(inkPaper->hasSpectral());
    EXPECT_EQ(inkPaper->spec.values().size(), 36u);
    // Blue: cyan and magenta solid, no yellow.
    EXPECT_EQ(inks->colorN(1)->asUPChex(0), QStringLiteral("FFFF00000000"));
    EXPECT_EQ(inks->colorN(1)->c(0, 1), 100.0);
    EXPECT_EQ(inks->colorN(1)->c(0, 3), 0.0);

    EXPECT_EQ(rgb->myCDR->sourceSpace, QStringLiteral("RGB "));
    EXPECT_EQ(paper->myCDR, rgb->myCDR);
    EXPECT_EQ(paper->c(0, 1), 255.0);

    auto cmyk = std::make_shared<QVcolorList>();
    cmyk->myCDR->sourceSpace = QStringLiteral("CMYK");
    EXPECT_EQ(EvaluationSets::inkPrintOf(cmyk), cmyk);
    EXPECT_EQ(EvaluationSets::inkPrintOf(nullptr), nullptr);
}
