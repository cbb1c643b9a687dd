// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

class QVcolor;
class QVcolorList;

// The places of a target layout by their device values, for finding the
// place a reading belongs to.
//
// A sheet is placed by the layout's places, always, and a reading's place
// depends on the values it carries and on the sheet as a whole, never on
// its row, its id or the order of the rows.
//
// Writings. Software writes a place's device values in one of a few ways:
// as the layout writes them; rounded (halves up or down) or truncated to
// whole percent or to one, two or three decimals; or as the percentage of
// its 8-bit level (the level rounded, halves up or down), that percentage
// rounded or truncated to whole percent or to one, two or three decimals.
// Each is a writing (kWritings, writing 0 being the layout's own). A
// reading is exact under a writing when its values are those of some place
// written so.
//
// The writings a sheet is written in (rankOf). Several writings give most
// places alike (K 50 is "50" at whole percent, at two decimals and as its
// 8-bit level truncated), so a writing counts by the readings it alone
// explains. Readings of equal values count once (a sheet read twice, or
// its papers, weigh no more), and their order does not matter. The sheet's
// main writing is the one under which most of its readings are exact (of
// equal counts, the earlier in the list above, finer before coarser). Then,
// of the readings exact under none of the sheet's writings so far, the
// writing under which most are exact is the sheet's too when they are at
// least an eighth as many as its main writing explains, and so on. A sheet
// whose rows mix writings (half at 8-bit levels, half at two decimals, or
// at two decimals and truncated to whole percent) so has both, each half
// being far more than an eighth; a few mistyped readings that happen to be
// exact under some other writing (K 49 for K 50 is its 8-bit level, halves
// down, truncated) are far fewer, and never make that writing the sheet's:
// no one typo can switch a sheet's writings, and no row order can. The
// readings of a profiling target measured with the sheet are no sheet's
// readings and are not counted at all: an IT8.7/4 written as 8-bit levels
// truncated to whole percent beside a P2P25 at 8-bit levels to two decimals
// would otherwise make its writing the sheet's too, and its K 7 the
// P2P25's K 8.
//
// A reading exact under one of the sheet's writings belongs to the place it
// writes under the first of them (the sheet's own ranking), however far off
// the place's values (55/44/44 on 55/44.8/44.8 in a sheet truncated to
// whole percent, 0.8 away); to two places under that writing (a layout in
// which two places write alike) it is ambiguous and belongs to neither. No
// writing of one built-in layout's place gives the values of another place
// under any writing.
//
// Any other reading (a hair off, at 16 bits, a typo, or exact only under a
// writing the sheet is not written in) belongs to the nearest place within
// the tolerance, and beyond it to none: K 7 in a sheet at two decimals is no
// K 8, a percent off, though it is K 8's 8-bit level truncated to whole
// percent. The distance of two sets of device values is the largest
// difference of a channel (channels a side lacks, and values that are no
// number, count 0). The tolerance is half the smallest distance between two
// places of different values (0.5 % for P2P25, whose closest places are 1 %
// apart; 1 % for P2P51, 2 %), and at most 1 %: a layout of few places far
// apart (a small target definition) must not take the patches of another
// target measured with it as its own. Within the tolerance no other place
// can be as near, except at the tolerance itself between two places exactly
// twice it apart: such a reading is ambiguous and belongs to neither, like
// one nearer to no place than the tolerance. A reading that belongs to no
// place is named by those who place sheets; it never goes to another place.
// Its likely place (likelyGroups) is an empty group of the same inks that
// is the nearest of all the layout's groups to it, alone that near, and no
// farther than kLikelyReach (a slip of a digit or two: K 50.6 for K 50,
// C 52 for C 50), when no other such reading has it likely too. A reading
// farther from every place, or nearer to a place that has its readings, is
// named without a likely place: a place 5 % away is no likely one.
//
// How often a place is read is no evidence. A reading that names one place
// (exact under the sheet's writing, or within the tolerance) is that
// place's and is averaged there, however many readings the place or its
// neighbours hold: a row measured again, a sheet measured two or three
// times, a sheet that skips or tears patches, and any mix of them are
// ordinary sheets, and a place that no reading names is empty. A typo that
// writes another place exactly (C 6 M 3 Y 2 for C 6 M 3 Y 3 in a sheet at
// whole percent) so fills that place beside its own readings; nothing in
// the device values tells it, and only the readings' colours can
// (QVcolorList::placedOn names a place whose readings disagree in colour
// far beyond how readings of one patch agree). No row order and no count
// enters any rule here.
//
// Places of equal values (the papers, a gray that is both a ramp step and a
// slice centre) are one group. The index copies what it needs from the
// layout when it is made; afterwards it only reads its own values, so one
// index serves any number of threads at once.
class LayoutPlaceIndex
{
public:
    static constexpr int kChannels = 6;
    using Values = std::array<double, kChannels>;

    explicit LayoutPlaceIndex(const QVcolorList& layout);

