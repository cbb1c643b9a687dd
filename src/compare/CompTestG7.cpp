// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/CompTestG7.h"

#include "color/Curve.h"
#include "color/QVcolor.h"
#include "compare/CompToolDatum.h"
#include "foundation/NumberText.h"
#include "foundation/Numerics.h"
#include "measurement/AggregateList.h"
#include "measurement/QVcolorList.h"
#include "session/cGrayAimCurve.h"
#include "session/cSessionDocCurve.h"

#include <algorithm>
#include <cmath>

QString cCompTest_G7::noReferenceText()
{
    return QStringLiteral("No G7 Reference Selected");
}

QString cCompTest_G7::referenceRowText()
{
    return QStringLiteral("< calculated G7 curves >");
}

QString cCompTest_G7::thisRunText()
{
    return QStringLiteral("< this run >");
}

// Full weight through the midtones, then falling linearly to 0.25 at the solid: v = 127.5 gives
// 1.0, v = 191.25 gives 0.625, v = 255 gives 0.25.
double cCompTest_G7::weight(double v)
{
    return 1.0 - std::max(0.0, 0.75 * (v - 127.5) / 127.5);
}

// The aim L* at device value v: the first point's Y scaled by the ideal curve's value at v,
// converted to L*.
double cCompTest_G7::aimLightness(double Y0, cCurve& ideal, double v)
{
    return Numerics::YasLstar(Y0 * ideal.lookup(v));
}

// Each of the three figures must hold at least one value and meet both tolerances; an empty
// averager fails the test.
bool cCompTest_G7::withinTolerance() const
{
    for (const cAverager* a : {&CMYavgL, &KavgL, &CMYavgF})
        if (a->binCount == 0 || a->getAverage() > kAverageTolerance || a->maxVal > kMaximumTolerance)
            return false;
    return true;
}

void cCompTest_G7::clearFigures()
{
    CMYavgF.clear();
    CMYavgL.clear();
    KavgL.clear();
}

