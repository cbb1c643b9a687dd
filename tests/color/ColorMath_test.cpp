// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions and colour differences against independent values: lcms2, the
// published CIEDE2000 test data and closed forms written out here.
#include "color/ColorGlobals.h"
#include "color/ColorMath.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
const cmsCIEXYZ kD50{0.9642944, 1.0, 0.8251038};

struct SharmaPair
{
    int id;
    ColorMath::Lab ref, sample;
    double dE00;
};

std::vector<SharmaPair> sharmaPairs()
{
    std::vector<SharmaPair> pairs;
    QFile file(TestPaths::referenceData(QStringLiteral("ciede2000_sharma2005_pairs.txt")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (f.size() != 8)
            continue;
        pairs.push_back({f[0].toInt(),
                         {f[1].toDouble(), f[2].toDouble(), f[3].toDouble()},
                         {f[4].toDouble(), f[5].toDouble(), f[6].toDouble()},
                         f[7].toDouble()});
    }
    return pairs;
}

cmsCIELab toLcms(const ColorMath::Lab& lab)
{
    return cmsCIELab{lab.L, lab.a, lab.b};
}

double square(double x)
{
    return x * x;
}

// CIE 1994 with the textile weights written with the polar hue difference
// 2 sqrt(C1 C2) sin(dh / 2), independent of the a*, b* form in the code.
double deltaE94Polar(const ColorMath::Lab& r, const ColorMath::Lab& s)
{
    const double c1 = std::hypot(r.a, r.b), c2 = std::hypot(s.a, s.b);
    const double dh = std::atan2(r.b, r.a) - std::atan2(s.b, s.a);
    const double dH = 2.0 * std::sqrt(c1 * c2) * std::sin(dh / 2.0);
    return std::sqrt(square((r.L - s.L) / 2.0) + square((c1 - c2) / (1.0 + 0.048 * c1)) +
                     square(dH / (1.0 + 0.014 * c1)));
}

} // namespace

TEST(ColorMath, xyzToLabAgainstLcms)
{
    const ColorMath::XYZ cases[] = {
        {0.9642944, 1.0, 0.8251038},
        {0.0, 0.0, 0.0},
        {0.18, 0.18, 0.18},
        {0.6, 0.15, 0.0},
        {0.2, 0.05, 1.0},
        {0.005, 0.006, 0.001},
        {216.0 / 24389.0, 216.0 / 24389.0, 216.0 / 24389.0},
        {0.41, 0.21, 0.02},
        {1.2, 1.1, 1.3},
    };
    for (const ColorMath::XYZ& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ' ' << c.Y << ' ' << c.Z);
        cmsCIELab expected;
        const cmsCIEXYZ in{c.X, c.Y, c.Z};
        cmsXYZ2Lab(&kD50, &expected, &in);
        nColor3 value;
        value.loadXYZ(c.X, c.Y, c.Z);
        EXPECT_NEAR(value.L(), expected.L, 1e-9);
        // lcms2 does not clamp; a colour value holds a* and b* to -128..127.
        EXPECT_NEAR(value.a(), std::clamp(expected.a, -128.0, 127.0), 1e-9);
        EXPECT_NEAR(value.b(), std::clamp(expected.b, -128.0, 127.0), 1e-9);

        // And back, from the L*a*b* alone.
        nColor3 back;
        back.loadLab(expected.L, expected.a, expected.b);
        cmsCIEXYZ xyz;
        cmsLab2XYZ(&kD50, &xyz, &expected);
        EXPECT_NEAR(back.X(), xyz.X, 1e-9);
        EXPECT_NEAR(back.Y(), xyz.Y, 1e-9);
        EXPECT_NEAR(back.Z(), xyz.Z, 1e-9);
    }
}

TEST(ColorMath, labAnchorsOfTheCIE1976Formula)
{
    nColor3 white;
    white.loadXYZ(0.9642944, 1.0, 0.8251038);
    EXPECT_EQ(white.L(), 100.0);
    EXPECT_EQ(white.a(), 0.0);
    EXPECT_EQ(white.b(), 0.0);

    nColor3 epsilon; // Y = 216/24389 lies on the linear branch: L* = 8
    epsilon.loadXYZ(0.0, 216.0 / 24389.0, 0.0);
    EXPECT_NEAR(epsilon.L(), 8.0, 1e-12);
    nColor3 eight;
    eight.loadLab(8.0, 0.0, 0.0);
    EXPECT_NEAR(eight.Y(), 216.0 / 24389.0, 1e-15);

    nColor3 mid; // ((50 + 16) / 116)^3
    mid.loadLab(50.0, 0.0, 0.0);
    EXPECT_NEAR(mid.Y(), std::pow(66.0 / 116.0, 3.0), 1e-15);
    EXPECT_EQ(mid.L(), 50.0);
}

