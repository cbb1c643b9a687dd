// SPDX-License-Identifier: GPL-3.0-or-later
// The list itself: storage, P2P layout and selection by device-value code.
#include "measurement/QVcolorList.h"

#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/ColorMath.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/UPCcodes.h"
#include "color/nColor.h"
#include "foundation/Log.h"
#include "foundation/ObjectArena.h"
#include "measurement/LayoutPlaceIndex.h"
#include "measurement/SinglaneExtraction.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

constexpr int kGrowth = 100;
constexpr std::uint64_t kP2Pmarker = 0xFFFFFF000000ULL;

// The values of a side, for telling equal readings apart.
bool sameValues(const std::shared_ptr<nColor>& a, const std::shared_ptr<nColor>& b)
{
    if (!a || !b)
        return !a && !b;
    if (a->channelCount() != b->channelCount())
        return false;
    for (int i = 1; i <= a->channelCount(); ++i)
        if (a->c(i) != b->c(i))
            return false;
    return true;
}

// Readings that agree in every value: their mean is any one of them, and
// computing it could only add rounding.
bool sameReadings(const std::vector<const QVcolor*>& members)
{
    const QVcolor& first = *members.front();
    (void)first.L();
    return std::all_of(members.begin() + 1, members.end(), [&first](const QVcolor* p) {
        (void)p->L();
        const bool sameSpectrum =
            (!p->spec && !first.spec) ||
            (p->spec && first.spec && p->spec->curveArray1D == first.spec->curveArray1D);
        return sameValues(p->dest, first.dest) && sameValues(p->LabRef, first.LabRef) && sameSpectrum &&
               p->densities == first.densities && sameValues(p->source, first.source);
    });
}

// Whether a's values come before b's, channel by channel: an order of
// readings that does not depend on the order of the rows.
bool valuesBefore(const std::shared_ptr<nColor>& a, const std::shared_ptr<nColor>& b)
{
    if (!a || !b)
        return !a && b;
    const int n = std::min(a->channelCount(), b->channelCount());
    for (int i = 1; i <= n; ++i)
        if (a->c(i) != b->c(i))
            return a->c(i) < b->c(i);
    return a->channelCount() < b->channelCount();
}

// The mean of several measurements of one patch. The readings are summed in
// the order of their values, not of the rows, so that every row order gives
// the same sums to the last bit. Device values equal in every reading stay
// as they are (a mean of equal values may round away from them); readings
// of one patch written at other precisions take the mean of their values,
// which lies in the interval of the code they share. A caller that places
// the readings on a layout gives the mean the layout's values.
std::shared_ptr<QVcolor> meanOf(std::vector<const QVcolor*> members)
{
    for (const QVcolor* p : members)
        (void)p->L(); // brings its L*a*b* up to date before it is compared or copied
    std::stable_sort(members.begin(), members.end(), [](const QVcolor* a, const QVcolor* b) {
        if (!sameValues(a->dest, b->dest))
            return valuesBefore(a->dest, b->dest);
        if (!sameValues(a->LabRef, b->LabRef))
            return valuesBefore(a->LabRef, b->LabRef);
        return valuesBefore(a->source, b->source);
    });
    const QVcolor& first = *members.front();
    std::shared_ptr<QVcolor> mean = first.clone();
    for (std::size_t k = 1; k < members.size(); ++k)
        mean->addColorValue(*members[k]);
    const double n = static_cast<double>(members.size());
    mean->divideColorValue(n);
    const bool oneWriting = std::all_of(members.begin(), members.end(), [&first](const QVcolor* p) {
        return sameValues(p->source, first.source);
    });
    // Otherwise the device values are their mean, summed and divided with
    // the rest.
    if (oneWriting)
        mean->source = first.source ? std::shared_ptr<nColor>(first.source->clone()) : nullptr;

    const auto sameSampling = [&first](const QVcolor* p) {
        return p->spec && p->spec->curveArray1D.size() == first.spec->curveArray1D.size() &&
               p->spec->initialValue == first.spec->initialValue && p->spec->spacing == first.spec->spacing;
    };
    if (first.spec && std::all_of(members.begin(), members.end(), sameSampling)) {
        std::vector<double>& sum = mean->spec->curveArray1D;
        for (std::size_t k = 1; k < members.size(); ++k)
            for (std::size_t i = 0; i < sum.size(); ++i)
                sum[i] += members[k]->spec->curveArray1D[i];
        for (double& v : sum)
            v /= n;
    } else {
        mean->spec = nullptr;
    }

    const std::size_t densityCount = first.densities.size();
    mean->densities.clear();
    if (densityCount > 0 && std::all_of(members.begin(), members.end(), [densityCount](const QVcolor* p) {
            return p->densities.size() == densityCount;
        })) {
        mean->densities.assign(densityCount, 0.0);
        for (const QVcolor* p : members)
            for (std::size_t i = 0; i < densityCount; ++i)
                mean->densities[i] += p->densities[i];
        for (double& d : mean->densities)
            d /= n;
    }
    return mean;
}

