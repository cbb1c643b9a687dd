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
// The distance of two sets of device values is the largest difference of a
// channel (channels a side lacks, and values that are no number, count 0).
// The layout's tolerance is half the smallest distance between two places of
// different values (0.5 % for P2P25, whose closest places are 1 % apart; 1 %
// for P2P51, 2 %), and at most 1 %: the coarsest writing (whole percent)
// is off by half of one, and a layout of few places far apart (a small
// target definition) must not take the patches of another target measured
// with it as its own. A reading belongs to the nearest place within the tolerance,
// whatever precision its values are written at: rounded to whole percent or
// to any decimals, truncated, or at an 8-bit level's percentage. Within the
// tolerance no other place can be as near, except at the tolerance itself
// between two places exactly twice it apart: such a reading is ambiguous and
// belongs to neither, like one nearer to no place than the tolerance.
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
    // kLargestTolerance; that of lists without a layout (kWithoutLayout) when
    // the layout has fewer than two groups.
    double tolerance() const { return m_tolerance; }
    int placeCount() const { return static_cast<int>(m_groupOfPlace.size()); }
    int groupCount() const { return static_cast<int>(m_groups.size()); }
    int groupOf(int place) const { return m_groupOfPlace[static_cast<std::size_t>(place)]; }
    const Values& groupValues(int group) const { return m_groups[static_cast<std::size_t>(group)]; }
    // The layout's channel count (its source space), at most kChannels.
    int channels() const { return m_channels; }
    const QString& placeId(int place) const { return m_ids[static_cast<std::size_t>(place)]; }

    struct Found
    {
        int group = -1;        // -1: no place within the tolerance, or two equally near
        double distance = 0.0; // to that group, or to the equally near ones
        bool ambiguous = false;
    };
    Found find(const Values& reading) const;
    Found find(const QVcolor& reading) const { return find(valuesOf(reading)); }

    // The tolerance of lists without a layout: half the 1 % that charts
    // keep between patches of different values, in the units of the values
    // (percent, or levels for RGB).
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
    // Groups by their exact values: most readings carry a place's values
    // as the layout writes them, and are found at once.
    struct ValuesHash
    {
        std::size_t operator()(const Values& v) const;
    };
    std::unordered_map<Values, int, ValuesHash> m_exact;
};

// Lists device values that lie within `tolerance` of each other (directly or
// through others that do) as one patch: the readings of one patch written at
// several precisions. Returns, per value, the index of its first member in
// `values`' order; values of one patch share it. The grouping depends on the
// values alone, not on their order.
std::vector<int> samePatchGroups(const std::vector<LayoutPlaceIndex::Values>& values, double tolerance);