// a* and b* are clamped to -128..127, L* never; worked by hand from the CIE
// 1976 formula: f(t) = cbrt(t) above 216/24389, else (24389/27 t + 16) / 116.
TEST(ColorMath, labFromXYZClampsAStarAndBStar)
{
    const auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    struct Case
    {
        double X, Y, Z;
        double L, a, b; // expected
    };
    const double fy15 = std::cbrt(0.15), fy05 = std::cbrt(0.05);
    const Case cases[] = {
        // Inside the range: the formula as it stands.
        {0.3, 0.2, 0.1, 116 * std::cbrt(0.2) - 16, 500 * (std::cbrt(0.3 / 0.9642944) - std::cbrt(0.2)),
         200 * (std::cbrt(0.2) - std::cbrt(0.1 / 0.8251038))},
        {0.005, 0.006, 0.001, 116 * f(0.006) - 16, 500 * (f(0.005 / 0.9642944) - f(0.006)),
         200 * (f(0.006) - f(0.001 / 0.8251038))},
        // a* 161.19 before the clamp; b* 78.68 stays.
        {0.6, 0.15, 0.0, 45.634197, 127.0, 200 * (fy15 - 16.0 / 116.0)},
        // b* -139.56 before the clamp.
        {0.2, 0.05, 1.0, 116 * fy05 - 16, 500 * (std::cbrt(0.2 / 0.9642944) - fy05), -128.0},
        // Both beyond, on the other sides: a* -327.9, b* 131.2 before the clamp.
        {0.0, 0.5, 0.0, 116 * std::cbrt(0.5) - 16, -128.0, 127.0},
        // L* above 100 is no clamp's business.
        {1.2, 1.1, 1.3, 116 * std::cbrt(1.1) - 16, 500 * (std::cbrt(1.2 / 0.9642944) - std::cbrt(1.1)),
         200 * (std::cbrt(1.1) - std::cbrt(1.3 / 0.8251038))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ' ' << c.Y << ' ' << c.Z);
        nColor3 value;
        value.loadXYZ(c.X, c.Y, c.Z);
        EXPECT_NEAR(value.L(), c.L, 1e-6);
        EXPECT_NEAR(value.a(), c.a, 1e-9);
        EXPECT_NEAR(value.b(), c.b, 1e-9);
        EXPECT_GE(value.a(), -128.0);
        EXPECT_LE(value.b(), 127.0);
    }
    // The unclamped a* and b* of the third and fourth cases, worked by hand:
    // beyond the range, so the clamp bites.
    EXPECT_NEAR(500 * (std::cbrt(0.6 / 0.9642944) - fy15), 161.19, 0.01);
    EXPECT_NEAR(200 * (fy05 - std::cbrt(1.0 / 0.8251038)), -139.56, 0.01);

    // A white given to the conversion clamps too; a clamped L*a*b* does not
    // lead back to the XYZ it came from.
    nColor3 red;
    red.loadXYZ(0.6, 0.15, 0.0);
    red.defineLabFromXYZ(ColorMath::XYZ{0.9642944, 1.0, 0.8251038});
    EXPECT_EQ(red.a(), 127.0);
    nColor3 back;
    back.loadLab(red.L(), red.a(), red.b());
    EXPECT_LT(back.X(), 0.55);
    EXPECT_NEAR(back.Y(), 0.15, 1e-12);

    // An infinite a* (a white with X = 0) is clamped; a not-a-number stays.
    const ColorMath::XYZ zeroWhite{0.0, 1.0, 0.8251038};
    nColor3 some;
    some.loadXYZ(0.3, 0.2, 0.1);
    some.defineLabFromXYZ(zeroWhite);
    EXPECT_EQ(some.a(), 127.0);
    nColor3 none;
    none.loadXYZ(0.0, 0.2, 0.1);
    none.defineLabFromXYZ(zeroWhite);
    EXPECT_TRUE(std::isnan(none.a()));
}