// m_calculated is cleared first so that every early return leaves the test uncalculated.
void cCompTest_G7::Event_recalc()
{
    m_calculated = false;
    if (!myRef || !myRef->hasAsessDoc() || !mySample || !mySample->sampleAvailable()) {
        // No sample (deselected or removed) or no reference: the graphs show
        // nothing of an earlier sample.
        clearFigures();
        for (const std::shared_ptr<cCurve>& c : {CMYdeltaLcurve, CMYdeltaFcurve, KdeltaLcurve})
            if (c)
                c->clearCurve();
        CMYsampleCurve.reset();
        KsampleCurve.reset();
        grayBalanceNote.clear();
        CMYshapeNote.clear();
        KshapeNote.clear();
        return;
    }
    bool failed = false;
    devValuesCMY.clear();
    dLvaluesCMY.clear();
    dFvaluesCMY.clear();
    devValuesK.clear();
    dLvaluesK.clear();

    const cSessionDocRoot& reference = *myRef->sessDoc;
    // The sample's ramps: a run's aggregate ramps, else the list's ramps. A
    // sample that yields neither has none (never the ramps of an earlier
    // sample).
    std::shared_ptr<QVcolorList> list;
    // Only a sample without a session document is read as a colour list; index 6 gives its CMY
    // ramp and 7 its K ramp.
    if (!mySample->hasAsessDoc())
        list = mySample->asColorList();
    const auto sampleRamp = [&](int index,
                                const std::shared_ptr<cCurve>& runRamp) -> std::shared_ptr<cCurve> {
        if (mySample->hasAsessDoc())
            return runRamp;
        return list ? list->grayBalcurves(index) : nullptr;
    };

    CMYidealCurve = reference.referenceCurveCMY;
    CMYsampleCurve = sampleRamp(6, mySample->sessDoc ? mySample->sessDoc->agCurveCMY : nullptr);
    KsampleCurve = sampleRamp(7, mySample->sessDoc ? mySample->sessDoc->agCurveK : nullptr);
    clearFigures();
    // The CMY ramp is stepped by channel 1 and the K ramp by channel 4, the same channels runPass
    // reads.
    const int CMYsteps = rampSteps(CMYsampleCurve.get(), 1);
    const int Ksteps = rampSteps(KsampleCurve.get(), 4);
    CMYshapeNote = CMYsteps < kMinimumRampSteps ? shortRampText(false, CMYsteps) : QString();
    KshapeNote = Ksteps < kMinimumRampSteps ? shortRampText(true, Ksteps) : QString();
    // The aim may be m_samplePaperAim, which this call replaces, so it is looked up anew on each
    // recalc.
    const cGrayAimCurve* grayAim = grayAimFor(reference.grayAimCurve.get(), list);
    // Whatever follows, a missing gray-balance figure says why.
    struct Note
    {
        cCompTest_G7& test;
        const cGrayAimCurve* aim;
        // Runs on every exit from this function, including the failed path after its clearFigures,
        // so the note is chosen from the final CMYavgF: a short-ramp reason first, else the
        // missing paper, else none.
        ~Note()
        {
            test.grayBalanceNote.clear();
            if (test.CMYavgF.binCount > 0)
                return;
            if (!test.CMYshapeNote.isEmpty())
                test.grayBalanceNote = test.CMYshapeNote;
            else if (!aim)
                test.grayBalanceNote = noPaperText();
        }
    } note{*this, grayAim};
    // The delta curves are made once and reused; each recalc clears them before filling.
    if (CMYsampleCurve && CMYidealCurve) {
        if (!CMYdeltaLcurve) {
            CMYdeltaLcurve = std::make_shared<cCurve>();
            CMYdeltaLcurve->name = QStringLiteral("CMY \u2206L*");
        }
        if (!CMYdeltaFcurve) {
            CMYdeltaFcurve = std::make_shared<cCurve>();
            CMYdeltaFcurve->name = QStringLiteral("CMY \u2206F*");
        }
        CMYdeltaLcurve->clearCurve();
        CMYdeltaFcurve->clearCurve();
        // A ramp too short to be one gives no figure and draws no curve.
        if (CMYshapeNote.isEmpty())
            runPass(*CMYsampleCurve, {CMYidealCurve.get(), 1, &devValuesCMY, &dLvaluesCMY, CMYdeltaLcurve.get(),
                                      &CMYavgL, grayAim});
    } else {
        failed = true;
    }

    // The K delta curve is created and cleared even when a K ramp is missing, so it never shows a
    // previous sample's points.
    KidealCurve = reference.referenceCurveK;
    if (!KdeltaLcurve) {
        KdeltaLcurve = std::make_shared<cCurve>();
        KdeltaLcurve->name = QStringLiteral("K \u2206L*");
    }
    KdeltaLcurve->clearCurve();
    if (KidealCurve && KsampleCurve) {
        if (KshapeNote.isEmpty())
            runPass(*KsampleCurve,
                    {KidealCurve.get(), 4, &devValuesK, &dLvaluesK, KdeltaLcurve.get(), &KavgL, nullptr});
    } else {
        failed = true;
    }

    // A missing CMY pair or K pair discards both passes, even when the other succeeded. The dirty
    // flag is not cleared, so the next report runs the calculation again.
    if (failed) {
        // Nothing half-done is left to show, and the next report tries again.
        clearFigures();
        for (const std::shared_ptr<cCurve>& c : {CMYdeltaLcurve, CMYdeltaFcurve, KdeltaLcurve})
            if (c)
                c->clearCurve();
        devValuesCMY.clear();
        dLvaluesCMY.clear();
        dFvaluesCMY.clear();
        devValuesK.clear();
        dLvaluesK.clear();
        return;
    }
    m_calculated = true;
    setDirty(false);
}

// An aim counts as usable only when it gives both a* and b* at device value 0.
const cGrayAimCurve* cCompTest_G7::grayAimFor(const cGrayAimCurve* referenceAim,
                                              const std::shared_ptr<QVcolorList>& list)
{
    const auto usable = [](const cGrayAimCurve* aim) {
        return aim && aim->aValueForC255(0) != cGrayAimCurve::kMissing &&
               aim->bValueForC255(0) != cGrayAimCurve::kMissing;
    };
    if (usable(referenceAim))
        return referenceAim;
    // A print that is its own reference (a verification sample) or whose
    // reference never measured its paper: the aims run from its own paper
    // to neutral.
    std::shared_ptr<QVcolorList> sampleList = list;
    // A run's aggregate list, when available, takes the place of the colour list for finding the
    // paper.
    if (mySample->sessDoc && mySample->sessDoc->agListAvailable)
        sampleList = mySample->sessDoc->agList;
    const std::shared_ptr<QVcolor> paper = sampleList ? sampleList->selectByUPChex(0, u"0") : nullptr;
    if (!paper)
        return nullptr;
    // A new aim for each call; the pointer returned stays valid until the next call replaces it.
    m_samplePaperAim = std::make_shared<cGrayAimCurve>();
    m_samplePaperAim->realMediaWhite = paper;
    return m_samplePaperAim.get();
}

