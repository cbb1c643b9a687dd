// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/LayoutPlaceIndex.h"

#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "measurement/QVcolorList.h"

#include <QStringList>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>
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

// Integer quotients rounded down and up, for any sign.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    return -floorDiv(-a, b);
}

constexpr std::int64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

enum class Cut { HalfUp, HalfDown, Truncate };

// num / den at `decimals` decimals, cut so, as the nearest double to the
// decimal (what reading its text gives).
double decimalOf(std::int64_t num, std::int64_t den, int decimals, Cut cut)
{
    num *= kPowersOfTen[decimals];
    std::int64_t q = 0;
    switch (cut) {
    case Cut::HalfUp:
        q = floorDiv(2 * num + den, 2 * den);
        break;
    case Cut::HalfDown:
        q = ceilDiv(2 * num - den, 2 * den);
        break;
    case Cut::Truncate:
        q = floorDiv(num, den);
        break;
    }
    return static_cast<double>(q) / static_cast<double>(kPowersOfTen[decimals]);
}

} // namespace

std::size_t LayoutPlaceIndex::ValuesHash::operator()(const Values& v) const
{
    std::size_t h = 0;
    for (const double c : v)
        h = h * 1000003u ^ std::hash<double>{}(c + 0.0); // -0 and 0 alike
    return h;
}

double LayoutPlaceIndex::written(double value, int writing)
{
    // A layout writes its values with a few decimals: as a decimal of six
    // they are exact, and every writing is computed on that decimal in
    // whole numbers, as the software that writes the text does on its own.
    if (writing <= 0 || writing >= kWritings || !(std::abs(value) <= 1e6))
        return value;
    const auto micro = static_cast<std::int64_t>(std::llround(value * 1e6));
    constexpr std::int64_t million = 1000000;
    const int w = writing - 1;
    if (w < 12)
        return decimalOf(micro, million, w % 4, static_cast<Cut>(w / 4));
    // An 8-bit level is a level of a percentage, 0 to 100.
    if (value < 0.0 || value > 100.0)
        return value;
    const int l = w - 12;
    const bool halfDown = l >= 12;
    const int decimals = l % 4;
    const auto cut = static_cast<Cut>((l % 12) / 4);
    // The level of micro / 10^6 percent: micro * 255 / 10^8.
    const std::int64_t level = halfDown ? ceilDiv(2 * micro * 255 - 100 * million, 200 * million)
                                        : floorDiv(2 * micro * 255 + 100 * million, 200 * million);
    return decimalOf(level * 100, 255, decimals, cut);
}

int LayoutPlaceIndex::WritingRank::at(int p) const
{
    for (int w = 0; w < kWritings; ++w)
        if (position[static_cast<std::size_t>(w)] == p)
            return w;
    return -1;
}

const LayoutPlaceIndex::WritingRank& LayoutPlaceIndex::ownOrder()
{
    static const WritingRank rank = [] {
        WritingRank r;
        std::iota(r.position.begin(), r.position.end(), 0);
        r.used = 1;
        return r;
    }();
    return rank;
}