TEST(ColorMath, chromaHueAndChromaticities)
{
    struct Case
    {
        double L, a, b;
    };
    const Case cases[] = {{50, 0, 0}, {50, 0, 10}, {50, -10, 0}, {50, 10, -10}, {60, -10, -10}, {70, 35, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ' ' << c.b);
        cmsCIELab lab{c.L, c.a, c.b};
        cmsCIELCh lch;
        cmsLab2LCh(&lch, &lab);
        nColor3 v;
        v.loadLab(c.L, c.a, c.b);
        EXPECT_NEAR(v.asLCH_C(), lch.C, 1e-12);
        EXPECT_NEAR(v.asLCH_H(), lch.h, 1e-9);
        QVcolor patch(c.L, c.a, c.b);
        EXPECT_NEAR(patch.asLCH_C(), lch.C, 1e-12);
        EXPECT_NEAR(patch.asLCH_H(), lch.h, 1e-9);

        cmsCIEXYZ xyz;
        cmsLab2XYZ(&kD50, &xyz, &lab);
        cmsCIExyY xyY;
        cmsXYZ2xyY(&xyY, &xyz);
        EXPECT_NEAR(v.asYxy_x(), xyY.x, 1e-12);
        EXPECT_NEAR(v.asYxy_y(), xyY.y, 1e-12);
        const double d = xyz.X + 15 * xyz.Y + 3 * xyz.Z;
        EXPECT_NEAR(v.asLuv_u(), 4 * xyz.X / d, 1e-12);
        EXPECT_NEAR(v.asLuv_v(), 9 * xyz.Y / d, 1e-12);
    }
    // The D50 white: x, y of CIE 15 and u', v' = 4x / (-2x + 12y + 3), 9y / (...).
    nColor3 d50;
    d50.loadXYZ(0.9642944, 1.0, 0.8251038);
    EXPECT_NEAR(d50.asYxy_x(), 0.3457, 5e-5);
    EXPECT_NEAR(d50.asYxy_y(), 0.3585, 5e-5);
    const double x = d50.asYxy_x(), y = d50.asYxy_y();
    EXPECT_NEAR(d50.asLuv_u(), 4 * x / (-2 * x + 12 * y + 3), 1e-12);
    EXPECT_NEAR(d50.asLuv_v(), 9 * y / (-2 * x + 12 * y + 3), 1e-12);
    nColor3 black;
    black.loadXYZ(0, 0, 0);
    EXPECT_EQ(black.asYxy_x(), 0.0);
    EXPECT_EQ(black.asLuv_v(), 0.0);
}

TEST(ColorMath, hueAnglesStayBelowAFullTurn)
{
    // A b* a hair below zero puts atan2 a hair below 0 degrees; adding 360
    // must not round up to a full turn.
    struct Case
    {
        double a, b, hue;
    };
    const Case cases[] = {{1.0, -1e-17, 0.0},    {50.0, -1e-300, 0.0}, {1.0, 1e-17, 0.0},
                          {-1.0, -1e-17, 180.0}, {0.0, -1.0, 270.0},   {1.0, -1.0, 315.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ' ' << c.b);
        const double h = ColorMath::hueAngle(c.a, c.b);
        EXPECT_GE(h, 0.0);
        EXPECT_LT(h, 360.0);
        EXPECT_NEAR(h, c.hue, 1e-9);
        QVcolor patch(50.0, c.a, c.b);
        EXPECT_NEAR(patch.asLCH_H(), c.hue, 1e-9);
        EXPECT_NEAR(patch.asLCH_H_off(0.0, 0.0), c.hue, 1e-9);
    }
}

TEST(ColorMath, hueOfAStaleValueIsRefreshedFirst)
{
    nColor3 v;
    v.loadXYZ(0.2, 0.1, 0.05); // L*a*b* stale until read
    cmsCIELab lab;
    const cmsCIEXYZ in{0.2, 0.1, 0.05};
    cmsXYZ2Lab(&kD50, &lab, &in);
    EXPECT_NEAR(v.asLCH_H(), std::atan2(lab.b, lab.a) * 180.0 / kPi, 1e-9);
}

