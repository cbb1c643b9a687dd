// SPDX-License-Identifier: GPL-3.0-or-later
// The aggregate of a run's included measurement sets.
#include "session/cSessionDocRoot.h"

#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "foundation/Log.h"
#include "foundation/UserMessages.h"
#include "measurement/AggregateList.h"
#include "session/cSuperSessionDoc.h"
#include "session/calc/TrainingSet.h"

#include <algorithm>

namespace {

constexpr int kRowLength = 25;

// The patch of a set at aggregate position a: the P2P target's row a / 25,
// position a % 25 in the set's own layout; a list without a target layout
// (a print that is no P2P target) is taken in its own order.
std::shared_ptr<QVcolor> targetPatch(const QVcolorList& set, int a)
{
    if (set.targetRowLength <= 0)
        return set.colorN(a);
    return set.colorN(set.indexFromTarget(a / kRowLength, a % kRowLength));
}

// Walks a set in target order: rows 0 .. rows - 1, positions 0 .. 24 (every
// patch of a list without a layout), the aggregate index a counting up from
// 0 and the walk ending after the aggregate's last patch. f(a, the set's
// patch at that position or null).
template <class F> void walkTarget(const QVcolorList& set, int rows, int aggregateLast, F&& f)
{
    const int end = set.targetRowLength <= 0 ? aggregateLast + 1 : std::min(rows * kRowLength, aggregateLast + 1);
    for (int a = 0; a < end; ++a)
        f(a, targetPatch(set, a));
}

// The solids whose densities the run collects: device code, density element
// of the patch, averager index.
struct Solid
{
    const char16_t* code;
    std::size_t element;
    std::size_t averager;
};
constexpr Solid kSolids[] = {
    {u"FF000000", 1, 0}, // cyan, red filter
    {u"00FF0000", 2, 1}, // magenta, green filter
    {u"0000FF00", 3, 2}, // yellow, blue filter
    {u"000000FF", 0, 7}, // black
};

// Adds a spectrum into an aggregate patch's sum (the first one is copied);
// false when it is sampled unlike the sum so far.
bool addSpectrum(QVcolor& sum, const cCurve& spectrum)
{
    if (!sum.spec) {
        sum.spec = spectrum.clone();
        return true;
    }
    std::vector<double>& total = sum.spec->curveArray1D;
    if (total.size() != spectrum.curveArray1D.size() || sum.spec->initialValue != spectrum.initialValue ||
        sum.spec->spacing != spectrum.spacing)
        return false;
    for (std::size_t i = 0; i < total.size(); ++i)
        total[i] += spectrum.curveArray1D[i];
    return true;
}

} // namespace

std::shared_ptr<QVcolorList> cSessionDocRoot::calculationFormOf(const std::shared_ptr<QVcolorList>& set) const
{
    if (!set)
        return nullptr;
    const QMutexLocker lock(&m_calculationFormsMutex);
    CalculationForm& form = m_calculationForms[set.get()];
    // The address may be one of a set that went.
    if (!form.taken || form.set.lock() != set) {
        form = CalculationForm();
        form.set = set;
        form.taken = set->withRepeatsAveraged();
    }
    return form.taken;
}

bool cSessionDocRoot::setMatchesFirst(const std::shared_ptr<QVcolorList>& set,
                                      const std::shared_ptr<QVcolorList>& first, int rows) const
{
    calculationFormOf(set);
    {
        const QMutexLocker lock(&m_calculationFormsMutex);
        const CalculationForm& form = m_calculationForms[set.get()];
        if (form.matchedRows == rows && form.matchedFirst.lock() == first)
            return form.matches;
    }
    const bool matches = setMatchesLayout(*set, *first, rows);
    const QMutexLocker lock(&m_calculationFormsMutex);
    CalculationForm& form = m_calculationForms[set.get()];
    form.matchedFirst = first;
    form.matchedRows = rows;
    form.matches = matches;
    return matches;
}

