// SPDX-License-Identifier: GPL-3.0-or-later
// Where a reading belongs in a layout: the place it writes under the
// writing the sheet uses, else the nearest place within half the smallest
// distance between two places of the layout.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/LayoutPlaceIndex.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        // tolerance (P2P25's 55/44.8/44.8 written 55/44/44): it is that
        // place's writing all the same, and lands there.
        for (int i = 0; i <= layout->colorCount0(); ++i) {
            Values written = LayoutPlaceIndex::valuesOf(*layout->colorN(i));
            for (double& v : written)
                v = truncatedTo(v, 0);
            EXPECT_EQ(places.find(written).group, places.groupOf(i))
                << LayoutPlaceIndex::describe(written).toStdString();
        }
    }
}

// Under every writing the index knows, every place of every built-in
// layout writes values that belong to it alone: no writing of one place
// gives the values of another under any writing, so where a reading lands
// never depends on which writing the sheet uses.
TEST(LayoutPlaceIndex, underEveryWritingEveryPlaceWritesValuesOfItsOwn)
{
    for (const char* name : {"targ_P2P25", "targ_P2P23", "targ_P2P51", "targ_IT874"}) {
        SCOPED_TRACE(name);
        const auto layout = cSinglaneExtraction::targetDefinition(QString::fromLatin1(name));
        ASSERT_TRUE(layout);
        const LayoutPlaceIndex places(*layout);
        for (int i = 0; i <= layout->colorCount0(); ++i)
            for (int writing = 0; writing < LayoutPlaceIndex::kWritings; ++writing) {
                Values written = LayoutPlaceIndex::valuesOf(*layout->colorN(i));
                for (double& v : written)
                    v = LayoutPlaceIndex::written(v, writing);
                const LayoutPlaceIndex::Found found = places.find(written);
                ASSERT_EQ(found.group, places.groupOf(i))
                    << "writing " << writing << ": " << LayoutPlaceIndex::describe(written).toStdString();
                ASSERT_GE(found.writing, 0);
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
        // P2P51: paper and K 2 are 2 % apart, C 0.5 K 1 lies halfway (by
        // the largest difference of a channel). K 1 alone is K 2 written
        // as its 8-bit level (5) in whole percent, truncated: it is K 2's.
        {&on51, cmykOf(0.5, 0, 0, 1), false, true, {}},
        {&on51, cmykOf(0, 0, 0, 1), true, false, cmykOf(0, 0, 0, 2)},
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

// Without a layout, readings are one patch only when their device values
// are equal, in any order: K 10 and K 10.2, paper and K 0.5 and K 1, two
// consecutive 8-bit levels are each a patch of their own.
TEST(LayoutPlaceIndex, withoutALayoutOnlyEqualValuesAreOnePatch)
{
    const std::vector<Values> values = {
        cmykOf(0, 0, 0, 10),    cmykOf(0, 0, 0, 25), cmykOf(0, 0, 0, 10.2),      cmykOf(0, 0, 0, 0),
        cmykOf(0, 0, 0, 0.5),   cmykOf(0, 0, 0, 1),  cmykOf(0, 0, 0, 25),        cmykOf(0, 0, 0, 10),
        cmykOf(2, 1.4, 1.4, 0), cmykOf(2, 1, 1, 0),  cmykOf(0, 0, 0, 25 / 2.55), cmykOf(0, 0, 0, 26 / 2.55),
        cmykOf(-0.0, 0, 0, 0)};
    // By hand: {10, 10}, {25, 25}, {0, -0}; every other value alone.
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 1, 0, 8, 9, 10, 11, 3};
    EXPECT_EQ(samePatchGroups(values), expected);
    std::vector<Values> reversed(values.rbegin(), values.rend());
    const std::vector<int> groups = samePatchGroups(reversed);
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = 0; j < values.size(); ++j)
            EXPECT_EQ(expected[i] == expected[j],
                      groups[values.size() - 1 - i] == groups[values.size() - 1 - j])
                << i << " " << j;
}

// The writings by hand: 35.5 % rounded halves up 36, halves down 35,
// truncated 35; 45 % is level 114.75, so 115, 45.098 %: "45.10", "45.1",
// "45.098", whole "45"; 50 % is level 127.5: 128 (50.196 %) halves up, 127
// (49.804 %) halves down; 7.2 % is level 18.36, so 18: 7.0588 %, truncated
// to two decimals 7.05.
TEST(LayoutPlaceIndex, theWritingsOfAValueAsSoftwareWritesIt)
{
    // Writing numbers: 1 + 4 cut + decimals for decimals (cut 0 halves up,
    // 1 halves down, 2 truncated); 13 + 12 halfDown + 4 cut + decimals for
    // the 8-bit level's percentage.
    const auto decimal = [](int cut, int decimals) { return 1 + 4 * cut + decimals; };
    const auto level = [](bool halfDown, int cut, int decimals) {
        return 13 + (halfDown ? 12 : 0) + 4 * cut + decimals;
    };
    struct Case
    {
        double value;
        int writing;
        double written;
    };
    const Case cases[] = {
        {35.5, 0, 35.5},
        {35.5, decimal(0, 0), 36},
        {35.5, decimal(1, 0), 35},
        {35.5, decimal(2, 0), 35},
        {44.8, decimal(2, 0), 44},
        {1.4, decimal(0, 0), 1},
        {7.25, decimal(0, 1), 7.3},
        {7.25, decimal(1, 1), 7.2},
        {7.2, decimal(2, 1), 7.2},
        {45, level(false, 0, 2), 45.1},
        {45, level(false, 0, 1), 45.1},
        {45, level(false, 0, 3), 45.098},
        {45, level(false, 0, 0), 45},
        {50, level(false, 0, 2), 50.2},
        {50, level(true, 0, 2), 49.8},
        {7.2, level(false, 0, 2), 7.06},
        {7.2, level(false, 2, 2), 7.05},
        {30, level(true, 0, 2), 29.8},
        {100, level(false, 2, 0), 100},
        {0, level(true, 1, 3), 0},
    };
    ASSERT_EQ(LayoutPlaceIndex::kWritings, 37);
    for (const Case& c : cases)
        EXPECT_EQ(LayoutPlaceIndex::written(c.value, c.writing), c.written)
            << c.value << " writing " << c.writing;
}

// The writing a sheet uses is the one under which most of its readings
// are exact, whatever their order: a sheet truncated to whole percent ranks
// truncation first, one at the layout's own values the layout's writing.
TEST(LayoutPlaceIndex, aSheetsWritingIsTheOneMostOfItsReadingsAreExactUnder)
{
    const auto p2p25 = cSinglaneExtraction::targetDefinition(QStringLiteral("targ_P2P25"));
    ASSERT_TRUE(p2p25);
    const LayoutPlaceIndex places(*p2p25);
    std::vector<Values> own, truncated;
    for (int i = 0; i <= p2p25->colorCount0(); ++i) {
        own.push_back(LayoutPlaceIndex::valuesOf(*p2p25->colorN(i)));
        Values t = own.back();
        for (double& v : t)
            v = truncatedTo(v, 0);
        truncated.push_back(t);
    }
    const auto first = [](const LayoutPlaceIndex::WritingRank& rank) {
        return static_cast<int>(std::find(rank.begin(), rank.end(), 0) - rank.begin());
    };
    EXPECT_EQ(first(places.rankOf(own)), 0);
    EXPECT_EQ(first(places.rankOf(truncated)), 1 + 4 * 2);
    std::reverse(truncated.begin(), truncated.end());
    EXPECT_EQ(first(places.rankOf(truncated)), 1 + 4 * 2);
}

// A G7 grays list read twice, the second reading of each black step at
// the same device values or written otherwise (its 8-bit level, a hair
// off): readings of equal values are one point at the mean of their
// readings; the others a point each, at their own values.
TEST(LayoutPlaceIndex, aGrayListReadTwiceHasOnePointPerDeviceValue)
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
        {10.0, 10.2}, {25.0, 25.0}, {50.0, 50.2}, {90.0, 90.0}, {100.0, 100.0}};
    for (const auto& [k, again] : steps) {
        add(k, 90 - k * 0.6);
        add(again, 89 - k * 0.6);
    }
    const auto cieY = [](double L) {
        const double f = (L + 16.0) / 116.0;
        return L > 8.0 ? f * f * f : L * 27.0 / 24389.0;
    };
    const cCurve& black = *list.grayBalcurves(7);
    // The paper; 10, 10.2, 25 (twice), 50, 50.2, 90 (twice), 100 (twice).
    ASSERT_EQ(black.controlCurve2DpointNum0() + 1, 8);
    struct Point
    {
        double k, L;
    };
    const Point points[] = {{10, 84}, {10.2, 83}, {25, 74.5}, {50, 60}, {50.2, 59}, {90, 35.5}, {100, 29.5}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(black.controlCurveArray2D(0, i + 1), 2.55 * points[i].k, 1e-9) << points[i].k;
        EXPECT_NEAR(black.controlCurveArray2D(1, i + 1), cieY(points[i].L) / cieY(95.0), 1e-3) << points[i].k;
    }
}