// The patch with the layout's device values in its channels (those it has
// and the layout has), the measured values its own: a clone when they
// differ, else the patch itself.
std::shared_ptr<QVcolor> withLayoutValues(const std::shared_ptr<QVcolor>& patch,
                                          const LayoutPlaceIndex::Values& values, int layoutChannels)
{
    if (!patch->source)
        return patch;
    const int channels = std::min({patch->myCDR->sourceChannelNum(), layoutChannels,
                                   LayoutPlaceIndex::kChannels, patch->source->channelCount()});
    bool same = true;
    for (int i = 1; i <= channels && same; ++i)
        same = patch->source->c(i) == values[static_cast<std::size_t>(i - 1)];
    if (same)
        return patch;
    std::shared_ptr<QVcolor> placed = patch->clone();
    placed->densities = patch->densities;
    placed->sampleID = patch->sampleID;
    for (int i = 1; i <= channels; ++i)
        placed->source->setC(i, values[static_cast<std::size_t>(i - 1)]);
    return placed;
}

// The sheet in the order its sample ids number its patches, when they do so
// for a P2P target: every id a whole number, as many ids as the target has
// patches (275 or 300), every reading of an id of one device value. Such a
// sheet in another row order reads as it would in the order of its ids, its
// tint and ramp levels its own. Every reading of a device value counts once,
// as their mean, at each of its places: ids tell places apart, not readings
// of one patch. nullptr when the ids do not number the sheet so.
std::shared_ptr<QVcolorList> inSampleIdOrder(const QVcolorList& sheet)
{
    std::map<qulonglong, int> firstReading;
    for (int i = 0; i <= sheet.colorCount0(); ++i) {
        const std::shared_ptr<QVcolor> patch = sheet.colorN(i);
        bool number = false;
        const qulonglong id = patch->sampleID.trimmed().toULongLong(&number);
        if (!number)
            return nullptr;
        const auto [at, first] = firstReading.emplace(id, i);
        if (!first && sheet.colorN(at->second)->asUPC(0) != patch->asUPC(0))
            return nullptr;
        if (firstReading.size() > 300)
            return nullptr;
    }
    if (firstReading.size() != 275 && firstReading.size() != 300)
        return nullptr;
    const std::shared_ptr<QVcolorList> means = sheet.withRepeatsAveraged();
    auto ordered = std::make_shared<QVcolorList>();
    ordered->myCDR = sheet.myCDR;
    ordered->name = sheet.name;
    ordered->reserveSlots(static_cast<int>(firstReading.size()));
    for (const auto& [id, i] : firstReading)
        ordered->append(means->colorN(i));
    return ordered;
}

} // namespace

// Defined here rather than with the rest of QVcolor: a patch knows its list
// only through the list's colour definition record.
QVcolor::QVcolor(QVcolorList& list)
{
    setCDR(list.myCDR);
}

double QVcolorList::compColorByUPC(const QVcolorList& first, const QVcolorList& second, QStringView code,
                                   QStringView metric)
{
    const std::shared_ptr<QVcolor> a = first.selectByUPChex(0, code);
    const std::shared_ptr<QVcolor> b = second.selectByUPChex(0, code);
    if (!a || !b)
        return ColorGlobals::kMissingValue;
    return a->deltaE(*b, metric);
}

QVcolorList::QVcolorList() : myCDR(std::make_shared<cColorDefRecord>(this)) {}

QVcolorList::QVcolorList(const QString& path) : QVcolorList()
{
    QString error;
    if (!readFile(path, &error))
        App::debugLog(error);
}