    // The device values of a patch as the index compares them.
    static Values valuesOf(const QVcolor& patch);
    static double distance(const Values& a, const Values& b);
    // Two values as a reading or place shows them ("K 50.6", "C 2 M 1.4 Y 1.4",
    // "paper").
    static QString describe(const Values& values);

    // Half the smallest distance between two groups, at most
    // kLargestTolerance; kWithoutLayout when the layout has fewer than two
    // groups.
    double tolerance() const { return m_tolerance; }
    int placeCount() const { return static_cast<int>(m_groupOfPlace.size()); }
    int groupCount() const { return static_cast<int>(m_groups.size()); }
    int groupOf(int place) const { return m_groupOfPlace[static_cast<std::size_t>(place)]; }
    const Values& groupValues(int group) const { return m_groups[static_cast<std::size_t>(group)]; }
    // The layout's channel count (its source space), at most kChannels.
    int channels() const { return m_channels; }
    const QString& placeId(int place) const { return m_ids[static_cast<std::size_t>(place)]; }

    // The writings (see above): 0 the layout's own; then decimals rounded
    // halves up, halves down and truncated, at 0 to 3 decimals; then the
    // 8-bit level (halves up, halves down) as a percentage rounded halves
    // up, halves down or truncated, at 0 to 3 decimals.
    static constexpr int kWritings = 1 + 3 * 4 + 2 * 3 * 4;
    // The values of `value` under writing `writing`.
    static double written(double value, int writing);
    // The writings of a sheet: position[w] is the position of writing w,
    // 0 the sheet's main writing; the writings at positions below `used`
    // are the sheet's, in the order they were found (above), the others
    // follow in their own order.
    struct WritingRank
    {
        std::array<int, kWritings> position{};
        int used = 1;
        bool isSheets(int writing) const
        {
            return writing >= 0 && writing < kWritings && position[static_cast<std::size_t>(writing)] < used;
        }
        // The writing at a position.
        int at(int p) const;
    };
    // A writing is the sheet's when the readings it alone makes exact are at
    // least 1 / kShareOfMain of those its main writing does.
    static constexpr int kShareOfMain = 8;
    // The writings of a sheet of these readings, whatever their order.
    WritingRank rankOf(const std::vector<Values>& readings) const;
    // Without a sheet: the layout's own writing alone is the sheet's.
    static const WritingRank& ownOrder();

    struct Found
    {
        int group = -1;        // -1: no place within the tolerance, or two equally near
        double distance = 0.0; // to that group, or to the equally near ones (0 for an exact writing)
        bool ambiguous = false;
        int writing = -1; // the sheet's writing it is exact under, -1 when it is found by the tolerance
    };
    Found find(const Values& reading, const WritingRank& rank = ownOrder()) const;
    Found find(const QVcolor& reading) const { return find(valuesOf(reading)); }

    // The channels that values ink, a bit each.
    static unsigned inkedChannels(const Values& values);
    // The likely group of each reading that belongs to no group (see above),
    // -1 where there is none; `empty` marks the groups no reading fills.
    std::vector<int> likelyGroups(const std::vector<Values>& readings, const std::vector<bool>& empty) const;
    // How far a reading may lie from the place it is likely for, in the
    // units of the values (a slip of a digit or two of a percentage).
    static constexpr double kLikelyReach = 2.0;

    // The tolerance of a layout of fewer than two places: half the 1 % that
    // charts keep between patches of different values, in the units of the
    // values (percent, or levels for RGB).
    static constexpr double kWithoutLayout = 0.5;
    static constexpr double kLargestTolerance = 1.0;

private:
    int m_channels = 0;
    double m_tolerance = kWithoutLayout;
    std::vector<int> m_groupOfPlace;
    std::vector<Values> m_groups;
    std::vector<QString> m_ids;
    // Groups sorted by the sum of their values: a reading within the
    // tolerance of a group has a sum within kChannels times it.
    std::vector<std::pair<double, int>> m_bySum;
    // Groups by their written values under every writing: most readings
    // carry a place's values as some writing writes them, and are found at
    // once.
    struct ValuesHash
    {
        std::size_t operator()(const Values& v) const;
    };
    struct WrittenPlace
    {
        int writing;
        int group;
    };
    std::unordered_map<Values, std::vector<WrittenPlace>, ValuesHash> m_written;
};

// Lists readings of equal device values as one patch. Without a layout
// nothing tells a reading written at another precision (K 10.2, the 8-bit
// level of 10) from a patch of its own (a step of K 10.2), so readings of
// different values are never one patch, and nothing chains: paper, K 0.5 and
// K 1 are three patches, and so are consecutive 8-bit levels. Returns, per
// value, the index of its first member in `values`' order; values of one
// patch share it. The grouping depends on the values alone, not on their
// order.
std::vector<int> samePatchGroups(const std::vector<LayoutPlaceIndex::Values>& values);