// Percent channel values are scaled to 0–255 and rounded; 0 and 255 are not steps. Example:
// patches at 0, 25, 50, 75 and 100 percent round to 0, 64, 128, 191 and 255, giving 3 steps.
int cCompTest_G7::rampSteps(cCurve* ramp, int channel)
{
    // Steps between the paper and the solid: the points that count. The
    // ramp's patches are its control points; a device value measured twice
    // is one step.
    if (!ramp)
        return 0;
    std::vector<double> steps;
    for (int i = 0; i <= ramp->controlCurve2DpointNum0(); ++i) {
        const std::shared_ptr<QVcolor> P = ramp->controlCurveColorN0(i);
        const double r = P ? std::round(P->c(0, channel) * 2.55) : 0.0;
        if (r != 0.0 && r < 255.0 && std::find(steps.begin(), steps.end(), r) == steps.end())
            steps.push_back(r);
    }
    return static_cast<int>(steps.size());
}

// Example: (true, 1) gives "K n/a: black ramp has 1 step (a ramp needs N)", with N the minimum
// step count.
QString cCompTest_G7::shortRampText(bool black, int steps)
{
    const QString ramp = black ? QStringLiteral("K n/a: black ramp") : QStringLiteral("CMY n/a: gray ramp");
    if (steps == 0)
        return black ? QStringLiteral("K n/a: no black ramp (a ramp needs %1 steps)").arg(kMinimumRampSteps)
                     : QStringLiteral("CMY n/a: no C+M+Y gray ramp (a ramp needs %1 steps)").arg(kMinimumRampSteps);
    return QStringLiteral("%1 has %2 step%3 (a ramp needs %4)")
        .arg(ramp)
        .arg(steps)
        .arg(steps == 1 ? QString() : QStringLiteral("s"))
        .arg(kMinimumRampSteps);
}

QString cCompTest_G7::noGrayRampText()
{
    return shortRampText(false, 0);
}

QString cCompTest_G7::noPaperText()
{
    return QStringLiteral("No gray balance: the print has no paper patch to aim at");
}

// The first control point's Y is the lightness base for the whole ramp. Every point goes into the
// value lists and the signed delta curve; only points strictly between 0 and 255 after rounding
// feed the averages.
void cCompTest_G7::runPass(cCurve& sample, const Pass& pass)
{
    const int last = sample.controlCurve2DpointNum0();
    if (last < 0)
        return;
    const std::shared_ptr<QVcolor> first = sample.controlCurveColorN0(0);
    if (!first)
        return;
    const double Y0 = first->Y();
    for (int i = 0; i <= last; ++i) {
        const std::shared_ptr<QVcolor> P = sample.controlCurveColorN0(i);
        if (!P)
            continue;
        const double p = P->c(0, pass.channel);
        const double v = p * 2.55;
        const double w = weight(v);
        const double wdL = w * (P->L() - aimLightness(Y0, *pass.ideal, v));
        // Divides back to the channel's own percent value.
        pass.devValues->push_back(v / 2.55);
        pass.dLvalues->push_back(std::abs(wdL));
        pass.deltaL->appendControlPoint(v, wdL, P);
        const double r = std::round(v);
        const bool counts = r != 0.0 && r < 255.0;
        if (counts)
            pass.avgL->add(std::abs(wdL));
        // Only the CMY pass carries a gray aim, so the gray-balance curve, list and averager below
        // are written by that pass alone; the solid (255) is never balanced.
        if (!pass.grayAim || r == 255.0)
            continue;
        const double aAim = pass.grayAim->aValueForC255(v);
        const double bAim = pass.grayAim->bValueForC255(v);
        // The run could not make its gray aim (no paper measured): no
        // balance figure rather than one against a made-up colour.
        if (aAim == cGrayAimCurve::kMissing || bAim == cGrayAimCurve::kMissing)
            continue;
        // Weighted a*b* distance from the aim: with w = 1, aim (0, 0) and a patch at (3, 4) the
        // value is 5.
        const double wdF =
            w * std::sqrt((aAim - P->a()) * (aAim - P->a()) + (bAim - P->b()) * (bAim - P->b()));
        CMYdeltaFcurve->appendControlPoint(v, wdF, P);
        dFvaluesCMY.push_back(wdF);
        if (counts)
            CMYavgF.add(wdF);
    }
}