void cSessionDocRoot::dropGoneCalculationForms() const
{
    const QMutexLocker lock(&m_calculationFormsMutex);
    std::erase_if(m_calculationForms, [](const auto& entry) { return entry.second.set.expired(); });
}

bool cSessionDocRoot::setMatchesLayout(const QVcolorList& set, const QVcolorList& reference, int rows) const
{
    bool matches = true;
    walkTarget(set, rows, reference.colorCount0(), [&](int a, const std::shared_ptr<QVcolor>& patch) {
        if (!matches)
            return;
        const std::shared_ptr<QVcolor> expected = targetPatch(reference, a);
        // Sheets whose software writes device values at 8-bit levels may
        // stand a level off the others.
        matches =
            patch && expected && (patch->asUPC(0) == expected->asUPC(0) || patch->sameDeviceLevel(*expected));
    });
    return matches;
}

void cSessionDocRoot::calcAggregateCurve()
{
    if (const std::shared_ptr<cSuperSessionDoc> session = superDoc(); session && session->isRecalculating()) {
        App::debugLog(QStringLiteral("\"%1\" is not recalculated while its session recalculates").arg(name));
        return;
    }
    ++m_aggregateRevision;
    agListAvailable = false;
    if (measLists.empty()) {
        // The last set was removed: its curves must not outlive it.
        dropStaleCurves();
        emit setsChanged();
        return;
    }

    const QVcolorList& first = *measLists.front();
    if (!agList) {
        agList = std::make_shared<cAggregateList>();
        agList->myCDR = first.myCDR;
        agList->defineAsTarget(false, kRowLength);
    }
    if (densities.empty())
        densities.resize(8);
    else
        for (cAverager& d : densities)
            d.clear();

    const int rows = graySlicesAvailable() + 5;
    // The aggregate lists the target row by row; each patch is named after
    // the first set's patch at the same target position. It holds the rows
    // that every set has: a P2P25 sheet averaged with a P2P23 one gives the
    // 275 places of the smaller target, never places that only some sheets
    // measured (divided by the count of all, they would read as black
    // patches, and those with no ink as a second, black paper).
    agList->emptyList();
    // A first set that no P2P layout places (a print G7 Verify takes whose
    // count and first patch only look like a P2P target's) is averaged in its
    // own order: its ramps are found by their device values, as on any other
    // chart, not read from places it does not have.
    agList->takeRampsByDeviceValues(first.targetRowLength <= 0);
    // A sheet placed on its layout that misses places: the layout's ramps,
    // the empty steps left out.
    agList->takeRampsOfLayout(first.layoutRampSteps());
    const int last = first.targetRowLength > 0 ? std::min(first.colorCount0(), rows * kRowLength - 1)
                                               : first.colorCount0();
    agList->appendNewColors(last + 1);
    for (int i = 0; i <= last; ++i) {
        std::shared_ptr<QVcolor> from = targetPatch(first, i);
        if (!from)
            from = first.colorN(i);
        agList->colorN(i)->name = from->name;
    }

    // Sets are averaged by target position, so every set must hold the same
    // patches there as the first set; one that does not is left out, and the
    // user is told once per set.
    std::vector<bool> usable;
    usable.reserve(measLists.size());
    std::erase_if(m_refusedSets, [](const std::weak_ptr<QVcolorList>& w) { return w.expired(); });
    for (const auto& set : measLists) {
        const bool ok = setMatchesFirst(set, measLists.front(), rows);
        usable.push_back(ok);
        if (ok)
            continue;
        const bool reported =
            std::any_of(m_refusedSets.begin(), m_refusedSets.end(),
                        [&set](const std::weak_ptr<QVcolorList>& w) { return w.lock() == set; });
        if (!reported) {
            m_refusedSets.push_back(set);
            UserMessages::show(
                QStringLiteral("Error: The measurement set \"%1\" does not hold the patches of the "
                               "run's first set in the same places and is left out of the average.")
                    .arg(set->name),
                UserMessages::Kind::Stop);
        }
    }

    // Sum the included sets, each as the calculation takes it: a patch that
    // a sheet holds more than once counts with the mean of its measurements,
    // whichever of them the sheet lists first. The average keeps what every
    // set has: spectra, and the Status T densities read from them.
    int included = 0;
    bool withDensities = true;
    const auto dropSpectral = [&] {
        withDensities = false;
        for (int i = 0; i <= last; ++i) {
            agList->colorN(i)->densities.clear();
            agList->colorN(i)->spec = nullptr;
        }
    };
    // Each usable set as the calculation takes it, for the sum and the spread.
    std::vector<std::shared_ptr<QVcolorList>> taken(measLists.size());
    for (std::size_t s = 0; s < measLists.size(); ++s)
        if (usable[s])
            taken[s] = calculationFormOf(measLists[s]);
    dropGoneCalculationForms();
    for (std::size_t s = 0; s < measLists.size(); ++s) {
        if (!measLists[s]->selected || !usable[s])
            continue;
        const std::shared_ptr<QVcolorList>& set = taken[s];
        agListAvailable = true;
        ++included;
        walkTarget(*set, rows, last, [&](int a, const std::shared_ptr<QVcolor>& patch) {
            const std::shared_ptr<QVcolor> sum = agList->colorN(a);
            sum->addColorValue(*patch);
            if (!withDensities)
                return;
            if (!patch->hasSpectral() || !addSpectrum(*sum, *patch->spec)) {
                dropSpectral();
                return;
            }
            sum->addDensityValue(*patch);
        });
    }

    if (!agListAvailable) {
        // Nothing included: curves of an earlier average would be stale, and
        // must neither be shown nor exported.
        dropStaleCurves();
        // Sets the user included, each left out of the average (and reported
        // as such): the curves cannot be calculated.
        if (std::any_of(measLists.begin(), measLists.end(), [](const auto& set) { return set->selected; }))
            calculationFailed(QStringLiteral("none of the included measurement sets can be averaged"));
        emit setsChanged();
        return;
    }

    for (int i = 0; i <= last; ++i) {
        const std::shared_ptr<QVcolor> patch = agList->colorN(i);
        patch->divideColorValue(included);
        if (withDensities) {
            patch->divideDensityValue(included);
            // Places after the walk's end (a smaller target in the run) have
            // no spectrum.
            if (patch->spec)
                for (double& v : patch->spec->curveArray1D)
                    v /= included;
        }
    }
    // The regression's training patches, taken before the XYZ normalisation.
    if (m_options.sliceInterpPlus)
        agListCMY = RunCalc::cmyPatchesOf(*agList);

    if (withDensities) {
        for (const Solid& solid : kSolids) {
            const std::shared_ptr<QVcolor> patch = agList->selectByUPChex(0, solid.code);
            if (patch && patch->densities.size() > solid.element)
                densities[solid.averager].add(patch->densities[solid.element]);
        }
    }

    agList->normalizeXYZifRequired();
    agCurveK = agList->grayBalcurves(7);
    agCurveCMY = agList->grayBalcurves(6);

    setupReferenceCurves();
    calculateGrayCurves();

    // How far each set, as the calculation takes it, lies from the new
    // aggregate: a set alone lies on it. A patch without CIE values gives no
    // difference and is not counted.
    cAverager spread;
    for (std::size_t s = 0; s < measLists.size(); ++s) {
        QVcolorList& set = *measLists[s];
        spread.clear();
        if (s < usable.size() && usable[s]) {
            walkTarget(*taken[s], rows, last, [&](int a, const std::shared_ptr<QVcolor>& patch) {
                const double dE = agList->colorN(a)->deltaE(*patch, u"de76");
                if (dE != ColorGlobals::kMissingValue)
                    spread.add(dE);
            });
        }
        set.comp2Avg_avgDE = spread.binCount > 0 ? spread.getAverage() : ColorGlobals::kMissingValue;
        set.comp2Avg_maxDE = spread.binCount > 0 ? spread.maxVal : ColorGlobals::kMissingValue;
    }
    emit setsChanged();
}