TEST(ColorDifferences, publishedCIEDE2000Pairs)
{
    const std::vector<SharmaPair> pairs = sharmaPairs();
    ASSERT_EQ(pairs.size(), 34u);
    for (const SharmaPair& p : pairs) {
        SCOPED_TRACE(p.id);
        QVcolor ref(p.ref.L, p.ref.a, p.ref.b);
        QVcolor sample(p.sample.L, p.sample.a, p.sample.b);
        EXPECT_NEAR(ref.deltaE(sample, u"dE2000"), p.dE00, 1e-4);
        EXPECT_NEAR(sample.deltaE(ref, u"dE2000"), p.dE00, 1e-4); // symmetric
        const cmsCIELab l1 = toLcms(p.ref), l2 = toLcms(p.sample);
        EXPECT_NEAR(ref.deltaE(sample, u"dE2000"), cmsCIE2000DeltaE(&l1, &l2, 1, 1, 1), 1e-9);
    }
}

// Pairs in every hue relation the formula distinguishes: hues on either side
// of 0/360 degrees, near 275 degrees (the rotation term), differences just
// short of half a turn in both directions, one or both chromas zero and a
// pair of equal hues. lcms2 evaluates the textbook formula with the angles.
TEST(ColorDifferences, CIEDE2000AgreesWithLcmsAcrossHueRelations)
{
    std::mt19937_64 random(20260101);
    std::uniform_real_distribution<double> L(0, 100), ab(-120, 120), unit(0, 1);
    const auto polar = [](double l, double c, double degrees) {
        return ColorMath::Lab{l, c * std::cos(degrees * kPi / 180), c * std::sin(degrees * kPi / 180)};
    };
    std::vector<std::pair<ColorMath::Lab, ColorMath::Lab>> pairs = {
        {polar(50, 30, 355), polar(55, 32, 8)},   {polar(50, 30, 8), polar(55, 32, 355)},
        {polar(40, 40, 270), polar(45, 35, 280)}, {polar(40, 40, 10), polar(45, 35, 185)},
        {polar(40, 40, 185), polar(45, 35, 10)},  {polar(60, 20, 100), polar(60, 20, 100)},
        {{50, 0, 0}, polar(52, 20, 300)},         {polar(52, 20, 300), {50, 0, 0}},
        {{50, 0, 0}, {60, 0, 0}},                 {polar(30, 1e-3, 45), polar(31, 2e-3, 200)}};
    for (int i = 0; i < 2000; ++i)
        pairs.push_back({{L(random), ab(random), ab(random)}, {L(random), ab(random), ab(random)}});
    for (int i = 0; i < 500; ++i) {
        const ColorMath::Lab a{L(random), ab(random), ab(random)};
        pairs.push_back({a, {a.L + unit(random), a.a + unit(random) - 0.5, a.b + unit(random) - 0.5}});
    }
    for (const auto& [ref, sample] : pairs) {
        const cmsCIELab l1 = toLcms(ref), l2 = toLcms(sample);
        const double expected = cmsCIE2000DeltaE(&l1, &l2, 1, 1, 1);
        ASSERT_NEAR(ColorMath::deltaE2000(ref, sample), expected, 1e-12 * std::max(1.0, expected))
            << ref.L << " " << ref.a << " " << ref.b << " / " << sample.L << " " << sample.a << " " << sample.b;
    }
}

TEST(ColorDifferences, otherMetricsOnThePublishedPairs)
{
    for (const SharmaPair& p : sharmaPairs()) {
        SCOPED_TRACE(p.id);
        QVcolor ref(p.ref.L, p.ref.a, p.ref.b);
        QVcolor sample(p.sample.L, p.sample.a, p.sample.b);
        const cmsCIELab l1 = toLcms(p.ref), l2 = toLcms(p.sample);
        EXPECT_NEAR(ref.deltaE(sample, u"dE76"), cmsDeltaE(&l1, &l2), 1e-12);
        EXPECT_NEAR(ref.deltaE(sample, u"CMC 1:1"), cmsCMCdeltaE(&l1, &l2, 1, 1), 1e-9);
        EXPECT_NEAR(ref.deltaE(sample, u"CMC 1:2"), cmsCMCdeltaE(&l1, &l2, 2, 1), 1e-9);
        EXPECT_NEAR(ref.deltaE(sample, u"dE94"), deltaE94Polar(p.ref, p.sample), 1e-9);
        EXPECT_NEAR(ref.deltaE(sample, u"dF"), std::hypot(p.ref.a - p.sample.a, p.ref.b - p.sample.b), 1e-12);
        EXPECT_NEAR(ref.deltaE(sample, u"dL"), p.ref.L - p.sample.L, 1e-12);
        EXPECT_NEAR(ref.deltaE(sample, u"dC"),
                    std::hypot(p.ref.a, p.ref.b) - std::hypot(p.sample.a, p.sample.b), 1e-12);
        // Where lcms2's CIE94 (geometric-mean chroma, kL = 1) meets the textile
        // weights: equal lightness and equal chroma.
        if (p.ref.L == p.sample.L &&
            std::fabs(std::hypot(p.ref.a, p.ref.b) - std::hypot(p.sample.a, p.sample.b)) < 1e-12) {
            EXPECT_NEAR(ref.deltaE(sample, u"dE94"), cmsCIE94DeltaE(&l1, &l2), 1e-6);
        }
    }
}

