// SPDX-License-Identifier: GPL-3.0-or-later
// Density, tone value, coordinates, colour temperature and averaging of patches.
#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "measurement/QVcolorList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Builds patches for a CMYK-to-XYZ list. Device values go into channels 1–4 of the source. XYZ is
// loaded only when at least one of the three values is nonzero, so an all-zero call leaves the
// patch without an XYZ form.
struct Target
{
    std::shared_ptr<QVcolorList> list = std::make_shared<QVcolorList>();
    Target()
    {
        list->myCDR->sourceSpace = QStringLiteral("CMYK");
        list->myCDR->destSpace = QStringLiteral("XYZ ");
    }
    std::shared_ptr<QVcolor> patch(double c, double m, double y, double k, double X = 0, double Y = 0,
                                   double Z = 0)
    {
        auto p = list->newColor();
        p->source->setC(1, c);
        p->source->setC(2, m);
        p->source->setC(3, y);
        p->source->setC(4, k);
        if (X != 0 || Y != 0 || Z != 0)
            p->dest->loadXYZ(X, Y, Z);
        return p;
    }
};

// A spectrum of 36 equal reflectance samples, so every filter sees the same value.
std::shared_ptr<cCurve> flat(double reflectance)
{
    auto c = std::make_shared<cCurve>();
    c->curveArray1D.assign(36, reflectance);
    return c;
}

} // namespace