LayoutPlaceIndex::WritingRank LayoutPlaceIndex::rankOf(const std::vector<Values>& readings) const
{
    // The writings each value of the sheet is exact under, every value once
    // (equal values find the same entry).
    std::vector<const std::vector<WrittenPlace>*> entries;
    entries.reserve(readings.size());
    for (const Values& reading : readings)
        if (const auto at = m_written.find(reading); at != m_written.end())
            entries.push_back(&at->second);
    std::sort(entries.begin(), entries.end(), std::less<>());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    std::vector<std::bitset<kWritings>> exactUnder;
    exactUnder.reserve(entries.size());
    for (const std::vector<WrittenPlace>* entry : entries) {
        std::bitset<kWritings> under;
        for (const WrittenPlace& w : *entry)
            under.set(static_cast<std::size_t>(w.writing));
        exactUnder.push_back(under);
    }
    // The sheet's writings one after another: each the writing under which
    // most of the values the sheet's writings so far leave unexplained are
    // exact (of equal counts the earlier), while they are a share of what
    // the main writing explains.
    std::vector<int> order;
    std::bitset<kWritings> chosen;
    std::vector<bool> explained(exactUnder.size(), false);
    int main = 0;
    for (;;) {
        int best = -1;
        int bestCount = 0;
        for (int w = 0; w < kWritings; ++w) {
            if (chosen[static_cast<std::size_t>(w)])
                continue;
            int count = 0;
            for (std::size_t v = 0; v < exactUnder.size(); ++v)
                count += !explained[v] && exactUnder[v][static_cast<std::size_t>(w)];
            if (count > bestCount) {
                best = w;
                bestCount = count;
            }
        }
        if (best < 0 || (!order.empty() && static_cast<long long>(bestCount) * kShareOfMain < main))
            break;
        if (order.empty())
            main = bestCount;
        order.push_back(best);
        chosen.set(static_cast<std::size_t>(best));
        for (std::size_t v = 0; v < exactUnder.size(); ++v)
            if (exactUnder[v][static_cast<std::size_t>(best)])
                explained[v] = true;
    }
    // A sheet of which no reading is exact under any writing: the layout's
    // own writing stands for it.
    if (order.empty())
        return ownOrder();
    WritingRank rank;
    rank.used = static_cast<int>(order.size());
    for (int w = 0; w < kWritings; ++w)
        if (!chosen[static_cast<std::size_t>(w)])
            order.push_back(w);
    for (int p = 0; p < kWritings; ++p)
        rank.position[static_cast<std::size_t>(order[static_cast<std::size_t>(p)])] = p;
    return rank;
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
    m_written.reserve(m_groups.size() * 4);
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        m_bySum.emplace_back(sumOfPlaceValues(m_groups[g]), static_cast<int>(g));
        for (int writing = 0; writing < kWritings; ++writing) {
            Values v = m_groups[g];
            for (int c = 0; c < m_channels; ++c)
                v[static_cast<std::size_t>(c)] = written(v[static_cast<std::size_t>(c)], writing);
            std::vector<WrittenPlace>& at = m_written[v];
            if (std::none_of(at.begin(), at.end(), [&](const WrittenPlace& p) {
                    return p.writing == writing && p.group == static_cast<int>(g);
                }))
                at.push_back({writing, static_cast<int>(g)});
        }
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

LayoutPlaceIndex::Found LayoutPlaceIndex::find(const Values& reading, const WritingRank& rank) const
{
    Found found;
    // Exact under a writing of the sheet: the places it writes under the
    // first of them, however far off. Exact under another writing alone, it
    // is a reading like any other: within the tolerance, or nowhere.
    if (const auto exact = m_written.find(reading); exact != m_written.end()) {
        int best = kWritings;
        for (const WrittenPlace& w : exact->second)
            if (rank.isSheets(w.writing))
                best = std::min(best, rank.position[static_cast<std::size_t>(w.writing)]);
        if (best < kWritings) {
            for (const WrittenPlace& w : exact->second) {
                if (rank.position[static_cast<std::size_t>(w.writing)] != best)
                    continue;
                if (found.group >= 0 && found.group != w.group) {
                    found.group = -1;
                    found.ambiguous = true;
                    return found;
                }
                found.group = w.group;
                found.writing = w.writing;
            }
            return found;
        }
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

unsigned LayoutPlaceIndex::inkedChannels(const Values& values)
{
    unsigned mask = 0;
    for (std::size_t c = 0; c < values.size(); ++c)
        if (values[c] != 0.0)
            mask |= 1u << c;
    return mask;
}

std::vector<int> LayoutPlaceIndex::likelyGroups(const std::vector<Values>& readings,
                                                const std::vector<bool>& empty) const
{
    std::vector<int> likely(readings.size(), -1);
    std::vector<int> chosen(m_groups.size(), 0);
    const auto isEmpty = [&empty](int g) { return static_cast<std::size_t>(g) < empty.size() && empty[g]; };
    for (std::size_t i = 0; i < readings.size(); ++i) {
        // The groups nearest to the reading, of any inks, filled or not,
        // looked for within kLikelyReach: a group nearer than d has a sum
        // within kChannels d.
        const double reach = kLikelyReach + kPlaceEpsilon;
        double nearest = std::numeric_limits<double>::infinity();
        int count = 0;
        int at = -1;
        const double sum = sumOfPlaceValues(readings[i]);
        const auto from =
            std::lower_bound(m_bySum.begin(), m_bySum.end(), std::pair(sum - kChannels * reach, -1));
        for (auto it = from; it != m_bySum.end() && it->first - sum <= kChannels * reach; ++it) {
            const double d = distance(readings[i], m_groups[static_cast<std::size_t>(it->second)]);
            if (d > reach)
                continue;
            if (d < nearest - kPlaceEpsilon) {
                nearest = d;
                at = it->second;
                count = 1;
            } else if (d <= nearest + kPlaceEpsilon) {
                ++count;
            }
        }
        // Likely for the one nearest group alone, when no reading fills it
        // and it inks what the reading inks.
        if (count == 1 && isEmpty(at) &&
            inkedChannels(m_groups[static_cast<std::size_t>(at)]) == inkedChannels(readings[i])) {
            likely[i] = at;
            ++chosen[static_cast<std::size_t>(at)];
        }
    }
    for (int& g : likely)
        if (g >= 0 && chosen[static_cast<std::size_t>(g)] != 1)
            g = -1;
    return likely;
}

std::vector<int> samePatchGroups(const std::vector<LayoutPlaceIndex::Values>& values)
{
    std::map<LayoutPlaceIndex::Values, int> firstOf;
    std::vector<int> first(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // -0 and 0 are one value.
        LayoutPlaceIndex::Values v = values[i];
        for (double& c : v)
            c += 0.0;
        first[i] = firstOf.emplace(v, static_cast<int>(i)).first->second;
    }
    return first;
}