TEST(ColorDifferences, handComputedValuesAndNames)
{
    QVcolor ref(50, 0, 0), sample(40, 0, 0);
    struct Case
    {
        const char16_t* metric;
        double value;
    };
    // S_L = 0.040975 * 50 / (1 + 0.01765 * 50) = 1.0883134...; CMC 1:1 = 10 / S_L.
    const double sL = 0.040975 * 50 / (1 + 0.01765 * 50);
    const Case cases[] = {{u"dE76", 10},
                          {u"de76", 10},
                          {u"DE76", 10},
                          {u"dE94", 5},
                          {u"dL", 10},
                          {u"dF", 0},
                          {u"dC", 0},
                          {u"CMC 1:1", 10 / sL},
                          {u"cmc 1:2", 10 / (2 * sL)},
                          {u"dE2000", 10 / (1 + 0.015 * 25 / std::sqrt(45.0))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.metric).toStdString());
        EXPECT_NEAR(ref.deltaE(sample, c.metric), c.value, 1e-9);
    }
    EXPECT_NEAR(10 / sL, 9.1885, 5e-5);
    // Hue differences wrap into [-180, 180].
    QVcolor h350(50, std::cos(350 * kPi / 180) * 20, std::sin(350 * kPi / 180) * 20);
    QVcolor h10(50, std::cos(10 * kPi / 180) * 20, std::sin(10 * kPi / 180) * 20);
    EXPECT_NEAR(h350.deltaE(h10, u"dH"), 340 - 360, 1e-9);
    EXPECT_NEAR(h10.deltaE(h350, u"dH"), 20, 1e-9);
    // The weighted metrics take their weights from the reference only.
    QVcolor vivid(50, 60, 20), dull(50, 20, 10);
    EXPECT_NE(vivid.deltaE(dull, u"dE94"), dull.deltaE(vivid, u"dE94"));
    EXPECT_NE(vivid.deltaE(dull, u"CMC 1:1"), dull.deltaE(vivid, u"CMC 1:1"));
}

TEST(ColorDifferences, missingValuesAreNeverAPerfectMatch)
{
    QVcolor lab(50, 10, 10);
    QVcolor noCIE(QStringLiteral("CMYK"), QString()); // no CIE reference at all
    for (const char16_t* metric : {u"dE76", u"dE2000", u"CMC 1:1", u"dH"}) {
        EXPECT_EQ(lab.deltaE(noCIE, metric), ColorGlobals::kMissingValue);
        EXPECT_EQ(noCIE.deltaE(lab, metric), ColorGlobals::kMissingValue);
    }
    for (const char16_t* metric : {u"dE 76", u"", u"delta"})
        EXPECT_EQ(lab.deltaE(lab, metric), ColorGlobals::kMissingValue);
    EXPECT_EQ(lab.deltaE(lab, u"dE76"), 0.0);
}