QVcolorList::~QVcolorList()
{
    // Patches and other lists may keep the record alive after the list is gone.
    if (myCDR && myCDR->myList == this)
        myCDR->myList = nullptr;
}

// --- storage ---------------------------------------------------------------------

void QVcolorList::append(std::shared_ptr<QVcolor> patch)
{
    if (!patch)
        return;
    int last = static_cast<int>(m_slots.size()) - 1;
    if (m_nextAppendPoint == -1) {
        m_slots.resize(static_cast<std::size_t>(last + 1 + kGrowth));
        last += kGrowth;
        m_nextAppendPoint = m_count0 + 1;
    }
    m_slots[static_cast<std::size_t>(m_nextAppendPoint)] = std::move(patch);
    m_nextAppendPoint = m_nextAppendPoint + 1 > last ? -1 : m_nextAppendPoint + 1;
    ++m_count0;
    // An index by code would not know the new patch.
    m_UPCdict = {};
}

void QVcolorList::reserveSlots(int more)
{
    if (more > 0)
        m_slots.reserve(static_cast<std::size_t>(m_count0 + 1 + more + kGrowth));
}

std::shared_ptr<QVcolor> QVcolorList::newColor()
{
    auto patch = std::make_shared<QVcolor>(*this);
    append(patch);
    return patch;
}

void QVcolorList::appendNewColors(int count)
{
    if (count <= 0)
        return;
    const std::size_t patchBytes = QVcolor::arenaBytes();
    ObjectArena arena(static_cast<std::size_t>(count) * patchBytes);
    reserveSlots(count);
    for (int i = 0; i < count; ++i) {
        arena.keepTogether(patchBytes);
        append(arena.make<QVcolor>(myCDR, arena));
    }
}

std::shared_ptr<QVcolor> QVcolorList::colorN(int index) const
{
    if (index < 0 || index > m_count0)
        return nullptr;
    return m_slots[static_cast<std::size_t>(index)];
}

void QVcolorList::emptyList()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_count0 = -1;
    m_nextAppendPoint = -1;
    forgetCaches();
}

namespace {

// Spreads worked out on the application's thread, which a reader that
// prepares them (prepareColourSpreads) spares it.
std::atomic<int> g_spreadsWorkedOutHere{0};

// Held while a list's store of spreads is made or shared.
std::mutex& colourSpreadsMaking()
{
    static std::mutex making;
    return making;
}

bool onTheApplicationsThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

// The spreads of the places worked out, by the colours of their readings in
// list order: a place of the same readings on another layout, or placed
// again, finds its spread here. Every spread worked out is kept, whatever
// the number of places: a sheet is placed on a handful of layouts, each of
// which takes each reading at most once, so what is kept stays within a
// small multiple of the readings. Only past that bound (colours changed
// over and over) is the store begun anew.
struct QVcolorList::ColourSpreads
{
    static constexpr std::size_t kColoursPerReading = 16;

    struct Hash
    {
        std::size_t operator()(const std::vector<ColorMath::Lab>& labs) const
        {
            std::size_t h = labs.size();
            // + 0.0: -0 and 0 are equal colours and hash alike.
            const auto mix = [&h](double v) {
                h ^= std::hash<double>{}(v + 0.0) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
            };
            for (const ColorMath::Lab& lab : labs) {
                mix(lab.L);
                mix(lab.a);
                mix(lab.b);
            }
            return h;
        }
    };
    struct Same
    {
        bool operator()(const std::vector<ColorMath::Lab>& x, const std::vector<ColorMath::Lab>& y) const
        {
            return x.size() == y.size() &&
                   std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
                       return p.L == q.L && p.a == q.a && p.b == q.b;
                   });
        }
    };

    std::mutex lock;
    std::unordered_map<std::vector<ColorMath::Lab>, double, Hash, Same> kept;
    std::size_t keptColours = 0;

    // `readings`: the readings of the list the place is one of.
    double of(const std::vector<ColorMath::Lab>& labs, std::size_t readings)
    {
        {
            const std::lock_guard hold(lock);
            if (const auto found = kept.find(labs); found != kept.end())
                return found->second;
        }
        if (onTheApplicationsThread())
            g_spreadsWorkedOutHere.fetch_add(1);
        const double spread = ColorMath::largestDeltaE76(labs);
        const std::lock_guard hold(lock);
        if (keptColours + labs.size() > kColoursPerReading * std::max(readings, labs.size())) {
            kept.clear();
            keptColours = 0;
        }
        if (kept.emplace(labs, spread).second)
            keptColours += labs.size();
        return spread;
    }
};

