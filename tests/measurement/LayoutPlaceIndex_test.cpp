// SPDX-License-Identifier: GPL-3.0-or-later
// Where a reading belongs in a layout: the place it writes under a writing
// the sheet is written in, else the nearest place within half the smallest
// distance between two places of the layout.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/LayoutPlaceIndex.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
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
        // tolerance (P2P25's 55/44.8/44.8 written 55/44/44): in a sheet
        // truncated so it is that place's writing all the same, and lands
        // there.
        std::vector<Values> truncated;
        for (int i = 0; i <= layout->colorCount0(); ++i) {
            truncated.push_back(LayoutPlaceIndex::valuesOf(*layout->colorN(i)));
            for (double& v : truncated.back())
                v = truncatedTo(v, 0);
        }
        const LayoutPlaceIndex::WritingRank rank = places.rankOf(truncated);
        for (int i = 0; i <= layout->colorCount0(); ++i)
            EXPECT_EQ(places.find(truncated[static_cast<std::size_t>(i)], rank).group, places.groupOf(i))
                << LayoutPlaceIndex::describe(truncated[static_cast<std::size_t>(i)]).toStdString();
    }
}

namespace {

// The place a reading belongs to by the tolerance alone, found by looking
// at every group: the one group within the tolerance, nearer than any
// other; -1 when none is, or two are equally near.
int nearestWithinTolerance(const LayoutPlaceIndex& places, const Values& reading)
{
    std::vector<double> distances;
    for (int g = 0; g < places.groupCount(); ++g)
        distances.push_back(LayoutPlaceIndex::distance(reading, places.groupValues(g)));
    const auto nearest = std::min_element(distances.begin(), distances.end());
    if (*nearest > places.tolerance() + 1e-9)
        return -1;
    const auto asNear =
        std::count_if(distances.begin(), distances.end(), [&](double d) { return d <= *nearest + 1e-9; });
    return asNear == 1 ? static_cast<int>(nearest - distances.begin()) : -1;
}

Values writtenAs(const Values& values, int writing)
{
    Values written = values;
    for (double& v : written)
        v = LayoutPlaceIndex::written(v, writing);
    return written;
}

} // namespace

