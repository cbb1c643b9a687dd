// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/CompTestTVI.h"

#include "color/Curve.h"
#include "compare/CompTestG7.h"
#include "compare/CompToolDatum.h"
#include "foundation/NumberText.h"
#include "measurement/AggregateList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include <cmath>

namespace {

// Names of the difference curves, in Ink order; they are given only when a curve is first created.
const std::array<const char*, cCompTest_TVI::InkCount> kDeltaNames{"Cyan delta-%", "Magenta delta-%",
                                                                   "Yellow delta-%", "Black delta-%"};

// When the run belongs to a session, the session's method wins over the run's own setting.
bool usesTVI(const cSessionDocRoot& run)
{
    if (const std::shared_ptr<cSuperSessionDoc> session = run.superDoc())
        return session->curveCalcMethod() == 2;
    return run.curveCalcMethod == 2;
}

} // namespace

QString cCompTest_TVI::referenceRowText()
{
    return QStringLiteral("< TVI specified in Setup >");
}

// Returns a reference so callers can replace the member. Black, and any value outside the enum
// including InkCount, map to the black member; the three accessors below work the same way.
std::shared_ptr<cAverager>& cCompTest_TVI::averager(Ink ink)
{
    switch (ink) {
    case Cyan:
        return cyanAvgP;
    case Magenta:
        return magentaAvgP;
    case Yellow:
        return yellowAvgP;
    default:
        return blackAvgP;
    }
}

std::shared_ptr<cCurve>& cCompTest_TVI::deltaCurve(Ink ink)
{
    switch (ink) {
    case Cyan:
        return cyanDeltaPcurve;
    case Magenta:
        return magentaDeltaPcurve;
    case Yellow:
        return yellowDeltaPcurve;
    default:
        return blackDeltaPcurve;
    }
}

std::shared_ptr<cCurve>& cCompTest_TVI::refCurve(Ink ink)
{
    switch (ink) {
    case Cyan:
        return cyanRefCurve;
    case Magenta:
        return magentaRefCurve;
    case Yellow:
        return yellowRefCurve;
    default:
        return blackRefCurve;
    }
}

std::shared_ptr<cCurve>& cCompTest_TVI::sampleCurve(Ink ink)
{
    switch (ink) {
    case Cyan:
        return cyanSampleCurve;
    case Magenta:
        return magentaSampleCurve;
    case Yellow:
        return yellowSampleCurve;
    default:
        return blackSampleCurve;
    }
}

// The averagers become null, so hasResults turns false and the rows show n/a. The difference
// curves are kept but emptied, and the reference and sample curves stay as last assigned.
void cCompTest_TVI::clearResults()
{
    for (int i = 0; i < InkCount; ++i) {
        averager(static_cast<Ink>(i)).reset();
        if (const std::shared_ptr<cCurve>& c = deltaCurve(static_cast<Ink>(i)))
            c->clearCurve();
    }
}