void QVcolorList::prepareColourSpreads()
{
    const cSinglaneExtraction placed(*this);
}

int QVcolorList::spreadsWorkedOutHere()
{
    return g_spreadsWorkedOutHere.load();
}

void QVcolorList::shareColourSpreadsOf(QVcolorList& other)
{
    const std::lock_guard hold(colourSpreadsMaking());
    if (!other.m_colourSpreads)
        other.m_colourSpreads = std::make_shared<ColourSpreads>();
    m_colourSpreads = other.m_colourSpreads;
}

void QVcolorList::forgetCaches()
{
    m_curveSets.clear();
    m_rampProblem.clear();
    m_UPCdict = {};
}

void QVcolorList::defineAsTarget(bool rowsHorizontal, int rowLength)
{
    targetRowsHorizontal = rowsHorizontal;
    targetRowLength = rowLength;
}

// --- P2P targets -------------------------------------------------------------------

bool QVcolorList::isP2P() const
{
    if (m_count0 != 274 && m_count0 != 299)
        return false;
    return colorN(0)->asUPC(0) == kP2Pmarker;
}

bool QVcolorList::setupP2P()
{
    m_p2pProblem.clear();
    if (!isP2P())
        return false;
    const QString& dest = myCDR->destSpace;
    if (dest.compare(u"XYZ ", Qt::CaseInsensitive) != 0 && dest.compare(u"Lab ", Qt::CaseInsensitive) != 0)
        return false;
    // The count and the first patch say P2P; the patches the calculation
    // takes by their place must be there too, or the rows are in another
    // order and would be misread.
    if (QString why = p2pProblemInOwnOrder(); !why.isEmpty()) {
        m_p2pProblem = std::move(why);
        return false;
    }
    defineAsTarget(colorN(1)->asUPC(0) == 0, 25);
    return true;
}

QString QVcolorList::p2pProblemInOwnOrder()
{
    const bool wasHorizontal = targetRowsHorizontal;
    const int wasRowLength = targetRowLength;
    defineAsTarget(m_count0 >= 1 && colorN(1)->asUPC(0) == 0, 25);
    QString why = p2pLayoutProblem();
    defineAsTarget(wasHorizontal, wasRowLength);
    return why;
}

int QVcolorList::indexFromTarget(int row, int column) const
{
    // Without a layout there are no rows to count.
    if (targetRowLength <= 0)
        return column;
    if (targetRowsHorizontal) {
        const int rows = (m_count0 + 1) / targetRowLength;
        return row + column * rows;
    }
    return row * targetRowLength + column;
}

// --- selection by device code ----------------------------------------------------------

const QVcolorList::CodeIndex& QVcolorList::codeIndex(int side)
{
    const std::size_t s = side == 1 ? 1 : 0;
    if (!m_UPCdict[s]) {
        auto index = std::make_unique<CodeIndex>();
        index->reserve(static_cast<std::size_t>(m_count0 + 1));
        for (int i = 0; i <= m_count0; ++i)
            index->emplace_back(m_slots[static_cast<std::size_t>(i)]->asUPC(side), i);
        // Stable, so that equal codes keep the list's order.
        std::stable_sort(index->begin(), index->end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        m_UPCdict[s] = std::move(index);
    }
    return *m_UPCdict[s];
}

std::pair<QVcolorList::CodeIndex::const_iterator, QVcolorList::CodeIndex::const_iterator>
QVcolorList::codeRange(const CodeIndex& index, std::uint64_t code)
{
    const auto first = std::lower_bound(index.begin(), index.end(), code,
                                        [](const auto& entry, std::uint64_t c) { return entry.first < c; });
    auto last = first;
    while (last != index.end() && last->first == code)
        ++last;
    return {first, last};
}

std::shared_ptr<QVcolor> QVcolorList::selectByUPC(int side, std::uint64_t code)
{
    if (side != 0 && side != 1)
        return nullptr;
    const auto [first, last] = codeRange(codeIndex(side), code);
    return first == last ? nullptr : m_slots[static_cast<std::size_t>(first->second)];
}

std::shared_ptr<QVcolor> QVcolorList::selectByUPChex(int side, QStringView code) const
{
    const QString wanted = UPCcodes::cleanUPChex(code);
    if (wanted.size() != 12)
        return nullptr;
    // A patch's code text is twelve hex digits of its code: a text of twelve
    // hex digits names exactly one code, any other text none. Comparing the
    // numbers spares a text per patch on every search.
    for (const QChar c : wanted) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return nullptr;
    }
    const std::uint64_t wantedCode = UPCcodes::hexToDecimal(wanted);
    for (int i = 0; i <= m_count0; ++i) {
        const std::shared_ptr<QVcolor>& patch = m_slots[static_cast<std::size_t>(i)];
        if (patch->asUPC(side) == wantedCode)
            return patch;
    }
    return nullptr;
}