TEST(Density, automaticChannelFromDeviceValues)
{
    Target t;
    struct Case
    {
        double c, m, y, k;
        int channel;
    };
    // The cases pin the automatic choice. 1, 2 and 3 stand for cyan, magenta and yellow; equal
    // magenta and yellow give 0 even when cyan is larger, and black alone or a blank patch also
    // gives 0.
    const Case cases[] = {{0, 40, 40, 0, 0},  {50, 40, 40, 0, 0}, {0, 100, 100, 0, 0}, {0, 40, 30, 0, 2},
                          {50, 40, 30, 0, 1}, {0, 0, 30, 0, 3},   {0, 0, 0, 60, 0},    {0, 0, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(t.patch(c.c, c.m, c.y, c.k)->automaticDensityChannel(), c.channel);
}

TEST(Density, storedSpectralAndLuminanceDensities)
{
    Target t;
    auto p = t.patch(0, 50, 0, 0, 0.3, 0.1, 0.2);
    // Without stored densities or a spectrum, a filter density is 0. Passing true instead derives
    // it from luminance: -log10(0.1) = 1.
    EXPECT_EQ(p->asDensity(1, false), 0.0);
    EXPECT_NEAR(p->asDensity(1, true), 1.0, 1e-12); // from Y = 0.1
    EXPECT_EQ(p->asDensityFromSpectral(1), 0.0);

    p->spec = flat(0.1);
    // A flat reflectance of 0.1 gives -log10(0.1) = 1 in every filter.
    EXPECT_NEAR(p->asDensity(0, false), 1.0, 1e-12);           // Status T of a flat 0.1 reflectance
    EXPECT_EQ(p->asDensity(0, false), p->asDensity(1, false)); // black through the red filter
    EXPECT_NEAR(p->asDensityFromSpectral(-1), 1.0, 1e-12);

    p->densities = {0.05, 1.1, 1.4, 1.0};
    EXPECT_EQ(p->asDensity(2, false), 1.4);  // stored densities come first
    // Channel -1 takes the automatic channel. For this magenta tint that is 2, which reads
    // densities[2] = 1.4.
    EXPECT_EQ(p->asDensity(-1, false), 1.4); // a magenta tint

    struct YCase
    {
        double Y, density;
    };
    // Density is -log10(Y) but capped at 10. Y = 1e-12 would give 12, and Y of zero or below also
    // yields 10.
    for (const YCase c : {YCase{1, 0}, {0.1, 1}, {0, 10}, {1e-12, 10}, {-0.5, 10}}) {
        QVcolor y(QStringLiteral("CMYK"), QStringLiteral("XYZ "));
        y.defineAsXYZ(0.5, c.Y, 0.5);
        EXPECT_NEAR(y.asDensityFromY(), c.density, 1e-12);
    }
}

TEST(Density, toneValueIncreaseAndPrintContrast)
{
    Target t;
    // Magenta: (0.9 - 0.4) / (0.9 - 0.1) * 100 - 50 = 12.5.
    auto paper = t.patch(0, 0, 0, 0, 0.85, 0.9, 0.70);
    auto solid = t.patch(0, 100, 0, 0, 0.5, 0.1, 0.5);
    auto tint = t.patch(0, 50, 0, 0, 0.6, 0.4, 0.6);
    // Channel 2 uses Y. The nominal tone, 50, is the patch's own magenta value.
    EXPECT_NEAR(tint->asDotGain(0, 2, paper.get(), solid.get()), 12.5, 1e-12);
    EXPECT_NEAR(solid->asDotGain(0, 2, paper.get(), solid.get()), 0.0, 1e-12); // nominal 100
    // The result is 0 when the paper patch is missing or the channel number is outside 1..3.
    EXPECT_EQ(tint->asDotGain(0, 2, nullptr, solid.get()), 0.0);
    EXPECT_EQ(tint->asDotGain(0, 5, paper.get(), solid.get()), 0.0);
    auto same = t.patch(0, 50, 0, 0, 0.85, 0.9, 0.70);
    // A tint measuring like paper has 0 % effective coverage, so the result is 0 − 50 = -50.
    EXPECT_NEAR(same->asDotGain(0, 2, paper.get(), solid.get()), -50.0, 1e-12);

    // Cyan uses X - 0.55 Z: (0.465 - 0.12) / (0.465 + 0.125) * 100 - 50.
    auto cPaper = t.patch(0, 0, 0, 0, 0.85, 0.9, 0.70);
    auto cTint = t.patch(50, 0, 0, 0, 0.45, 0.5, 0.60);
    auto cSolid = t.patch(100, 0, 0, 0, 0.15, 0.2, 0.50);
    // Here X − 0.55 Z is 0.465 for the paper, 0.12 for the tint and −0.125 for the solid, so the
    // solid's negative value widens the denominator to 0.59.
    EXPECT_NEAR(cTint->asDotGain(0, 1, cPaper.get(), cSolid.get()), 0.345 / 0.59 * 100 - 50, 1e-12);

    // Print contrast is (paper − tint) / paper × 100 on the channel's value. For cyan this is
    // plain X rather than the X − 0.55 Z used above.
    EXPECT_NEAR(paper->asPrintContrast(2, *tint), (0.9 - 0.4) / 0.9 * 100, 1e-12);
    EXPECT_NEAR(cPaper->asPrintContrast(1, *cTint), (0.85 - 0.45) / 0.85 * 100, 1e-12); // plain X
    EXPECT_EQ(paper->asPrintContrast(7, *tint), 0.0);
}

TEST(Density, totalAreaCoverage)
{
    Target t;
    auto full = t.patch(100, 100, 100, 100);
    // Total area coverage is the sum of the device values, and the active count is the number of
    // nonzero channels.
    EXPECT_EQ(full->TAC(0), 400.0);
    EXPECT_EQ(full->activeColorants(0), 4);
    auto mixed = t.patch(10, 0, 25, 0);
    EXPECT_EQ(mixed->TAC(0), 35.0);
    EXPECT_EQ(mixed->activeColorants(0), 2);
    // Only form 0, the device values, gives a coverage; other forms and channel -1 yield 0.
    EXPECT_EQ(full->TAC(2), 0.0);
    EXPECT_EQ(full->activeColorants(-1), 0);
}

TEST(Coordinates, offsetsAndChromaticityDistances)
{
    struct Case
    {
        double a, b, h, hOff;
    };
    const Case cases[] = {{0, 0, 0, 0},       {0, 10, 90, 90},     {0, -10, 270, 270},
                          {-10, 0, 180, 180}, {10, -10, 315, 315}, {0.00004, 5, 89.99954163, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ' ' << c.b);
        QVcolor p(50, c.a, c.b);
        EXPECT_NEAR(p.asLCH_H(), c.h, 1e-6);
        // In the last case the plain hue keeps the tiny a* (89.9995°), while the offset form
        // answers 90 within 1e-6.
        EXPECT_NEAR(p.asLCH_H_off(0, 0), c.hOff, 1e-6);
    }
    QVcolor p(50, 3, 4);
    EXPECT_EQ(p.asLCH_C(), 5.0);
    // Offsets are added to a* and b* before the polar form, so (3 − 3, 4 − 4) has chroma 0.
    EXPECT_EQ(p.asLCH_C_off(-3, -4), 0.0);
    EXPECT_NEAR(p.asLCH_H_off(-3, 0), 90.0, 1e-12); // offsets are added

    QVcolor d50(QStringLiteral("CMYK"), QStringLiteral("XYZ "));
    d50.defineAsXYZ(0.9642944, 1, 0.8251038);
    const double x = 0.9642944 / (0.9642944 + 1 + 0.8251038), y = 1 / (0.9642944 + 1 + 0.8251038);
    EXPECT_DOUBLE_EQ(d50.asYxy_x(), x);
    EXPECT_DOUBLE_EQ(d50.asYxy_y(), y);
    // The Yxy chroma is the distance from the point (0.35, 0.36). For D50, both x − 0.35 and y −
    // 0.36 are negative, so the hue is the arctangent of the slope plus 180°.
    EXPECT_NEAR(d50.asYxy_C(), std::hypot(x - 0.35, y - 0.36), 1e-15);
    EXPECT_NEAR(d50.asYxy_H(), std::atan((y - 0.36) / (x - 0.35)) * 180 / std::numbers::pi + 180, 1e-9);
    const std::unique_ptr<nColor3> yxy = d50.asYxy();
    // The Yxy triple holds Y in channel 1 and x in channel 2.
    EXPECT_EQ(yxy->c(1), 1.0);
    EXPECT_DOUBLE_EQ(yxy->c(2), x);
    QVcolor black(QStringLiteral("CMYK"), QStringLiteral("XYZ "));
    black.defineAsXYZ(0, 0, 0);
    // For black, X + Y + Z is zero; the chroma and hue come out 0, not NaN.
    EXPECT_EQ(black.asYxy_C(), 0.0);
    EXPECT_EQ(black.asYxy_H(), 0.0);
    // The D50 white sits at u* 0.
    EXPECT_EQ(d50.asLuv_u(), 0.0);
}

TEST(ColorTemperature, publishedIlluminants)
{
    // CIE 15:2004 chromaticities (2 degree) and correlated colour temperatures.
    struct Case
    {
        const char* name;
        double x, y, kelvin;
    };
    const Case cases[] = {{"A", 0.44757, 0.40745, 2856},
                          {"D50", 0.34567, 0.35850, 5003},
                          {"D65", 0.31271, 0.32902, 6504},
                          {"D75", 0.29902, 0.31485, 7504}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Converts the published x, y into X and Z with Y = 1, so the temperature is tested from
        // chromaticity alone.
        const double X = c.x / c.y, Z = (1 - c.x - c.y) / c.y;
        EXPECT_NEAR(ColorGlobals::colorTemp(X, 1, Z), c.kelvin, 2.0);
        // Scaling XYZ by 100 leaves the temperature unchanged.
        EXPECT_NEAR(ColorGlobals::colorTemp(100 * X, 100, 100 * Z), ColorGlobals::colorTemp(X, 1, Z), 1e-6);
        QVcolor p(QStringLiteral("CMYK"), QStringLiteral("XYZ "));
        p.defineAsXYZ(X, 1, Z);
        EXPECT_EQ(p.asColorTemp(), ColorGlobals::colorTemp(X, 1, Z));
    }
    // Black and chromaticities beyond the isotemperature lines have none.
    EXPECT_EQ(ColorGlobals::colorTemp(0, 0, 0), -1.0);
    // -1 means no temperature: for black, for NaN input and for chromaticities outside the
    // isotemperature lines.
    EXPECT_EQ(ColorGlobals::colorTemp(0.1, 0.1, 1.0), -1.0);
    EXPECT_EQ(ColorGlobals::colorTemp(1.0, 0.5, 0.0), -1.0);
    EXPECT_EQ(ColorGlobals::colorTemp(std::nan(""), 1, 1), -1.0);
    EXPECT_GT(ColorGlobals::colorTemp(0.3, 0.6, 0.1), 0.0); // far from the locus, still between the lines
}

TEST(ColorTemperature, nearestTableTemperatureText)
{
    struct Case
    {
        double x, y;
        const char16_t* text;
    };
    // The text gives the nearest table entry, not the exact temperature: D65 reads 6600°K.
    // Chromaticities beyond the table ends read <4000°K or >10000°K.
    const Case cases[] = {{0.34570, 0.35850, u"5000°K"}, {0.31271, 0.32902, u"6600°K"},
                          {0.395, 0.37, u"<4000°K"},     {0.39, 0.37, u"4000°K"},
                          {0.385, 0.385, u"<4000°K"},    {0.275, 0.3, u">10000°K"},
                          {0.2805, 0.285, u"10000°K"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ' ' << c.y);
        QVcolor p(QStringLiteral("CMYK"), QStringLiteral("XYZ "));
        p.defineAsXYZ(c.x / c.y, 1, (1 - c.x - c.y) / c.y);
        EXPECT_EQ(p.asKelvin(), QString::fromUtf16(c.text));
    }
    QVcolor black(QStringLiteral("CMYK"), QStringLiteral("XYZ "));
    black.defineAsXYZ(0, 0, 0);
    // A patch with no temperature reads n/a, and its number is -1.
    EXPECT_EQ(black.asKelvin(), QStringLiteral("n/a"));
    EXPECT_EQ(black.asColorTemp(), -1.0);
}

TEST(PatchArithmetic, averagingKeepsDeviceValuesAndMeansCIE)
{
    Target t;
    auto acc = t.patch(0, 0, 0, 0); // a fresh accumulator: zeros, no XYZ form
    const double Ys[] = {0.2, 0.3, 0.4};
    for (double y : Ys) {
        auto p = t.patch(20, 40, 60, 0, y, y, y);
        p->spec = flat(y);
        // The sums cover device values and XYZ, while densities are added from each patch's flat
        // spectrum.
        acc->addColorValue(*p);
        acc->addDensityValue(*p);
    }
    acc->divideColorValue(3);
    acc->divideDensityValue(3);
    // After dividing by 3, magenta is back at 40, the value each input had.
    EXPECT_EQ(acc->c(0, 2), 40.0);
    EXPECT_NEAR(acc->dest->XYZ->Y, 0.3, 1e-15);
    // The spectra are not carried into the accumulator.
    EXPECT_FALSE(acc->hasSpectral());
    ASSERT_EQ(acc->densities.size(), 4u);
    EXPECT_EQ(acc->densities[0], acc->densities[1]);
    EXPECT_NEAR(acc->densities[0], (-std::log10(0.2) - std::log10(0.3) - std::log10(0.4)) / 3, 1e-12);
    // The averaged L* is the mean of L*s, not the stale mark.
    EXPECT_NEAR(acc->dest->c1, (116 * (std::cbrt(0.2) + std::cbrt(0.3) + std::cbrt(0.4)) - 48) / 3, 1e-9);

    // Six-channel targets keep every channel.
    QVcolorList six;
    // With six source channels, channel 6 sums 60 and 120, which averages to 90.
    six.myCDR->sourceSpace = QStringLiteral("6CLR");
    auto sum = six.newColor();
    for (int k = 1; k <= 2; ++k) {
        auto p = six.newColor();
        for (int i = 1; i <= 6; ++i)
            p->setC(0, i, 10.0 * i * k);
        sum->addColorValue(*p);
    }
    sum->divideColorValue(2);
    EXPECT_EQ(sum->c(0, 6), 90.0);

    auto noSpec = t.patch(0, 0, 0, 0);
    auto before = acc->densities;
    // A patch with no spectrum adds no densities.
    acc->addDensityValue(*noSpec);
    EXPECT_EQ(acc->densities, before);
}

TEST(PatchArithmetic, codesFollowTheCurrentValues)
{
    Target t;
    auto p = t.patch(100, 100, 100, 100);
    EXPECT_EQ(p->asUPChex(0), QStringLiteral("FFFFFFFF0000"));
    // Changing a device value must show in the next code: 0 % cyan turns the first byte from FF to
    // 00.
    p->source->setC(1, 0); // a cached code must not outlive the change
    EXPECT_EQ(p->asUPChex(0), QStringLiteral("00FFFFFF0000"));
    EXPECT_EQ(t.patch(0, 0, 0, 0)->asUPC(0), 0u);
    // Only form 0 yields a code; the XYZ form gives 0.
    EXPECT_EQ(p->asUPC(2), 0u);

    QVcolorList rgb;
    rgb.myCDR->sourceSpace = QStringLiteral("rgb ");
    auto white = rgb.newColor();
    for (int i = 1; i <= 3; ++i)
        white->setC(0, i, 255);
    // RGB levels are inverted: 255 in all channels gives code 0, and 0 in all channels gives
    // FFFFFF.
    EXPECT_EQ(white->asUPC(0), 0u);
    white->setC(0, 1, 0);
    white->setC(0, 2, 0);
    white->setC(0, 3, 0);
    EXPECT_EQ(white->asUPChex(0), QStringLiteral("FFFFFF000000"));
}

TEST(PatchArithmetic, compareByCodeWithMissingPatches)
{
    Target a, b;
    a.patch(100, 0, 0, 0, 0.2, 0.25, 0.5);
    b.patch(100, 0, 0, 0, 0.2, 0.25, 0.5);
    a.patch(0, 0, 0, 0, 0.8, 0.85, 0.7);
    b.patch(0, 0, 0, 0, 0.8, 0.8, 0.7);
    // Each list is searched for the patch with the given code, and the two are compared with dE76.
    // Identical XYZ gives 0; the paper patches differ in Y, so their result is above 0.
    EXPECT_EQ(QVcolorList::compColorByUPC(*a.list, *b.list, u"FF000000", u"dE76"), 0.0);
    EXPECT_GT(QVcolorList::compColorByUPC(*a.list, *b.list, u"00000000", u"dE76"), 0.0);
    // A code found in neither list answers the missing-value mark.
    EXPECT_EQ(QVcolorList::compColorByUPC(*a.list, *b.list, u"0000FF00", u"dE76"),
              ColorGlobals::kMissingValue);
}

TEST(PatchArithmetic, roughDisplayColour)
{
    QVcolor p(QStringLiteral("CMYK"), QStringLiteral("XYZ "));
    p.defineAsXYZ(0.9642944, 1, 0.8251038);
    p.calcRoughDisplayRGB();
    // D50 white maps to nearly full white, 18 % grey to 117 in each channel, and black to 0.
    EXPECT_EQ(p.monitorRGB(), (RGBColor{255, 254, 254}));
    p.defineAsXYZ(0.9642944 * 0.18, 0.18, 0.8251038 * 0.18);
    p.calcRoughDisplayRGB();
    EXPECT_EQ(p.monitorRGB(), (RGBColor{117, 117, 117}));
    p.defineAsXYZ(0, 0, 0);
    p.calcRoughDisplayRGB();
    EXPECT_EQ(p.monitorRGB(), (RGBColor{0, 0, 0}));
    // The text form lists the three monitor levels by name.
    EXPECT_EQ(p.asMonitorRGBstring(), QStringLiteral("Red: 0, Green: 0, Blue: 0"));
}