void cCompTest_TVI::Event_recalc()
{
    // Without both runs' documents nothing is cleared or marked clean, so earlier figures stay and
    // the test remains dirty.
    if (!myRef || !myRef->hasAsessDoc() || !mySample || !mySample->hasAsessDoc())
        return;
    const cSessionDocRoot& reference = *myRef->sessDoc;
    cSessionDocRoot& sample = *mySample->sessDoc;
    // Without the sample's aggregate or any curve nothing is compared; old
    // figures would describe data the runs no longer have.
    if (!sample.agList || !sample.agListAvailable) {
        clearResults();
        return;
    }
    const std::array<std::shared_ptr<cCurve>, InkCount> refs{
        reference.TVIreferenceCurve_Cyan, reference.TVIreferenceCurve_Magenta,
        reference.TVIreferenceCurve_Yellow, reference.TVIreferenceCurve_Black};
    bool complete = true;
    // The curves are stored before the completeness check, so even an incomplete pass leaves the
    // latest ones in the members.
    for (int i = 0; i < InkCount; ++i) {
        const Ink ink = static_cast<Ink>(i);
        refCurve(ink) = refs[static_cast<std::size_t>(i)];
        sampleCurve(ink) = sample.agList->grayBalcurves(10 + i);
        // A reference without points answers every lookup with -1.
        if (!refCurve(ink) || refCurve(ink)->empty() || !sampleCurve(ink))
            complete = false;
    }
    // One incomplete ink clears the results of all four inks.
    if (!complete) {
        clearResults();
        return;
    }
    for (int i = 0; i < InkCount; ++i) {
        const Ink ink = static_cast<Ink>(i);
        std::shared_ptr<cCurve>& delta = deltaCurve(ink);
        if (!delta) {
            delta = std::make_shared<cCurve>();
            delta->name = QString::fromLatin1(kDeltaNames[static_cast<std::size_t>(i)]);
        }
        delta->clearCurve();
        // The averager is filled separately and moved in after the last point, so it replaces the
        // previous one rather than adding to it.
        auto figures = std::make_shared<cAverager>();
        cCurve& measured = *sampleCurve(ink);
        cCurve& aim = *refCurve(ink);
        // The bound is inclusive, so the 0 % and 100 % steps count too.
        for (int j = 0; j <= measured.controlCurve2DpointNum0(); ++j) {
            const double x = measured.controlCurveArray2D(0, j);
            const double y = measured.controlCurveArray2D(1, j);
            // For example, a measured 51 at x 127.5 (20 points of TVI at a 50 % tint) against an
            // aim of 45.9 gives d 5.1 in curve units and 2.0 points in the averager.
            const double d = std::abs(y - aim.lookup(x));
            // The difference curve keeps the 0..255 scale and each measured point's colour.
            delta->appendControlPoint(x, d, measured.controlCurveColorN0(j));
            figures->add(d / 2.55);
        }
        averager(ink) = std::move(figures);
    }
    // The test is marked clean only after all four inks are computed.
    setDirty(false);
}

void cCompTest_TVI::Event_reportResults(cCompResults& list)
{
    if (dirty())
        recalc();
    // The graph page is set even when the rows below are left out.
    list.graphPage = 2;
    // Outside a TVI session the list gets no header and no rows.
    if (!myRef || !myRef->hasAsessDoc() || !mySample || !mySample->hasAsessDoc() ||
        !usesTVI(*mySample->sessDoc))
        return;
    prepareList(list, 2);
    cCompResults::setHeaderBorders(
        list.addRow({QStringLiteral("Curve delta-%"), QStringLiteral("Avg d%"), QStringLiteral("Max d%")},
                    CompColors::header));
    const auto row = [&](const char* label, Ink ink, RGBColor colour) {
        const std::shared_ptr<cAverager>& a = averager(ink);
        // A null averager (results cleared) or one without values shows n/a in both columns.
        const bool has = a && a->binCount > 0;
        list.addRow({QStringLiteral("   ") + QString::fromLatin1(label),
                     has ? NumberText::format(a->getAverage(), u"#.0#") : QStringLiteral("n/a"),
                     has ? NumberText::format(a->maxVal, u"#.0#") : QStringLiteral("n/a")},
                    colour);
    };
    row("Cyan", Cyan, CompColors::cyan);
    row("Magenta", Magenta, CompColors::magenta);
    row("Yellow", Yellow, CompColors::yellow);
    row("Black", Black, CompColors::neutral);
    addSeparatorRow(list);
}

void cCompTest_TVI::Event_setupReferenceMenu(cCompMenu& menu)
{
    menu.removeAllRows();
    if (!myRef || !myRef->hasAsessDoc())
        return;
    menu.addRow(referenceRowText());
    menu.selected = 0;
    // The reference is disabled because the aims come from the session's setup.
    menu.enabled = false;
}

void cCompTest_TVI::Event_setupSampleMenu(cCompMenu& menu)
{
    if (mySample && mySample->hasAsessDoc()) {
        menu.addRow(cCompTest_G7::thisRunText());
        menu.selected = 0;
        menu.enabled = !sampleFixed;
    }
    // The file row comes after the run's row; selected stays 0, so the run's row stays the choice
    // when it is present.
    if (allowFileOpenForSample && mySample) {
        menu.addRow(mySample->name);
        menu.selected = 0;
    }
}