std::vector<std::shared_ptr<QVcolor>> QVcolorList::selectByUPChex(int side, QStringView includeMask,
                                                                  QStringView excludeMask,
                                                                  QStringView mode) const
{
    std::vector<std::pair<std::uint64_t, std::shared_ptr<QVcolor>>> picked;
    const std::uint64_t include = UPCcodes::hexToUPC(includeMask);
    const std::uint64_t exclude = UPCcodes::hexToUPC(excludeMask);
    const bool overprint = mode.compare(u"overprint", Qt::CaseInsensitive) == 0;
    if (!mode.isEmpty() && !overprint)
        return {};
    for (int i = 0; i <= m_count0; ++i) {
        const std::shared_ptr<QVcolor>& patch = m_slots[static_cast<std::size_t>(i)];
        const std::uint64_t c = patch->asUPC(side);
        if ((c & include) == 0 || (c & exclude) != 0)
            continue;
        if (overprint) {
            // Whole percent of each of channels 1 to 3, the fraction dropped.
            const auto percent = [c](int shift) {
                return static_cast<int>(((c >> shift) & 0xFF) * 100 / 255);
            };
            const int p1 = percent(40), p2 = percent(32), p3 = percent(24);
            if (!((p1 == p2 && p1 > 0) || (p1 == p3 && p1 > 0) || (p2 == p3 && p2 > 0)))
                continue;
        }
        picked.emplace_back(c, patch);
    }
    std::stable_sort(picked.begin(), picked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<QVcolor>> result;
    result.reserve(picked.size());
    for (auto& p : picked)
        result.push_back(std::move(p.second));
    return result;
}

bool QVcolorList::sameWrittenValue(double written, double value, bool rgb)
{
    const double levels = rgb ? 1.0 : 2.55; // per unit of the values
    const double off = std::abs(written - value);
    if (off <= 0.1 + 1e-9)
        return true;
    const bool atLevel = std::abs(written * levels - std::round(written * levels)) <= 0.005 * levels + 1e-9;
    return atLevel && off <= 0.5 / levels + 0.005 + 1e-9;
}

std::shared_ptr<QVcolorList> QVcolorList::extractUsingUPC(const QVcolorList* templateList)
{
    if (!templateList)
        return nullptr;
    return placedOn(LayoutPlaceIndex(*templateList));
}

std::shared_ptr<QVcolorList> QVcolorList::placedOn(const LayoutPlaceIndex& places,
                                                   const LayoutPlaceIndex* rival, Placement* report,
                                                   bool makeList, const std::vector<bool>* others)
{
    const int placeCount = places.placeCount();
    // Each reading goes to the group of places of its device values as the
    // index finds it: the place it writes under a writing the sheet is
    // written in, else the nearest within the layout's tolerance. Where a
    // reading goes depends on its values and on the sheet as a whole (which
    // writings its readings are exact under), never on its row, its id or
    // the order of the rows. A reading nearer to a place of the rival layout
    // (the other target of a combined data set) is that target's.
    std::vector<std::vector<int>> readings(static_cast<std::size_t>(places.groupCount()));
    if (report)
        *report = Placement{};
    const auto theirs = [others](int r) {
        return others && static_cast<std::size_t>(r) < others->size() &&
               (*others)[static_cast<std::size_t>(r)];
    };
    std::vector<LayoutPlaceIndex::Values> values, sheets;
    values.reserve(static_cast<std::size_t>(m_count0 + 1));
    for (int r = 0; r <= m_count0; ++r) {
        values.push_back(LayoutPlaceIndex::valuesOf(*m_slots[static_cast<std::size_t>(r)]));
        if (!theirs(r))
            sheets.push_back(values.back());
    }
    // The writings the sheet is written in, by the sheet's own readings as
    // a whole.
    const LayoutPlaceIndex::WritingRank rank = places.rankOf(sheets);
    const LayoutPlaceIndex::WritingRank rivalRank =
        rival ? rival->rankOf(values) : LayoutPlaceIndex::ownOrder();
    std::vector<int> unplaced;
    for (int r = 0; r <= m_count0; ++r) {
        const LayoutPlaceIndex::Found found = places.find(values[static_cast<std::size_t>(r)], rank);
        bool placed = found.group >= 0;
        if (placed && rival) {
            const LayoutPlaceIndex::Found other = rival->find(values[static_cast<std::size_t>(r)], rivalRank);
            placed = !((other.group >= 0 || other.ambiguous) && other.distance < found.distance - 1e-9);
            if (!placed)
                continue; // the rival's reading, not one of this layout's
        }
        if (placed)
            readings[static_cast<std::size_t>(found.group)].push_back(r);
        else if (!theirs(r))
            unplaced.push_back(r);
    }
    // The largest ∆E*ab between two readings (0 for fewer than two, and
    // for a list without colour values). Most places' readings lie within
    // a box whose diagonal is under the line; only the others are searched,
    // and each of those once for the colours of its readings.
    const bool coloured = myCDR && (myCDR->destSpace.compare(u"Lab ", Qt::CaseInsensitive) == 0 ||
                                    myCDR->destSpace.compare(u"XYZ ", Qt::CaseInsensitive) == 0);
    std::vector<ColorMath::Lab> labs;
    const auto colourSpread = [&](const std::vector<int>& of) {
        if (!coloured || of.size() < 2)
            return 0.0;
        labs.clear();
        ColorMath::Lab low, high;
        for (int r : of) {
            const QVcolor& reading = *m_slots[static_cast<std::size_t>(r)];
            const ColorMath::Lab lab{reading.L(), reading.a(), reading.b()};
            if (!std::isfinite(lab.L) || !std::isfinite(lab.a) || !std::isfinite(lab.b))
                continue;
            low = labs.empty() ? lab
                               : ColorMath::Lab{std::min(low.L, lab.L), std::min(low.a, lab.a),
                                                std::min(low.b, lab.b)};
            high = labs.empty() ? lab
                                : ColorMath::Lab{std::max(high.L, lab.L), std::max(high.a, lab.a),
                                                 std::max(high.b, lab.b)};
            labs.push_back(lab);
        }
        if (labs.size() < 2 || ColorMath::deltaE76(low, high) <= kDisagreeingColours)
            return 0.0;
        std::shared_ptr<ColourSpreads> spreads;
        {
            const std::lock_guard hold(colourSpreadsMaking());
            if (!m_colourSpreads)
                m_colourSpreads = std::make_shared<ColourSpreads>();
            spreads = m_colourSpreads;
        }
        return spreads->of(labs, static_cast<std::size_t>(m_count0 + 1));
    };
    // The likely places of the readings of no place, worked out only where
    // they are named: for a sheet that fills at least half of the layout's
    // groups.
    if (report) {
        std::vector<bool> empty(readings.size());
        for (std::size_t g = 0; g < readings.size(); ++g)
            empty[g] = readings[g].empty();
        const auto emptyGroups = std::count(empty.begin(), empty.end(), true);
        if (2 * emptyGroups <= static_cast<std::ptrdiff_t>(empty.size())) {
            std::vector<LayoutPlaceIndex::Values> unplacedValues;
            unplacedValues.reserve(unplaced.size());
            for (int r : unplaced)
                unplacedValues.push_back(values[static_cast<std::size_t>(r)]);
            report->likelyOfUnplaced = places.likelyGroups(unplacedValues, empty);
        } else {
            report->likelyOfUnplaced.assign(unplaced.size(), -1);
        }
        report->unplaced = std::move(unplaced);
        for (std::size_t g = 0; g < readings.size(); ++g) {
            report->placedReadings += static_cast<int>(readings[g].size());
            if (const double spread = colourSpread(readings[g]); spread > kDisagreeingColours)
                report->disagreements.push_back({static_cast<int>(g), readings[g], spread});
        }
        for (int i = 0; i < placeCount; ++i)
            if (readings[static_cast<std::size_t>(places.groupOf(i))].empty())
                report->emptyPlaces.push_back(i);
    }
    if (!makeList)
        return nullptr;
    // A place stands for the mean of its group's readings: readings of one
    // device value cannot tell their places apart, so every reading counts
    // once and the row order does not matter. Its device values are the
    // layout's, whichever precision its readings were written at. Each
    // place takes the name and id of its group's n-th reading, or of the
    // last.
    auto extracted = std::make_shared<QVcolorList>();
    extracted->myCDR = myCDR;
    extracted->name = name;
    std::vector<std::shared_ptr<QVcolor>> means(readings.size());
    std::vector<std::size_t> used(readings.size(), 0);
    std::vector<const QVcolor*> members;
    extracted->reserveSlots(placeCount);
    for (int i = 0; i < placeCount; ++i) {
        const auto g = static_cast<std::size_t>(places.groupOf(i));
        const std::vector<int>& of = readings[g];
        if (of.empty())
            continue;
        if (!means[g]) {
            members.clear();
            for (int k : of)
                members.push_back(m_slots[static_cast<std::size_t>(k)].get());
            std::shared_ptr<QVcolor> mean = members.size() == 1 || sameReadings(members)
                                                ? m_slots[static_cast<std::size_t>(of.front())]
                                                : meanOf(members);
            means[g] = withLayoutValues(mean, places.groupValues(static_cast<int>(g)), places.channels());
        }
        // The reading under the place's own sample id where there is one,
        // so that a sheet with the layout's ids keeps its names in any order.
        const QString placeId = places.placeId(i).trimmed();
        auto byId = of.end();
        if (!placeId.isEmpty())
            byId = std::find_if(of.begin(), of.end(), [&](int k) {
                return m_slots[static_cast<std::size_t>(k)]->sampleID.trimmed() == placeId;
            });
        const std::shared_ptr<QVcolor>& own = m_slots[static_cast<std::size_t>(
            byId != of.end() ? *byId : of[std::min(used[g], of.size() - 1)])];
        ++used[g];
        if (means[g] == own) {
            extracted->append(own);
            continue;
        }
        std::shared_ptr<QVcolor> copy = means[g]->clone();
        copy->densities = means[g]->densities;
        copy->name = own->name;
        copy->sampleID = own->sampleID;
        extracted->append(std::move(copy));
    }
    return extracted;
}

bool QVcolorList::takeLayoutValuesOf(const QVcolorList& placed)
{
    if (targetRowLength != 25 || placed.targetRowLength != 25 || m_count0 != placed.colorCount0())
        return false;
    // The placed list holds the layout's values at its places, so its
    // index places a reading as the layout's does.
    const LayoutPlaceIndex places(placed);
    std::vector<LayoutPlaceIndex::Values> values;
    values.reserve(static_cast<std::size_t>(m_count0 + 1));
    for (int i = 0; i <= m_count0; ++i)
        values.push_back(LayoutPlaceIndex::valuesOf(*m_slots[static_cast<std::size_t>(i)]));
    const LayoutPlaceIndex::WritingRank rank = places.rankOf(values);
    const int rows = (m_count0 + 1) / 25;
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 25; ++c) {
                const std::shared_ptr<QVcolor> mine = colorN(indexFromTarget(r, c));
                const int theirIndex = placed.indexFromTarget(r, c);
                const std::shared_ptr<QVcolor> theirs = placed.colorN(theirIndex);
                if (!mine || !theirs)
                    return false;
                // First every place is checked, then the values are taken.
                if (pass == 0) {
                    if (places.find(LayoutPlaceIndex::valuesOf(*mine), rank).group !=
                        places.groupOf(theirIndex))
                        return false;
                    continue;
                }
                if (!mine->source || !theirs->source)
                    continue;
                const int channels =
                    std::min({mine->source->channelCount(), theirs->source->channelCount(), 6});
                for (int i = 1; i <= channels; ++i)
                    mine->source->setC(i, theirs->source->c(i));
            }
    forgetCaches();
    return true;
}

