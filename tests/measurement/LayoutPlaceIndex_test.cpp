// SPDX-License-Identifier: GPL-3.0-or-later
// Where a reading belongs in a layout: the nearest place within half the
// smallest distance between two places of the layout, at whatever
// precision its device values are written.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/LayoutPlaceIndex.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Values = LayoutPlaceIndex::Values;

Values cmykOf(double c, double m, double y, double k)
{
    return Values{c, m, y, k, 0.0, 0.0};
}

double roundedTo(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::floor(v * scale + 0.5) / scale;
}

double truncatedTo(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // A hair above, so that 7.2 (7.19999...) truncates to 7.2 as its text does.
    return std::floor(v * scale + 1e-7) / scale;
}

double eightBitLevelOf(double percent, bool halfDown)
{
    const double level = percent * 2.55;
    return (halfDown ? std::ceil(level - 0.5) : std::floor(level + 0.5)) / 2.55;
}

struct Writing
{
    const char* name;
    std::function<double(double)> write;
};

const Writing kWritings[] = {
    {"whole percent", [](double v) { return roundedTo(v, 0); }},
    {"one decimal", [](double v) { return roundedTo(v, 1); }},
    {"two decimals", [](double v) { return roundedTo(v, 2); }},
    {"truncated to one decimal", [](double v) { return truncatedTo(v, 1); }},
    {"truncated to two decimals", [](double v) { return truncatedTo(v, 2); }},
    {"8-bit level", [](double v) { return eightBitLevelOf(v, false); }},
    {"8-bit level, halves down", [](double v) { return eightBitLevelOf(v, true); }},
    {"8-bit level at one decimal", [](double v) { return roundedTo(eightBitLevelOf(v, false), 1); }},
    {"8-bit level at two decimals", [](double v) { return roundedTo(eightBitLevelOf(v, false), 2); }},
    {"8-bit level truncated to one decimal",
     [](double v) { return truncatedTo(eightBitLevelOf(v, false), 1); }},
    {"8-bit level truncated to two decimals",
     [](double v) { return truncatedTo(eightBitLevelOf(v, false), 2); }},
};

} // namespace

// The tolerance is half the smallest distance (largest difference of a
// channel) between two places of different values. By hand from the
// definitions: P2P25 and P2P23 have 6/2.3/2.3 and 6/2.3/3.3 (1 % apart),
// P2P51's closest are paper and K 2 (2 %), the IT8.7/4's K 2 and K 3 (1 %).
TEST(LayoutPlaceIndex, theToleranceIsHalfTheSmallestDistanceBetweenPlaces)
{
    const std::pair<const char*, double> layouts[] = {
        {"targ_P2P25", 0.5}, {"targ_P2P23", 0.5}, {"targ_P2P51", 1.0}, {"targ_IT874", 0.5}};
    for (const auto& [name, tolerance] : layouts) {
        SCOPED_TRACE(name);
        const auto layout = cSinglaneExtraction::targetDefinition(QString::fromLatin1(name));
        ASSERT_TRUE(layout);
        EXPECT_NEAR(LayoutPlaceIndex(*layout).tolerance(), tolerance, 1e-12);
    }
}

// Every place of every P2P layout and of the IT8.7/4, written at whole
// percent, one or two decimals, truncated, or at its 8-bit level's
// percentage (rounded or truncated, at one or two decimals), belongs to its
// own place. Written so, a value lies at most half a unit off (whole
// percent: at the tolerance itself for P2P25's 16.5 written 17, whose next
// place is 2 % off, so it is no tie), so none lands on another place.
TEST(LayoutPlaceIndex, everyWritingOfEveryPlaceBelongsToItsOwnPlace)
{
    for (const char* name : {"targ_P2P25", "targ_P2P23", "targ_P2P51", "targ_IT874"}) {
        SCOPED_TRACE(name);
        const auto layout = cSinglaneExtraction::targetDefinition(QString::fromLatin1(name));
        ASSERT_TRUE(layout);
        const LayoutPlaceIndex places(*layout);
        int checked = 0;
        for (int i = 0; i <= layout->colorCount0(); ++i) {
            const Values place = LayoutPlaceIndex::valuesOf(*layout->colorN(i));
            for (const Writing& writing : kWritings) {
                Values written = place;
                for (double& v : written)
                    v = writing.write(v);
                const LayoutPlaceIndex::Found found = places.find(written);
                EXPECT_EQ(found.group, places.groupOf(i))
                    << writing.name << ": " << LayoutPlaceIndex::describe(place).toStdString() << " written "
                    << LayoutPlaceIndex::describe(written).toStdString();
                ++checked;
            }
        }
        EXPECT_GE(checked, 275 * 11);
        // Truncated to whole percent a value may lie further off than the
        // tolerance (P2P25's 5.7 written 5): it then belongs to no place,
        // and never to another.
        for (int i = 0; i <= layout->colorCount0(); ++i) {
            Values written = LayoutPlaceIndex::valuesOf(*layout->colorN(i));
            for (double& v : written)
                v = truncatedTo(v, 0);
            const int group = places.find(written).group;
            EXPECT_TRUE(group == places.groupOf(i) || group < 0)
                << LayoutPlaceIndex::describe(written).toStdString();
        }
    }
}