// The largest ∆E*ab within a set is the figure comparing every pair gives,
// to the last bit, on sets of every shape: spread in a box, in a ball, on a
// sphere (every point extreme), on a line, in a plane, on a lattice (many
// equal distances), of repeated points, with points far out, and of one to
// a few points.
TEST(ColorDifferences, largestDifferenceOfASetIsThatOfEveryPair)
{
    // By hand: a 3-4-5 triangle with a point inside; a unit cube's corners.
    EXPECT_EQ(ColorMath::largestDeltaE76({{0, 0, 0}, {3, 4, 0}, {1, 1, 0.5}}), 5.0);
    std::vector<ColorMath::Lab> cube;
    for (int i = 0; i < 8; ++i)
        cube.push_back({double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)});
    EXPECT_EQ(ColorMath::largestDeltaE76(cube), std::sqrt(3.0));
    EXPECT_EQ(ColorMath::largestDeltaE76({}), 0.0);
    EXPECT_EQ(ColorMath::largestDeltaE76({{55.1, -0.58, -2.04}}), 0.0);
    EXPECT_EQ(ColorMath::largestDeltaE76({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}), 0.0);
    // Points that are not finite are left out, as the lists leave them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ColorMath::largestDeltaE76({{0, 0, 0}, {nan, 0, 0}, {0, 3, 4}, {0, HUGE_VAL, 0}}), 5.0);

    const auto everyPair = [](const std::vector<ColorMath::Lab>& points) {
        double spread = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i)
            for (std::size_t j = i + 1; j < points.size(); ++j)
                spread = std::max(spread, ColorMath::deltaE76(points[i], points[j]));
        return spread;
    };
    std::mt19937_64 random(20260216);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    enum Shape { Box, Ball, Sphere, Line, Plane, Lattice, Repeats, FarOut, Shapes };
    const char* names[] = {"box", "ball", "sphere", "line", "plane", "lattice", "repeats", "far out"};
    const int sizes[] = {1, 2, 3, 4, 5, 8, 9, 16, 17, 33, 100, 257, 1000, 3000};
    int sets = 0;
    for (int shape = 0; shape < Shapes; ++shape)
        for (const int size : sizes)
            for (int round = 0; round < (size <= 100 ? 12 : 3); ++round) {
                const ColorMath::Lab centre{55.10 + 40 * unit(random), -0.58 + 60 * unit(random),
                                            -2.04 + 60 * unit(random)};
                const double reach = std::pow(10.0, 3 * unit(random));
                const ColorMath::Lab along{unit(random), unit(random), unit(random)};
                const ColorMath::Lab across{unit(random), unit(random), unit(random)};
                std::vector<ColorMath::Lab> points;
                for (int i = 0; i < size; ++i) {
                    ColorMath::Lab d;
                    switch (Shape(shape)) {
                    case Box:
                        d = {unit(random), unit(random), unit(random)};
                        break;
                    case Ball:
                        d = {normal(random), normal(random), normal(random)};
                        break;
                    case Sphere: {
                        d = {normal(random), normal(random), normal(random)};
                        const double r = std::sqrt(d.L * d.L + d.a * d.a + d.b * d.b);
                        d = r > 0 ? ColorMath::Lab{d.L / r, d.a / r, d.b / r} : ColorMath::Lab{1, 0, 0};
                        break;
                    }
                    case Line: {
                        // Integer steps along a line: many equal distances.
                        const double t = std::floor(8 * unit(random));
                        d = {t * along.L, t * along.a, t * along.b};
                        break;
                    }
                    case Plane: {
                        const double s = unit(random), t = unit(random);
                        d = {s * along.L + t * across.L, s * along.a + t * across.a, s * along.b + t * across.b};
                        break;
                    }
                    case Lattice:
                        d = {std::round(2 * unit(random)), std::round(2 * unit(random)),
                             std::round(2 * unit(random))};
                        break;
                    case Repeats:
                        // A few colours read over and over, exactly.
                        if (i % 3 != 0) {
                            points.push_back(points[std::size_t(i) / 2]);
                            continue;
                        }
                        d = {unit(random), unit(random), unit(random)};
                        break;
                    case FarOut:
                        // A tight cloud and a few readings of other patches.
                        d = i % 97 == 5 ? ColorMath::Lab{30 * unit(random), 30 * unit(random), 30 * unit(random)}
                                        : ColorMath::Lab{0.01 * unit(random), 0.01 * unit(random),
                                                         0.01 * unit(random)};
                        break;
                    case Shapes:
                        break;
                    }
                    points.push_back({centre.L + reach * d.L, centre.a + reach * d.a, centre.b + reach * d.b});
                }
                std::shuffle(points.begin(), points.end(), random);
                const double expected = everyPair(points);
                const double found = ColorMath::largestDeltaE76(points);
                ASSERT_EQ(found, expected) << names[shape] << " of " << size << " points, round " << round;
                ++sets;
            }
    EXPECT_GT(sets, 500);
}