// A reading takes a place beyond the layout's tolerance only under a
// writing its sheet is written in. For every place of the P2P layouts and
// every writing the index knows, the place written so is that place's in a
// sheet written so, and in a sheet whose every other place is written at
// 8-bit levels to two decimals instead. In a sheet at the layout's own
// values the same readings, added to it, are the place's when they lie
// within the tolerance and otherwise belong to no place (they are named),
// unless another place lies within the tolerance of them (worked out here
// by looking at every place); a sheet read with them names them.
TEST(LayoutPlaceIndex, aReadingBeyondTheToleranceTakesAPlaceOnlyUnderAWritingOfItsSheet)
{
    constexpr int eightBitAtTwoDecimals = 13 + 2;
    ASSERT_EQ(LayoutPlaceIndex::written(45, eightBitAtTwoDecimals), 45.1);
    for (const char* name : {"targ_P2P25", "targ_P2P23", "targ_P2P51"}) {
        SCOPED_TRACE(name);
        const auto layout = cSinglaneExtraction::targetDefinition(QString::fromLatin1(name));
        ASSERT_TRUE(layout);
        const LayoutPlaceIndex places(*layout);
        std::vector<Values> own;
        for (int i = 0; i <= layout->colorCount0(); ++i)
            own.push_back(LayoutPlaceIndex::valuesOf(*layout->colorN(i)));
        // Per place, the readings of it (under some writing) further off
        // than the tolerance, and those within it.
        std::map<int, std::vector<Values>> beyond, within;
        for (int writing = 0; writing < LayoutPlaceIndex::kWritings; ++writing) {
            SCOPED_TRACE("writing " + std::to_string(writing));
            std::vector<Values> sheet, mixed;
            for (std::size_t i = 0; i < own.size(); ++i) {
                sheet.push_back(writtenAs(own[i], writing));
                mixed.push_back(writtenAs(own[i], i % 2 == 0 ? writing : eightBitAtTwoDecimals));
            }
            const auto rank = places.rankOf(sheet);
            const auto mixedRank = places.rankOf(mixed);
            for (std::size_t i = 0; i < own.size(); ++i) {
                const int group = places.groupOf(static_cast<int>(i));
                ASSERT_EQ(places.find(sheet[i], rank).group, group)
                    << LayoutPlaceIndex::describe(sheet[i]).toStdString();
                ASSERT_EQ(places.find(mixed[i], mixedRank).group, group)
                    << LayoutPlaceIndex::describe(mixed[i]).toStdString();
                ASSERT_EQ(places.find(sheet[i], mixedRank).group, group)
                    << LayoutPlaceIndex::describe(sheet[i]).toStdString() << " in the mixed sheet";
                std::vector<Values>& of =
                    LayoutPlaceIndex::distance(sheet[i], own[i]) > places.tolerance() + 1e-9 ? beyond[group]
                                                                                             : within[group];
                if (std::find(of.begin(), of.end(), sheet[i]) == of.end())
                    of.push_back(sheet[i]);
            }
        }
        // The sheet at the layout's values with every such reading of one
        // place added (one reading under each writing).
        int named = 0;
        QStringList wrong;
        for (int g = 0; g < places.groupCount(); ++g) {
            std::vector<Values> sheet = own;
            const std::vector<Values>& far = beyond[g];
            const std::vector<Values>& near = within[g];
            sheet.insert(sheet.end(), far.begin(), far.end());
            sheet.insert(sheet.end(), near.begin(), near.end());
            const auto rank = places.rankOf(sheet);
            for (const Values& reading : far) {
                const int found = places.find(reading, rank).group;
                named += found < 0;
                if (found != nearestWithinTolerance(places, reading))
                    wrong << LayoutPlaceIndex::describe(reading) + QStringLiteral(" taken for ") +
                                 LayoutPlaceIndex::describe(places.groupValues(g));
            }
            // Within the tolerance: the place's, unless as near another
            // (at the tolerance itself: P2P51's K 1, between paper and K 2).
            for (const Values& reading : near) {
                const int nearest = nearestWithinTolerance(places, reading);
                const bool tie = nearest < 0 && LayoutPlaceIndex::distance(reading, places.groupValues(g)) >=
                                                    places.tolerance() - 1e-9;
                if (places.find(reading, rank).group != nearest || (nearest != g && !tie))
                    wrong << LayoutPlaceIndex::describe(reading) + QStringLiteral(" not taken for ") +
                                 LayoutPlaceIndex::describe(places.groupValues(g));
            }
        }
        EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " readings, "
                                     << wrong.mid(0, 8).join(QStringLiteral("; ")).toStdString();
        EXPECT_GT(named, 0);

        // Such a sheet, read: the readings that belong to no place are
        // named, each with its row, as left out of a sheet that fills
        // every place of its layout.
        const QString layoutName = QString::fromLatin1(name).mid(5);
        for (int g = 0; g < places.groupCount(); ++g) {
            QVcolorList list;
            list.myCDR->sourceSpace = QStringLiteral("CMYK");
            std::vector<Values> sheet = own;
            for (const Values& reading : beyond[g])
                if (nearestWithinTolerance(places, reading) < 0)
                    sheet.push_back(reading);
            if (sheet.size() == own.size())
                continue;
            for (const Values& v : sheet) {
                const std::shared_ptr<QVcolor> p = list.newColor();
                for (int ch = 0; ch < 4; ++ch)
                    p->setC(0, ch + 1, v[static_cast<std::size_t>(ch)]);
            }
            const cSinglaneExtraction extraction(list);
            ASSERT_EQ(extraction.p2pName, layoutName)
                << LayoutPlaceIndex::describe(places.groupValues(g)).toStdString();
            for (std::size_t r = own.size(); r < sheet.size(); ++r) {
                const QString named =
                    QStringLiteral("%1 (row %2)").arg(LayoutPlaceIndex::describe(sheet[r])).arg(r + 1);
                EXPECT_TRUE(extraction.p2pStrays.contains(named))
                    << named.toStdString() << " in " << extraction.p2pStrays.toStdString();
            }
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
        // as its 8-bit level (5) in whole percent, truncated: a writing no
        // sheet is written in here, so it lies halfway too.
        {&on51, cmykOf(0.5, 0, 0, 1), false, true, {}},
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

// A reading of no place is likely for an empty place only where that is the
// nearest place of all to it, alone, of the same inks and at most 2 % away:
// a slip of a digit or two. A place 2.5 % or 3 % away, or one farther than
// a place that has its readings, is no likely place.
TEST(LayoutPlaceIndex, aReadingIsLikelyOnlyForAnEmptyPlaceNearestToIt)
{
    const auto p2p25 = cSinglaneExtraction::targetDefinition(QStringLiteral("targ_P2P25"));
    ASSERT_TRUE(p2p25);
    const LayoutPlaceIndex on25(*p2p25);
    const auto groupOf = [&on25](const Values& v) {
        for (int g = 0; g < on25.groupCount(); ++g)
            if (on25.groupValues(g) == v)
                return g;
        ADD_FAILURE() << "no such place";
        return -1;
    };
    struct Case
    {
        Values reading;
        Values empty;  // the one empty place
        bool likely;   // for that place
    };
    const Case cases[] = {
        {cmykOf(0, 0, 0, 50.6), cmykOf(0, 0, 0, 50), true},
        {cmykOf(52, 0, 0, 0), cmykOf(50, 0, 0, 0), true},
        {cmykOf(0, 0, 0, 47), cmykOf(0, 0, 0, 45), true},
        // 2.5 % from K 45 and from K 50 alike; 3 % from K 50.
        {cmykOf(0, 0, 0, 47.5), cmykOf(0, 0, 0, 45), false},
        {cmykOf(0, 0, 0, 53), cmykOf(0, 0, 0, 50), false},
        // K 10, which has its reading, is nearer than the empty K 15.
        {cmykOf(0, 0, 0, 12), cmykOf(0, 0, 0, 15), false},
        // Other inks than the empty place's.
        {cmykOf(0, 0.4, 0, 51), cmykOf(0, 0, 0, 50), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LayoutPlaceIndex::describe(c.reading).toStdString());
        std::vector<bool> empty(static_cast<std::size_t>(on25.groupCount()), false);
        const int g = groupOf(c.empty);
        ASSERT_GE(g, 0);
        empty[static_cast<std::size_t>(g)] = true;
        EXPECT_EQ(on25.likelyGroups({c.reading}, empty), std::vector<int>{c.likely ? g : -1});
        // Two readings likely for one place: neither is.
        EXPECT_EQ(on25.likelyGroups({c.reading, c.reading}, empty), (std::vector<int>{-1, -1}));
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
// truncation first, one at the layout's own values the layout's writing
// alone.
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
    const auto first = [](const LayoutPlaceIndex::WritingRank& rank) { return rank.at(0); };
    EXPECT_EQ(first(places.rankOf(own)), 0);
    EXPECT_EQ(first(places.rankOf(truncated)), 1 + 4 * 2);
    std::reverse(truncated.begin(), truncated.end());
    EXPECT_EQ(first(places.rankOf(truncated)), 1 + 4 * 2);
    std::reverse(truncated.begin(), truncated.end());
    EXPECT_EQ(places.rankOf(own).used, 1);

    // A sheet whose every other row is truncated is written both ways, in
    // any order; one at the layout's values with 20 readings truncated (a
    // few re-read rows, typos) is not written truncated: those readings are
    // an eighth of what its main writing explains by far.
    const auto truncation = [](const LayoutPlaceIndex::WritingRank& rank) {
        return rank.isSheets(1 + 4 * 2);
    };
    std::vector<Values> mixed, fewTruncated = own;
    for (std::size_t i = 0; i < own.size(); ++i)
        mixed.push_back(i % 2 == 0 ? own[i] : truncated[i]);
    int added = 0;
    for (std::size_t i = 0; i < own.size() && added < 20; ++i)
        if (truncated[i] != own[i]) {
            fewTruncated.push_back(truncated[i]);
            ++added;
        }
    ASSERT_EQ(added, 20);
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order == 0 ? "as written" : "reversed");
        EXPECT_TRUE(places.rankOf(mixed).isSheets(0));
        EXPECT_TRUE(truncation(places.rankOf(mixed)));
        EXPECT_EQ(places.rankOf(mixed).used, 2);
        EXPECT_EQ(first(places.rankOf(fewTruncated)), 0);
        EXPECT_FALSE(truncation(places.rankOf(fewTruncated)));
        std::reverse(mixed.begin(), mixed.end());
        std::reverse(fewTruncated.begin(), fewTruncated.end());
    }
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