void cCompTest_G7::Event_reportResults(cCompResults& list)
{
    if (dirty())
        recalc();
    prepareList(list, 1);
    // A missing sample or reference gives only the notice; a sample that is present but
    // unavailable still gets the table, its figures shown as n/a.
    if (!myRef || !myRef->hasAsessDoc() || !mySample) {
        list.addRow({QStringLiteral(" ")});
        list.addRow({noReferenceText()});
        return;
    }
    const QString indent = QStringLiteral("   ");
    const auto figureRow = [&](const QString& label, const cAverager& a) {
        cCompResultRow& row = list.addRow({}, CompColors::neutral);
        row.cells << indent + label;
        // An empty averager shows n/a in both columns and its cells keep the row colour.
        if (a.binCount == 0) {
            row.cells << QStringLiteral("n/a") << QStringLiteral("n/a");
            return;
        }
        const double average = a.getAverage();
        row.cells << NumberText::format(average, u"#.0#") << NumberText::format(a.maxVal, u"#.0#");
        // Each figure's cell is coloured on its own tolerance, so a row can show a passing average
        // beside a failing maximum.
        row.cellColors[1] =
            average > kAverageTolerance ? CompColors::outOfTolerance : CompColors::withinTolerance;
        row.cellColors[2] =
            a.maxVal > kMaximumTolerance ? CompColors::outOfTolerance : CompColors::withinTolerance;
    };
    const auto header = [&](const QStringList& cells) {
        cCompResults::setHeaderBorders(list.addRow(cells, CompColors::header));
    };
    header({QStringLiteral("Curve Shape"), QStringLiteral("Avg w\u2206L*"), QStringLiteral("Max w\u2206L*")});
    figureRow(QStringLiteral("CMY"), CMYavgL);
    figureRow(QStringLiteral("K"), KavgL);
    addSeparatorRow(list);
    header(
        {QStringLiteral("Gray Balance"), QStringLiteral("Avg w\u2206F*"), QStringLiteral("Max w\u2206F*")});
    figureRow(QStringLiteral("CMY"), CMYavgF);
    // A missing figure says why, in the spare rows, each reason once.
    QStringList notes;
    // The gray-balance note may be a copy of the CMY shape note, so duplicates are dropped before
    // the rows are filled.
    for (const QString& n : {CMYavgL.binCount == 0 ? CMYshapeNote : QString(),
                             KavgL.binCount == 0 ? KshapeNote : QString(),
                             CMYavgF.binCount == 0 ? grayBalanceNote : QString()})
        if (!n.isEmpty() && !notes.contains(n))
            notes << n;
    // Always three note rows, blank where unused, so the table keeps the same height.
    for (int i = 0; i < 3; ++i)
        list.addRow({indent + (i < notes.size() ? notes[i] : QStringLiteral(" "))}, CompColors::neutral);
    list.addRow(
        {indent + QStringLiteral("G7 Tolerances:"), QStringLiteral("Avg: 1.5"), QStringLiteral("Max: 3.0")},
        CompColors::neutral);
    list.addRow({indent + u' '}, CompColors::neutral);
    addSeparatorRow(list);
}

// The single row carries no datum, so selectedDatum() returns nullptr for it; the menu stays empty
// without a reference run.
void cCompTest_G7::Event_setupReferenceMenu(cCompMenu& menu)
{
    menu.removeAllRows();
    if (!myRef || !myRef->hasAsessDoc())
        return;
    menu.addRow(referenceRowText());
    menu.selected = 0;
    menu.enabled = !referenceFixed;
}

// Rows are appended to what the menu already holds. A run's row can be locked by sampleFixed; a
// colour list's row leaves enabled as it was.
void cCompTest_G7::Event_setupSampleMenu(cCompMenu& menu)
{
    if (!mySample)
        return;
    if (mySample->hasAsessDoc()) {
        menu.addRow(thisRunText());
        menu.selected = 0;
        menu.enabled = !sampleFixed;
    } else if (mySample->hasAcolorList()) {
        menu.addRow(mySample->colorList->name);
        menu.selected = 0;
    }
}