std::shared_ptr<QVcolorList> QVcolorList::withRepeatsAveraged() const
{
    auto out = std::make_shared<QVcolorList>();
    out->myCDR = myCDR;
    out->name = name;
    out->selected = selected;
    out->rowLength = rowLength;
    out->targetRowLength = targetRowLength;
    out->targetRowsHorizontal = targetRowsHorizontal;
    out->reserveSlots(m_count0 + 1);

    std::vector<std::shared_ptr<QVcolor>> patches(m_slots.begin(), m_slots.begin() + (m_count0 + 1));
    // Readings of equal device values are one patch, and no others: the
    // list holds no layout that could tell a reading written at another
    // precision from a patch of its own (samePatchGroups).
    std::vector<LayoutPlaceIndex::Values> values;
    values.reserve(patches.size());
    for (const std::shared_ptr<QVcolor>& patch : patches)
        values.push_back(LayoutPlaceIndex::valuesOf(*patch));
    const std::vector<int> patchOf = samePatchGroups(values);
    std::vector<std::vector<int>> membersOf(patches.size());
    for (std::size_t i = 0; i < patches.size(); ++i)
        membersOf[static_cast<std::size_t>(patchOf[i])].push_back(static_cast<int>(i));
    std::vector<const QVcolor*> members;
    for (const std::vector<int>& group : membersOf) {
        if (group.size() < 2)
            continue;
        members.clear();
        for (int i : group)
            members.push_back(patches[static_cast<std::size_t>(i)].get());
        if (sameReadings(members))
            continue;
        const std::shared_ptr<QVcolor> mean = meanOf(members);
        for (std::size_t k = 0; k < group.size(); ++k) {
            const std::shared_ptr<QVcolor>& own = patches[static_cast<std::size_t>(group[k])];
            // Each place keeps its own name (and sample id).
            std::shared_ptr<QVcolor> copy = mean;
            if (k > 0) {
                copy = mean->clone();
                copy->densities = mean->densities;
            }
            copy->name = own->name;
            copy->sampleID = own->sampleID;
            patches[static_cast<std::size_t>(group[k])] = copy;
        }
    }
    for (auto& patch : patches)
        out->append(std::move(patch));
    return out;
}

