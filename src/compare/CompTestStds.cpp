// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/CompTestStds.h"

#include "color/QVcolor.h"
#include "compare/CompToolDatum.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

QString cCompTest_Stds::selectedInSetupLabel()
{
    return QStringLiteral("Selected in Setup");
}

QString cCompTest_Stds::additionalLabel()
{
    return QStringLiteral("Additional color spaces");
}

void cCompTest_Stds::Event_recalc()
{
    // The densities are read before the check below, so they follow the current sample even when
    // there is no reference.
    const std::shared_ptr<QVcolorList> sample = mySample ? mySample->asColorList() : nullptr;
    const std::shared_ptr<QVcolorList> reference = myRef ? myRef->asColorList() : nullptr;
    readDensities(sample.get());
    // Without both lists every difference is stored as kMissing and setDirty(false) is skipped, so
    // the next report calls recalc again.
    if (!sample || !reference) {
        CompInkRows::Differences none;
        none.fill(kMissing);
        store(none, false);
        return; // stays dirty
    }
    store(CompInkRows::differences(*reference, *sample), false);
    setDirty(false);
}

void cCompTest_Stds::readDensities(const QVcolorList* sampleList)
{
    // These are cleared first because each branch below fills only what it can, and no value from
    // an earlier sample may survive.
    densCyan = densMagenta = densYellow = densBlack = kMissing;
    const cSessionDocRoot* run = mySample ? mySample->sessDoc.get() : nullptr;
    // The run's averaged densities are used whenever the run reports them, and the spectral path
    // is then not tried, even for an ink whose mean is missing.
    if (run && run->AGdensAvailable()) {
        // The solids averaged over the run's included sets.
        const auto mean = [run](std::size_t element) {
            // An index past the end of densities, or an element with no readings, gives kMissing.
            if (element >= run->densities.size() || run->densities[element].binCount == 0)
                return kMissing;
            return run->densities[element].getAverage();
        };
        densCyan = mean(0);
        densMagenta = mean(1);
        densYellow = mean(2);
        densBlack = mean(7);
        return;
    }
    if (!sampleList)
        return;
    // Each repeated patch becomes one mean. `means` owns the averaged list, so it must outlive
    // every use of sampleList below.
    const std::shared_ptr<QVcolorList> means = sampleList->withRepeatsAveraged();
    sampleList = means.get();
    // Status T from the solid's spectrum: red filter for cyan and black,
    // green for magenta, blue for yellow.
    const auto fromSpectrum = [sampleList](const char16_t* code, int channel) {
        const std::shared_ptr<QVcolor> patch = sampleList->selectByUPChex(0, QStringView(code));
        if (!patch || !patch->hasSpectral())
            return kMissing;
        return patch->asDensityFromSpectral(channel);
    };
    densCyan = fromSpectrum(u"FF000000", 1);
    densMagenta = fromSpectrum(u"00FF0000", 2);
    densYellow = fromSpectrum(u"0000FF00", 3);
    densBlack = fromSpectrum(u"000000FF", 0);
}

void cCompTest_Stds::Event_reportResults(cCompResults& list)
{
    if (dirty())
        recalc();
    prepareList(list, 0);
    // A density of exactly 0 is no reading.
    const auto density = [](double v) { return CompInkRows::text(v == 0.0 ? kMissing : v, u"#0.00"); };
    CompInkRows::addRows(list, QStringLiteral("density"),
                         {density(densCyan), density(densMagenta), density(densYellow), density(densBlack)},
                         differences(),
                         {avgDE, maxDE});
}

void cCompTest_Stds::Event_setupReferenceMenu(cCompMenu& menu)
{
    static const std::vector<std::shared_ptr<cCompToolDatum>> none;
    const std::vector<std::shared_ptr<cCompToolDatum>>& standards =
        myCompareTool ? myCompareTool->colorStandards() : none;

    std::shared_ptr<cCompToolDatum> inSetup;
    // Each link from the compare tool to the run to the session must exist. A missing one leaves
    // inSetup null and drops the whole selected-in-setup section.
    if (myCompareTool) {
        if (const std::shared_ptr<cSessionDocCurve> run = myCompareTool->mySessDoc())
            if (const std::shared_ptr<cSuperSessionDoc> session = run->superDoc())
                inSetup = session->selectedColorStd;
    }

    // With a setup standard the rows are 0 heading, 1 that standard, 2 separator, 3 heading, then
    // the rest. Without one they are 0 heading, 1 the first standard. Either way row 1 is the
    // default.
    menu.removeAllRows();
    if (inSetup) {
        menu.addHeading(selectedInSetupLabel());
        menu.addRow(inSetup->name, inSetup);
        menu.addSeparator();
    }
    menu.addHeading(additionalLabel());
    // Null entries are skipped, and the setup standard is not listed twice.
    for (const std::shared_ptr<cCompToolDatum>& standard : standards)
        if (standard && standard != inSetup)
            menu.addRow(standard->name, standard);

    // The default is the first row under the first label. A reference the
    // user chose stays chosen while it is offered; one that was only the
    // default follows the new default.
    int chosen = -1;
    const std::shared_ptr<cCompToolDatum> previousDefault = m_defaultReference.lock();
    // A reference equal to the previous default is not looked up, so it moves to the new default.
    // The loop keeps the last matching row.
    if (myRef && myRef != previousDefault) {
        for (int i = 0; i <= menu.lastRow(); ++i)
            if (menu.rows[static_cast<std::size_t>(i)].datum == myRef)
                chosen = i;
    }
    // There is no default (-1) when the menu has fewer than two rows or row 1 has no datum, for
    // example with no setup standard and an empty registry.
    const int defaultRow = menu.lastRow() >= 1 && menu.rows[1].datum ? 1 : -1;
    if (chosen < 0)
        chosen = defaultRow;
    // The default is held weakly, so remembering it does not keep a standard alive.
    m_defaultReference = defaultRow >= 0 ? menu.rows[1].datum : nullptr;
    menu.selected = chosen;
    menu.enabled = true;
    // setReference runs only when the selected row has a datum; otherwise myRef keeps its value.
    if (const std::shared_ptr<cCompToolDatum> datum = menu.selectedDatum())
        setReference(datum);
}
