// SPDX-License-Identifier: GPL-3.0-or-later
// The list itself: storage, P2P layout and selection by device-value code.
#include "measurement/QVcolorList.h"

#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/UPCcodes.h"
#include "color/nColor.h"
#include "foundation/Log.h"
#include "foundation/ObjectArena.h"
#include "measurement/SinglaneExtraction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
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

// The template code that a patch whose code the template lacks stands for:
// the one template code at most a byte off in each of the first `channels`
// channels whose patch lies within one 8-bit level of it in every channel
// (QVcolor::sameDeviceLevel), as device values written at 8-bit levels,
// rounded either way, do. Distinct patches of the P2P layouts lie at least
// 1 % (2.55 levels) apart in some channel, and those of the IT8.7/4 more than
// 1.5 levels from any P2P patch, so a patch is within one level of one of
// them at most; where a template has closer patches, the patch keeps its own
// code rather than guess.
std::uint64_t nearbyTemplateCode(const QVcolor& patch, std::uint64_t own,
                                 const std::unordered_map<std::uint64_t, const QVcolor*>& templateCodes,
                                 int channels)
{
    std::array<int, 6> bytes{};
    for (int i = 0; i < 6; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<int>((own >> (8 * (5 - i))) & 255u);
    int combinations = 1;
    for (int i = 0; i < channels; ++i)
        combinations *= 3;
    std::uint64_t found = own;
    for (int combination = 0; combination < combinations; ++combination) {
        std::uint64_t code = own;
        bool inRange = true;
        for (int i = 0, digits = combination; i < channels && inRange; ++i, digits /= 3) {
            const int b = bytes[static_cast<std::size_t>(i)] + digits % 3 - 1;
            inRange = b >= 0 && b <= 255;
            const int shift = 8 * (5 - i);
            code = (code & ~(std::uint64_t{255} << shift)) | (static_cast<std::uint64_t>(b & 255) << shift);
        }
        if (!inRange || code == own)
            continue;
        const auto candidate = templateCodes.find(code);
        if (candidate == templateCodes.end() || !patch.sameDeviceLevel(*candidate->second))
            continue;
        if (found != own)
            return own;
        found = code;
    }
    return found;
}

// Readings that agree in every value: their mean is any one of them, and
// computing it could only add rounding.
bool sameReadings(const std::vector<const QVcolor*>& members)
{
    const QVcolor& first = *members.front();
    (void)first.L();
    return std::all_of(members.begin() + 1, members.end(), [&first](const QVcolor* p) {
        (void)p->L();
        const bool sameSpectrum = (!p->spec && !first.spec) || (p->spec && first.spec &&
                                                                  p->spec->curveArray1D == first.spec->curveArray1D);
        return sameValues(p->dest, first.dest) && sameValues(p->LabRef, first.LabRef) && sameSpectrum &&
               p->densities == first.densities;
    });
}

// The mean of several measurements of one patch. The device values stay
// those of the first: they are equal by code, and a mean of equal values
// may round away from them (and so change the code).
std::shared_ptr<QVcolor> meanOf(const std::vector<const QVcolor*>& members)
{
    const QVcolor& first = *members.front();
    (void)first.L(); // brings its L*a*b* up to date before it is copied
    std::shared_ptr<QVcolor> mean = first.clone();
    for (std::size_t k = 1; k < members.size(); ++k)
        mean->addColorValue(*members[k]);
    const double n = static_cast<double>(members.size());
    mean->divideColorValue(n);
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

// Whether a patch carries the device values of a template patch as a chart
// writes them. A value at an 8-bit level (to the two decimals a writer
// rounds a level's percentage to) stands for any value within half a level
// of it: 30 %, level 76.5, is written "29.80" or "30.20". Any other value
// stands for the template's written to a tenth (a P2P51 value of three
// decimals written to one), no further. So a patch of a code that is not
// the template patch stays out of its place: the IT8.7/4's 10/10/10 (level
// 25.5, no level) is not the P2P slice patch 10/10.2/10.2, though 8-bit
// codes, rounding both to level 26, do not tell them apart.
bool atTemplateValues(const QVcolor& patch, const QVcolor& templatePatch)
{
    const bool rgb = patch.myCDR->sourceSpace.compare(u"RGB ", Qt::CaseInsensitive) == 0;
    const double levels = rgb ? 1.0 : 2.55; // per unit of the values
    const int mine = std::min(patch.myCDR->sourceChannelNum(), 6);
    const int theirs = std::min(templatePatch.myCDR->sourceChannelNum(), 6);
    const auto value = [](const QVcolor& p, int channels, int i) {
        const double v = i <= channels && p.source ? p.source->c(i) : 0.0;
        return std::isnan(v) ? 0.0 : v;
    };
    for (int i = 1; i <= std::max(mine, theirs); ++i) {
        const double v = value(patch, mine, i);
        const double off = std::abs(v - value(templatePatch, theirs, i));
        const bool atLevel = std::abs(v * levels - std::round(v * levels)) <= 0.005 * levels + 1e-9;
        if (!(off <= 0.05 + 1e-9 || (atLevel && off <= 0.5 / levels + 0.005 + 1e-9)))
            return false;
    }
    return true;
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

std::shared_ptr<QVcolorList> QVcolorList::extractUsingUPC(const QVcolorList* templateList)
{
    if (!templateList)
        return nullptr;
    auto extracted = std::make_shared<QVcolorList>();
    extracted->myCDR = myCDR;
    extracted->name = name;
    // The template's first patch of each code.
    std::unordered_map<std::uint64_t, const QVcolor*> templateCodes;
    for (int i = 0; i <= templateList->colorCount0(); ++i) {
        const QVcolor* patch = templateList->colorN(i).get();
        templateCodes.emplace(patch->asUPC(0), patch);
    }
    // This list's patches by the template code each stands for: its own,
    // or, for a template code the list lacks, a neighbouring one
    // (nearbyTemplateCode). A list that holds the template's codes is
    // matched by them alone.
    const CodeIndex& own = codeIndex(0);
    const auto holds = [&own](std::uint64_t code) {
        const auto [first, last] = codeRange(own, code);
        return first != last;
    };
    const int channels = std::clamp(myCDR->sourceChannelNum(), 0, 6);
    CodeIndex index;
    index.reserve(own.size());
    for (const auto& [code, i] : own) {
        std::uint64_t standsFor = code;
        if (!templateCodes.contains(code)) {
            const std::uint64_t nearby =
                nearbyTemplateCode(*m_slots[static_cast<std::size_t>(i)], code, templateCodes, channels);
            if (!holds(nearby))
                standsFor = nearby;
        }
        index.emplace_back(standsFor, i);
    }
    std::stable_sort(index.begin(), index.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A place takes the readings of its code that carry its device values
    // (atTemplateValues), as the mean of them all: readings of one device
    // value cannot tell their places apart, so every reading counts once
    // and the row order does not matter. The mean is kept for the next place
    // of the same code and values (the papers, say), and each place takes the
    // name and id of its n-th reading, or of the last.
    struct Readings
    {
        const QVcolor* of = nullptr; // the template patch they were taken for
        std::vector<int> members;    // list indices
        std::shared_ptr<QVcolor> mean;
        std::size_t used = 0;
    };
    std::unordered_map<std::uint64_t, Readings> byCode;
    std::vector<const QVcolor*> members;
    extracted->reserveSlots(templateList->colorCount0() + 1);
    for (int i = 0; i <= templateList->colorCount0(); ++i) {
        const QVcolor& place = *templateList->colorN(i);
        const std::uint64_t code = place.asUPC(0);
        Readings& readings = byCode[code];
        if (!readings.of || !sameValues(readings.of->source, place.source)) {
            readings = Readings{&place, {}, nullptr, 0};
            const auto [first, last] = codeRange(index, code);
            for (auto it = first; it != last; ++it)
                if (atTemplateValues(*m_slots[static_cast<std::size_t>(it->second)], place))
                    readings.members.push_back(it->second);
            if (!readings.members.empty()) {
                members.clear();
                for (int k : readings.members)
                    members.push_back(m_slots[static_cast<std::size_t>(k)].get());
                readings.mean = members.size() == 1 || sameReadings(members)
                                    ? m_slots[static_cast<std::size_t>(readings.members.front())]
                                    : meanOf(members);
            }
        }
        if (readings.members.empty())
            continue;
        const std::shared_ptr<QVcolor>& own = m_slots[static_cast<std::size_t>(
            readings.members[std::min(readings.used, readings.members.size() - 1)])];
        ++readings.used;
        if (readings.members.size() == 1) {
            extracted->append(own);
            continue;
        }
        std::shared_ptr<QVcolor> copy = readings.mean->clone();
        copy->densities = readings.mean->densities;
        copy->name = own->name;
        copy->sampleID = own->sampleID;
        extracted->append(std::move(copy));
    }
    return extracted;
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
    CodeIndex index;
    index.reserve(patches.size());
    for (int i = 0; i <= m_count0; ++i)
        index.emplace_back(patches[static_cast<std::size_t>(i)]->asUPC(0), i);
    std::stable_sort(index.begin(), index.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const QVcolor*> members;
    for (auto first = index.begin(); first != index.end();) {
        auto last = first;
        while (last != index.end() && last->first == first->first)
            ++last;
        if (last - first > 1) {
            members.clear();
            for (auto it = first; it != last; ++it)
                members.push_back(patches[static_cast<std::size_t>(it->second)].get());
            if (sameReadings(members)) {
                first = last;
                continue;
            }
            const std::shared_ptr<QVcolor> mean = meanOf(members);
            for (auto it = first; it != last; ++it) {
                const std::shared_ptr<QVcolor>& own = patches[static_cast<std::size_t>(it->second)];
                // Each place keeps its own name (and sample id).
                std::shared_ptr<QVcolor> copy = mean;
                if (it != first) {
                    copy = mean->clone();
                    copy->densities = mean->densities;
                }
                copy->name = own->name;
                copy->sampleID = own->sampleID;
                patches[static_cast<std::size_t>(it->second)] = copy;
            }
        }
        first = last;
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
                                        iSinglaneExtractChooser* chooser, QString* definitionProblem)
{
    // Rows in another order (or read more than once) whose sample ids number
    // the target: read in the order of the ids, as in the file's own order,
    // when the patches are where the calculation takes them.
    if (std::shared_ptr<QVcolorList> byIds = inSampleIdOrder(*this); byIds && byIds->setupP2P()) {
        p2pList = std::move(byIds);
        return true;
    }
    const cSinglaneExtraction extraction(*this);
    if (definitionProblem)
        *definitionProblem = extraction.definitionProblem;
    if (!extraction.extractedP2P)
        return true;
    if (extraction.extractedProfTarg && chooser &&
        chooser->chooseSinglane(extraction) == iSinglaneExtractChooser::Choice::Cancel)
        return false;
    p2pList = extraction.extractedP2P;
    return true;
}