// Beyond the tolerance, or equally near two places, a reading belongs to
// none; within it, to the nearest, by the largest difference of a channel.
TEST(LayoutPlaceIndex, aReadingNearNoPlaceOrEquallyNearTwoBelongsToNone)
{
    const auto p2p25 = cSinglaneExtraction::targetDefinition(QStringLiteral("targ_P2P25"));
    const auto p2p51 = cSinglaneExtraction::targetDefinition(QStringLiteral("targ_P2P51"));
    ASSERT_TRUE(p2p25 && p2p51);
    const LayoutPlaceIndex on25(*p2p25), on51(*p2p51);
    struct Case
    {
        const LayoutPlaceIndex* places;
        Values reading;
        bool placed;
        bool ambiguous;
        Values place; // where it belongs, when it does
    };
    const Case cases[] = {
        {&on25, cmykOf(0, 0, 0, 50.3), true, false, cmykOf(0, 0, 0, 50)},
        {&on25, cmykOf(0, 0, 0, 50.6), false, false, {}},
        // 0.4 off in every channel: 0.8 apart in a straight line, 0.4 in
        // the largest difference of a channel.
        {&on25, cmykOf(50.4, 40.4, 40.4, 0.4), true, false, cmykOf(50, 40, 40, 0)},
        {&on25, cmykOf(50.4, 39.6, 40.6, 0), false, false, {}},
        // P2P51: paper and K 2 are 2 % apart, K 1 lies halfway.
        {&on51, cmykOf(0, 0, 0, 1), false, true, {}},
        {&on51, cmykOf(0, 0, 0, 0.99), true, false, cmykOf(0, 0, 0, 0)},
        {&on51, cmykOf(40.6, 0, 0, 0), true, false, cmykOf(40, 0, 0, 0)},
        {&on51, cmykOf(41.01, 0, 0, 0), false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LayoutPlaceIndex::describe(c.reading).toStdString());
        const LayoutPlaceIndex::Found found = c.places->find(c.reading);
        EXPECT_EQ(found.group >= 0, c.placed);
        EXPECT_EQ(found.ambiguous, c.ambiguous);
        if (c.placed && found.group >= 0) {
            EXPECT_EQ(c.places->groupValues(found.group), c.place);
        }
    }
}

// Without a layout, readings within half a percent of each other (directly
// or through another) are one patch, in any order; readings a percent
// apart are two.
TEST(LayoutPlaceIndex, withoutALayoutReadingsWithinTheToleranceOfEachOtherAreOnePatch)
{
    const std::vector<Values> values = {
        cmykOf(0, 0, 0, 10),   cmykOf(0, 0, 0, 25),    cmykOf(0, 0, 0, 50.2), cmykOf(0, 0, 0, 10.2),
        cmykOf(0, 0, 0, 25.1), cmykOf(0, 0, 0, 50),    cmykOf(0, 0, 0, 90),   cmykOf(0, 0, 0, 91),
        cmykOf(0, 0, 0, 90.2), cmykOf(2, 1.4, 1.4, 0), cmykOf(2, 1, 1, 0),    cmykOf(2, 2.4, 2.4, 0)};
    // Expected patches by hand: {10, 10.2}, {25, 25.1}, {50.2, 50}, {90, 90.2}, {91}, {2/1.4/1.4, 2/1/1},
    // {2/2.4/2.4}.
    const std::vector<int> expected = {0, 1, 2, 0, 1, 2, 6, 7, 6, 9, 9, 11};
    EXPECT_EQ(samePatchGroups(values, LayoutPlaceIndex::kWithoutLayout), expected);
    // Another order: the same partition.
    std::vector<Values> reversed(values.rbegin(), values.rend());
    const std::vector<int> groups = samePatchGroups(reversed, LayoutPlaceIndex::kWithoutLayout);
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = 0; j < values.size(); ++j)
            EXPECT_EQ(expected[i] == expected[j],
                      groups[values.size() - 1 - i] == groups[values.size() - 1 - j])
                << i << " " << j;
}

// A G7 grays list read twice, the second reading of each black step
// written at its 8-bit level or a hair off: each step is one point of the
// black ramp, at the mean of its two device values and the mean of its two
// readings.
TEST(LayoutPlaceIndex, aGrayListReadTwiceHasOnePointPerBlackStep)
{
    QVcolorList list;
    list.myCDR->sourceSpace = QStringLiteral("CMYK");
    const auto add = [&list](double k, double L) {
        const std::shared_ptr<QVcolor> p = list.newColor();
        p->setC(0, 4, k);
        p->defineAsLab(L, 0.0, 0.0);
    };
    add(0, 95);
    const std::pair<double, double> steps[] = {
        {10.0, 10.2}, {25.0, 25.1}, {50.0, 50.2}, {90.0, 90.2}, {100.0, 100.0}};
    for (const auto& [k, again] : steps) {
        add(k, 90 - k * 0.6);
        add(again, 89 - k * 0.6);
    }
    const auto cieY = [](double L) {
        const double f = (L + 16.0) / 116.0;
        return L > 8.0 ? f * f * f : L * 27.0 / 24389.0;
    };
    const cCurve& black = *list.grayBalcurves(7);
    ASSERT_EQ(black.controlCurve2DpointNum0() + 1, 6); // the paper and five steps
    for (int i = 0; i < 5; ++i) {
        const auto& [k, again] = steps[i];
        EXPECT_NEAR(black.controlCurveArray2D(0, i + 1), 2.55 * (k + again) / 2.0, 1e-9) << k;
        EXPECT_NEAR(black.controlCurveArray2D(1, i + 1), cieY(89.5 - k * 0.6) / cieY(95.0), 1e-3) << k;
    }
}