std::shared_ptr<QVcolorList> QVcolorList::primariesSecondaries() const
{
    auto list = std::make_shared<QVcolorList>();
    list->myCDR = myCDR->clone();
    for (QStringView code : {u"FF", u"00FF", u"0000FF", u"00FFFF", u"FF00FF", u"FFFF"})
        list->append(selectByUPChex(0, code));
    return list;
}

bool QVcolorList::processSinglaneForP2P(std::shared_ptr<QVcolorList>& p2pList,
                                        iSinglaneExtractChooser* chooser, QString* definitionProblem,
                                        QString* misfit, QString* strays, QString* disagreement)
{
    const cSinglaneExtraction extraction(*this);
    if (disagreement)
        *disagreement = extraction.p2pDisagreement;
    if (definitionProblem)
        *definitionProblem = extraction.definitionProblem;
    if (misfit)
        *misfit = extraction.p2pMisfit;
    if (strays)
        *strays = extraction.p2pStrays;
    // A profiling target whole in the list: its device values are the
    // layout's own, not a whole-percent writing of a G7 gray.
    if (extraction.profTargIT8 || extraction.profTargVL2052)
        takeDeviceValuesAsALayouts();
    // The patches of a P2P definition, placed on it by their device values.
    // Otherwise rows whose sample ids number a target of its own levels: read
    // in the order of the ids, when the patches are where the calculation
    // takes them. A sheet that fills a layout but misses some of its places
    // is no such target, in any order: it is placed by the layout's places
    // alone.
    if (!extraction.p2pMisfit.isEmpty()) {
        p2pList = extraction.misfitPart;
        return true;
    }
    if (!extraction.extractedP2P || !extraction.extractedP2P->setupP2P())
        if (std::shared_ptr<QVcolorList> byIds = inSampleIdOrder(*this); byIds && byIds->setupP2P()) {
            p2pList = std::move(byIds);
            return true;
        }
    if (!extraction.extractedP2P)
        return true;
    if (extraction.extractedProfTarg && chooser &&
        SinglaneChoiceInTurn::choose(*chooser, extraction) == iSinglaneExtractChooser::Choice::Cancel)
        return false;
    p2pList = extraction.extractedP2P;
    return true;
}
