// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/LayoutPlaceIndex.h"

#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "measurement/QVcolorList.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>

namespace {

// Equal distances as far as the values can tell: device values are written
// with a few decimals, far above this.
constexpr double kPlaceEpsilon = 1e-9;
// Values beyond this are no device values; kept finite so that sums and
// differences stay numbers.
constexpr double kPlaceLargest = 1e9;

double sumOfPlaceValues(const LayoutPlaceIndex::Values& v)
{
    return std::accumulate(v.begin(), v.end(), 0.0);
}

} // namespace

std::size_t LayoutPlaceIndex::ValuesHash::operator()(const Values& v) const
{
    std::size_t h = 0;
    for (const double c : v)
        h = h * 1000003u ^ std::hash<double>{}(c + 0.0); // -0 and 0 alike
    return h;
}

LayoutPlaceIndex::Values LayoutPlaceIndex::valuesOf(const QVcolor& patch)
{
    Values v{};
    const int channels = patch.myCDR ? std::min(patch.myCDR->sourceChannelNum(), kChannels) : 0;
    if (!patch.source)
        return v;
    const int have = std::min(channels, patch.source->channelCount());
    for (int i = 0; i < have; ++i) {
        const double c = patch.source->c(i + 1);
        v[static_cast<std::size_t>(i)] = std::isnan(c) ? 0.0 : std::clamp(c, -kPlaceLargest, kPlaceLargest);
    }
    return v;
}

double LayoutPlaceIndex::distance(const Values& a, const Values& b)
{
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

QString LayoutPlaceIndex::describe(const Values& values)
{
    static const char* const names[kChannels] = {"C", "M", "Y", "K", "5", "6"};
    QStringList parts;
    for (int i = 0; i < kChannels; ++i)
        if (values[static_cast<std::size_t>(i)] != 0.0)
            parts << QStringLiteral("%1 %2")
                         .arg(QLatin1String(names[i]))
                         .arg(values[static_cast<std::size_t>(i)]);
    return parts.isEmpty() ? QStringLiteral("paper (no ink)") : parts.join(u' ');
}

LayoutPlaceIndex::LayoutPlaceIndex(const QVcolorList& layout)
{
    const int places = std::max(layout.colorCount0() + 1, 0);
    m_channels = layout.myCDR ? std::clamp(layout.myCDR->sourceChannelNum(), 0, kChannels) : 0;
    m_groupOfPlace.reserve(static_cast<std::size_t>(places));
    m_ids.reserve(static_cast<std::size_t>(places));
    std::map<Values, int> groupOfValues;
    for (int i = 0; i < places; ++i) {
        const std::shared_ptr<QVcolor> place = layout.colorN(i);
        const Values v = valuesOf(*place);
        const auto [at, added] = groupOfValues.emplace(v, static_cast<int>(m_groups.size()));
        if (added)
            m_groups.push_back(v);
        m_groupOfPlace.push_back(at->second);
        m_ids.push_back(place->sampleID);
    }
    m_bySum.reserve(m_groups.size());
    m_exact.reserve(m_groups.size());
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        m_bySum.emplace_back(sumOfPlaceValues(m_groups[g]), static_cast<int>(g));
        m_exact.emplace(m_groups[g], static_cast<int>(g));
    }
    std::sort(m_bySum.begin(), m_bySum.end());
    // The smallest distance between two groups. Two groups that near have
    // sums at most kChannels times it apart: a sweep along the sums looks
    // at few pairs.
    double smallest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < m_bySum.size(); ++i)
        for (std::size_t j = i + 1; j < m_bySum.size(); ++j) {
            if (m_bySum[j].first - m_bySum[i].first > kChannels * smallest)
                break;
            smallest = std::min(smallest, distance(m_groups[static_cast<std::size_t>(m_bySum[i].second)],
                                                   m_groups[static_cast<std::size_t>(m_bySum[j].second)]));
        }
    if (std::isfinite(smallest) && smallest > 0.0)
        m_tolerance = std::min(smallest / 2.0, kLargestTolerance);
}

LayoutPlaceIndex::Found LayoutPlaceIndex::find(const Values& reading) const
{
    Found found;
    // A place's own values: no other place lies within the tolerance.
    if (const auto exact = m_exact.find(reading); exact != m_exact.end()) {
        found.group = exact->second;
        return found;
    }
    const double reach = m_tolerance + kPlaceEpsilon;
    const double sum = sumOfPlaceValues(reading);
    auto it = std::lower_bound(m_bySum.begin(), m_bySum.end(), std::pair(sum - kChannels * reach, -1));
    double nearest = std::numeric_limits<double>::infinity();
    int nearCount = 0;
    for (; it != m_bySum.end() && it->first <= sum + kChannels * reach; ++it) {
        const double d = distance(reading, m_groups[static_cast<std::size_t>(it->second)]);
        if (d > reach)
            continue;
        if (d < nearest - kPlaceEpsilon) {
            nearest = d;
            found.group = it->second;
            nearCount = 1;
        } else if (d <= nearest + kPlaceEpsilon) {
            ++nearCount;
        }
    }
    if (nearCount > 1) {
        found.group = -1;
        found.ambiguous = true;
    }
    if (nearCount > 0)
        found.distance = nearest;
    return found;
}

std::vector<int> samePatchGroups(const std::vector<LayoutPlaceIndex::Values>& values, double tolerance)
{
    const std::size_t n = values.size();
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&parent](int i) {
        while (parent[static_cast<std::size_t>(i)] != i) {
            parent[static_cast<std::size_t>(i)] =
                parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
            i = parent[static_cast<std::size_t>(i)];
        }
        return i;
    };
    // Sorted by their sums, equal values side by side: each value is one
    // patch with the equal ones, and values within the tolerance of it have
    // sums within kChannels times the tolerance of its own.
    std::vector<std::pair<double, int>> bySum;
    bySum.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        bySum.emplace_back(sumOfPlaceValues(values[i]), static_cast<int>(i));
    std::sort(bySum.begin(), bySum.end(), [&values](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return values[static_cast<std::size_t>(a.second)] < values[static_cast<std::size_t>(b.second)];
    });
    const auto join = [&parent, &root](int a, int b) {
        const int ra = root(a), rb = root(b);
        // The smaller index stands for the patch: its first member.
        if (ra != rb)
            parent[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
    };
    std::vector<std::pair<double, int>> distinct;
    distinct.reserve(n);
    for (const auto& entry : bySum) {
        if (!distinct.empty() && values[static_cast<std::size_t>(distinct.back().second)] ==
                                     values[static_cast<std::size_t>(entry.second)]) {
            join(distinct.back().second, entry.second);
            continue;
        }
        distinct.push_back(entry);
    }
    const double reach = tolerance + kPlaceEpsilon;
    for (std::size_t i = 0; i < distinct.size(); ++i)
        for (std::size_t j = i + 1; j < distinct.size() && distinct[j].first - distinct[i].first <=
                                                               LayoutPlaceIndex::kChannels * reach;
             ++j) {
            const int a = distinct[i].second, b = distinct[j].second;
            if (LayoutPlaceIndex::distance(values[static_cast<std::size_t>(a)],
                                           values[static_cast<std::size_t>(b)]) <= reach)
                join(a, b);
        }
    std::vector<int> first(n);
    for (std::size_t i = 0; i < n; ++i)
        first[i] = root(static_cast<int>(i));
    return first;
}
