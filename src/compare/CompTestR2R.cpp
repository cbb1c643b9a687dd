// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/CompTestR2R.h"

#include "compare/CompToolDatum.h"
#include "foundation/Averager.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"

namespace {

// The mean solid density of one ink of a run's included sets (element 0
// cyan, 1 magenta, 2 yellow, 7 black); missing when no set had the patch.
double meanDensity(const cSessionDocRoot& run, std::size_t element)
{
    if (element >= run.densities.size() || run.densities[element].binCount == 0)
        return CompInkRows::kMissing;
    return run.densities[element].getAverage();
}

double change(const cSessionDocRoot& sample, const cSessionDocRoot& reference, std::size_t element)
{
    const double s = meanDensity(sample, element);
    const double r = meanDensity(reference, element);
    if (s == CompInkRows::kMissing || r == CompInkRows::kMissing)
        return CompInkRows::kMissing;
    return s - r;
}

} // namespace

void cCompTest_R2R::Event_recalc()
{
    const std::shared_ptr<QVcolorList> reference = myRef ? myRef->asColorList() : nullptr;
    const std::shared_ptr<QVcolorList> sample = mySample ? mySample->asColorList() : nullptr;
    if (!reference || !sample) {
        CompInkRows::Differences none;
        none.fill(kMissing);
        store(none, true);
        dDensCyan = dDensMagenta = dDensYellow = dDensBlack = kMissing;
        return; // stays dirty: the values appear once both runs have data
    }
    store(CompInkRows::differences(*reference, *sample), true);

    const cSessionDocRoot* sampleRun = mySample->sessDoc.get();
    const cSessionDocRoot* referenceRun = myRef->sessDoc.get();
    if (sampleRun && referenceRun && sampleRun->AGdensAvailable() && referenceRun->AGdensAvailable()) {
        dDensCyan = change(*sampleRun, *referenceRun, 0);
        dDensMagenta = change(*sampleRun, *referenceRun, 1);
        dDensYellow = change(*sampleRun, *referenceRun, 2);
        dDensBlack = change(*sampleRun, *referenceRun, 7);
    } else {
        dDensCyan = dDensMagenta = dDensYellow = dDensBlack = kMissing;
    }
    setDirty(false);
}

void cCompTest_R2R::Event_reportResults(cCompResults& list)
{
    if (dirty())
        recalc();
    prepareList(list, 0);
    const auto density = [](double v) { return CompInkRows::text(v, u"-#.000"); };
    CompInkRows::addRows(
        list, QStringLiteral("delta-dens"),
        {density(dDensCyan), density(dDensMagenta), density(dDensYellow), density(dDensBlack)}, differences(),
        {avgDE, maxDE});
}

void cCompTest_R2R::Event_setupReferenceMenu(cCompMenu& menu)
{
    // Only the source run can be the reference; without one the menu shows
    // nothing rather than another test's rows.
    menu.removeAllRows();
    if (!myRef || !myRef->sessDoc)
        return;
    menu.addRow(QStringLiteral("< ") + myRef->sessDoc->name + QStringLiteral(" >"));
    menu.selected = 0;
    menu.enabled = !referenceFixed;
}
