// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/calc/G7Curves.h"

#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/CurveGlobals.h"
#include "color/QVcolor.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Numerics.h"
#include "measurement/QVcolorList.h"
#include "numerics/NumericsError.h"
#include "numerics/RegressionSolver.h"
#include "numerics/SliceMethod.h"
#include "numerics/cSurface.h"
#include "session/cGrayAimCurve.h"
#include "session/calc/RunCalcHooks.h"
#include "session/calc/RunCalcInput.h"
#include "session/calc/TrainingSet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using RunCalc::cG7Result;
using CurvePtr = std::shared_ptr<cCurve>;

// A step that cannot go on: the message becomes the result's error.
struct Stop
{
    QString why;
};

// Sets the name on the curve object itself and hands back the same pointer, so anyone else holding
// that pointer sees the new name too.
std::shared_ptr<cCurve> named(CurvePtr curve, const QString& name)
{
    curve->name = name;
    return curve;
}

// The diagnostic curve view, when the developer asked for it.
class Plotter
{
public:
    // A null hooks pointer or `on` false leaves m_hooks null. Both clear and the call operator
    // then do nothing, so callers can plot without checking first.
    Plotter(iRunCalcHooks* hooks, bool on) : m_hooks(on ? hooks : nullptr) {}
    void clear()
    {
        if (m_hooks)
            m_hooks->plot_clearAllCurves();
    }
    void operator()(const CurvePtr& curve, const char* label, const char* xName, const char* yName)
    {
        if (m_hooks)
            m_hooks->plot_addCurve(curve, QLatin1String(label), QLatin1String(xName), QLatin1String(yName));
    }

private:
    iRunCalcHooks* m_hooks;
};

bool debugLogOn()
{
    return lcTonvale().isDebugEnabled();
}

QString num(double v)
{
    return NumberText::toText(v);
}

// The intermediate curves that every path shares.
struct ToneCurves
{
    CurvePtr my2c;    // magenta/yellow value -> cyan of the gray design
    CurvePtr c2my;    // cyan -> magenta/yellow value
    CurvePtr my2Y_i;  // magenta/yellow value -> aimed paper-relative Y
    CurvePtr Y2c_ag;  // measured paper-relative Y -> cyan
    CurvePtr Y2my_ag; // measured paper-relative Y -> magenta/yellow value
};

// Throws Stop when either design curve is null or empty. It dereferences referenceCurveCMY and
// agCurveCMY without checking them, which relies on missingInput having passed before solve ran.
ToneCurves toneCurves(const cRunCalcInput& in, Plotter& plot)
{
    ToneCurves t;
    t.my2c = curveGlobals::gMY2Ccurve();
    t.c2my = curveGlobals::gC2MYcurve();
    if (!t.my2c || t.my2c->empty() || !t.c2my || t.c2my->empty())
        throw Stop{QStringLiteral("the gray-balance design curves (MY2C, C2MY) are not available")};
    plot(t.my2c, "my|c", "my", "c");
    // Chains my2c into the reference curve, going magenta/yellow value -> cyan -> aimed Y, which
    // matches the field comments and the plot labels.
    t.my2Y_i = named(t.my2c->operator_add(*in.referenceCurveCMY), QStringLiteral("my2Y_i"));
    plot(in.referenceCurveCMY, "c|Yi", "c", "Yi");
    plot(t.my2Y_i, "my|Yi", "my", "Yi");
    // Reversing the measured ramp (cyan -> measured Y) gives measured Y -> cyan.
    t.Y2c_ag = named(in.agCurveCMY->createReverseCurve(), QStringLiteral("Y2c_ag"));
    plot(t.Y2c_ag, "Y|c_ag", "Y", "c_ag");
    // Goes magenta/yellow value -> cyan -> measured Y. Only its reverse, Y2my_ag, is kept in the
    // result.
    const CurvePtr my2Y_ag = named(t.my2c->operator_add(*in.agCurveCMY), QStringLiteral("my2Y_ag"));
    t.Y2my_ag = named(my2Y_ag->createReverseCurve(), QStringLiteral("Y2my_ag"));
    plot(my2Y_ag, "my|Y_ag", "my", "Y_ag");
    plot(t.Y2my_ag, "Y|my_ag", "Y", "my_ag");
    return t;
}

// Writes into the run's own gray aim through the input's pointer. solve calls it before
// fillPrintAims and requireAim, which read this aim. With custom gray off, customGrayA and
// customGrayB keep whatever they held before.
void setUpGrayAim(const cRunCalcInput& in, cGrayAimCurve& aim)
{
    // The selection may come back null. fillPrintAims tests the paper pointer before using it.
    aim.realMediaWhite = in.agList->selectByUPChex(0, u"0");
    aim.realMediaBlack = in.agList->selectByUPChex(0, u"FFFFFF00");
    aim.customGray = in.grayAimCustom;
    if (in.grayAimCustom) {
        aim.customGrayA = in.paperWhiteA;
        aim.customGrayB = in.paperWhiteB;
    }
    aim.customBlack = in.blackAimCustom;
}

void fillPrintAims(const cRunCalcInput& in, const cGrayAimCurve& aim, cG7Result& r)
{
    // Converts 25, 50 and 75 % to the 0..255 scale: 63.75, 127.5 and 191.25.
    const double steps[3] = {25 * 2.55, 50 * 2.55, 75 * 2.55};
    const QVcolor* paper = aim.realMediaWhite.get();
    // Ypaper is only used when the paper is present. The 0.0 is never fed to YasLstar.
    const double Ypaper = paper ? Numerics::LstarAsY(paper->L()) : 0.0;
    for (int i = 0; i < 3; ++i) {
        const double v = steps[i];
        // Entries 0 to 2 hold the CMY gray and entries 3 to 5 hold black at the same step. Both
        // take the gray aim's a* and b*.
        RunCalc::cG7Aim& gray = r.G7aims[static_cast<std::size_t>(i)];
        RunCalc::cG7Aim& black = r.G7aims[static_cast<std::size_t>(i + 3)];
        gray.a = black.a = aim.aValueForC255(v);
        gray.b = black.b = aim.bValueForC255(v);
        // Without the paper there is no lightness to aim at.
        gray.L = paper ? Numerics::YasLstar(in.referenceCurveCMY->lookup(v) * Ypaper)
                       : RunCalc::cG7Aim::kMissingAim;
        black.L =
            paper ? Numerics::YasLstar(in.referenceCurveK->lookup(v) * Ypaper) : RunCalc::cG7Aim::kMissingAim;
    }
    // Set before any step that can throw, so the aims survive a later failure in solve.
    r.aimsSet = true;
}

void requireAim(const cGrayAimCurve& aim)
{
    // Only the aim at cyan 0 is checked. A missing a* or b* there stops the gray-balance paths
    // before any slice is looked up.
    if (aim.aValueForC255(0) == cGrayAimCurve::kMissing || aim.bValueForC255(0) == cGrayAimCurve::kMissing)
        throw Stop{QStringLiteral("the gray-balance aim needs the measured paper%1, which the averaged "
                                  "measurements lack")
                       .arg(aim.customBlack ? QStringLiteral(" and C+M+Y solid") : QString())};
}

// Paper-relative Y -> cyan, magenta, yellow from the neutral points of the slices.
struct GrayBalanceCurves
{
    CurvePtr cyan, magenta, yellow;
};

// Called only with debug logging on. Device values are divided by 2.55 so the log shows percent.
void logSlice(int n, double a, double b, double c0, double C, double M, double Y, double Ys, double Yr,
              const cSurface& slice)
{
    const QString tab(u'\t');
    const QString s = NumberText::toText(n);
    App::debugLog(QStringLiteral("----- Slice ") + s + QStringLiteral(" begin"));
    App::debugLog(QStringLiteral("slice aim: a, b, c: ") + tab + num(a) + tab + num(b) + tab +
                  num(c0 / 2.55) + u' ');
    App::debugLog(QStringLiteral("slice results: a, b, c, m, y, bigY, L*: ") + tab + num(a) + tab + num(b) +
                  tab + num(C / 2.55) + tab + num(M / 2.55) + tab + num(Y / 2.55) + tab + num(Ys) + tab +
                  num(Numerics::YasLstar(Ys)) + u' ');
    App::debugLog(QStringLiteral("----- Slice ") + s + QStringLiteral(" end"));
    App::debugLog(QStringLiteral("ILC: slice ") + s + QStringLiteral(" aim=") + num(a) + u',' + num(b));
    App::debugLog(QStringLiteral("ILC: slice ") + s + QStringLiteral(" cyan=") + num(C / 2.55) + u':' +
                  slice.comments);
    App::debugLog(QStringLiteral("ILC: Slice: ") + s + QStringLiteral(", Lscaled=") +
                  num(Numerics::YasLstar(Yr)) + QStringLiteral(", a=") + num(a) + QStringLiteral(", b=") +
                  num(b) + QStringLiteral(", c=") + num(C / 2.55) + QStringLiteral(", m=") + num(M / 2.55) +
                  QStringLiteral(", y=") + num(Y / 2.55));
}

// Builds three curves from paper-relative Y to a device value. They share their x values: paper
// (1, 0), one point per inner slice at the rescaled Y, and the measured solid at 255. The slices
// are taken in list order, which comes from createSliceSet sorted by level.
GrayBalanceCurves sliceGrayBalance(const cRunCalcInput& in, const RunCalc::SliceList& slices,
                                   const cGrayAimCurve& aim, const ToneCurves& tone, SliceMethod method,
                                   Plotter& plot)
{
    GrayBalanceCurves g{named(std::make_shared<cCurve>(), QStringLiteral("Y2c_gbc")),
                        named(std::make_shared<cCurve>(), QStringLiteral("Y2m_gbc")),
                        named(std::make_shared<cCurve>(), QStringLiteral("Y2y_gbc"))};
    const bool logging = debugLogOn();
    if (logging)
        App::debugLog(QStringLiteral("----------- G7 Curve Calc ---------"));
    // The paper prints with no ink.
    for (cCurve* c : {g.cyan.get(), g.magenta.get(), g.yellow.get()})
        c->appendControlPoint(1.0, 0.0);

    // Converts the feather thresholds from percent cyan to the 0..255 scale, where C is compared
    // with them.
    const double start = in.featherOffStart100 * 2.55;
    const double stop = in.featherOffStop100 * 2.55;
    const double m = in.agCurveCMY->scaledMinimum;
    // Yr = m + f * (Ys - m) rescales the slice's Y about the ramp's scaled minimum. For example, m
    // = 0.05, f = 1.1 and Ys = 0.5 give Yr = 0.05 + 1.1 * 0.45 = 0.545.
    const double f = in.agCurveCMY->scaleFactor;
    // The paper and the solid slices are the curves' ends, not looked up.
    for (std::size_t n = 1; n + 1 < slices.size(); ++n) {
        cSurface& slice = *slices[n];
        // Writes into the slice objects that r.sliceSet holds, so the stored set keeps this
        // setting.
        slice.avgPinwheel = in.avgPinwheel;
        const double c0 = slice.cyan;
        double a = 0.0, b = 0.0;
        // With scaled gray balance off, every slice aims at a* = b* = 0.
        if (in.grayBalanceScaled) {
            a = aim.aValueForC255(c0);
            b = aim.bValueForC255(c0);
        }
        // A method that does not find C leaves the slice's own cyan.
        double C = c0, M = 0.0, Y = 0.0, Ys = 0.0;
        const SliceLookupStatus status = slice.lookup(method, a, b, C, M, Y, Ys);
        // A single failed slice ends the whole solve; the message carries its cyan in percent.
        if (status != SliceLookupStatus::Ok)
            throw Stop{QStringLiteral("the gray slice at %1 % cyan gives no neutral point by the method "
                                      "\"%2\": %3")
                           .arg(num(c0 / 2.55), SliceMethods::name(method), sliceLookupStatusText(status))};
        double Yr = m + f * (Ys - m);
        // Yr can only fall below m when f * (Ys - m) is negative. It is then lifted just above m.
        if (Yr < m)
            Yr = m + 0.0001;
        if (logging)
            logSlice(static_cast<int>(n), a, b, c0, C, M, Y, Ys, Yr, slice);
        // 255 and above become 254.999 and negatives become 0, so an inner point stays below the
        // solid end's 255.
        const auto clamp = [](double v) { return v > 255.0 ? 254.999 : (v < 0.0 ? 0.0 : v); };
        C = clamp(C);
        M = clamp(M);
        Y = clamp(Y);
        // Feather off towards the shadows: full gray balance up to the start,
        // tone only from the stop on, linear in between.
        if (C > start) {
            // Example: start 80 % (204) and stop 95 % (242.25) with C = 223.125 give w = 19.125 /
            // 38.25 = 0.5, half gray balance and half tone. Magenta and yellow both blend towards
            // the same tone-only value.
            const double w = C > stop ? 0.0 : (stop - C) / (stop - start);
            const double toneC = tone.Y2c_ag->lookup(Yr);
            const double toneMY = tone.Y2my_ag->lookup(Yr);
            C = w * C + (1.0 - w) * toneC;
            M = w * M + (1.0 - w) * toneMY;
            Y = w * Y + (1.0 - w) * toneMY;
        }
        g.cyan->appendControlPoint(Yr, C);
        g.magenta->appendControlPoint(Yr, M);
        g.yellow->appendControlPoint(Yr, Y);
    }
    // The measured solid prints with full ink.
    const double Yend = in.agCurveCMY->lookup(255.0);
    for (cCurve* c : {g.cyan.get(), g.magenta.get(), g.yellow.get()})
        c->appendControlPoint(Yend, 255.0);
    plot(g.cyan, "Y|c_gbc", "Y", "c_gbc");
    plot(g.magenta, "Y|m_gbc", "Y", "m_gbc");
    plot(g.yellow, "Y|y_gbc", "Y", "y_gbc");
    return g;
}

// The 21 aims of the regression (0, 5, ... 100 % cyan: the aimed L* and the
// gray aim's a*, b*) with the device values the solver predicts for them
// from the training patches of `developerList`, or of agListCMY without one.
std::shared_ptr<QVcolorList> solvedAims(const cRunCalcInput& in, const cGrayAimCurve& aim,
                                        const QVcolorList* developerList)
{
    // A NumericsError raised while setting up the training set leaves here unhandled;
    // regressionCurves decides whether to catch it.
    const std::shared_ptr<QVcolorList> training =
        RunCalc::setupTranspostTrainingSet(developerList, in.agListCMY);
    auto aims = std::make_shared<QVcolorList>();
    // The "Lab " destination is set on a clone of the training set's colour definition record, not
    // on the record itself.
    aims->myCDR = training->myCDR->clone();
    aims->myCDR->destSpace = QStringLiteral("Lab ");
    RegressionSolver solver(*training, QStringLiteral("dest2src"));
    solver.updateProgressUI = false;

    const double f = in.agCurveCMY->scaleFactor;
    // t runs 0, 5, ... 100, which gives 21 aims. For example, t = 50 looks the reference up at
    // 127.5.
    for (int t = 0; t <= 100; t += 5) {
        const double v = t * 2.55;
        const std::shared_ptr<QVcolor> aimColor = aims->newColor();
        aimColor->setC(1, 1, Numerics::YasLstar(in.referenceCurveCMY->lookup(v) / f));
        aimColor->setC(1, 2, aim.aValueForC255(v));
        aimColor->setC(1, 3, aim.bValueForC255(v));
    }
    solver.AddTestSet(*aims, QStringLiteral("dest2src"));
    solver.SolveTestSet(1.0, 10.0);
    solver.ExportTestSet(QStringLiteral("dest2src"));
    return aims;
}

// Final cyan, magenta and yellow of the regression mode.
GrayBalanceCurves regressionCurves(const cRunCalcInput& in, const cGrayAimCurve& aim, const ToneCurves& tone,
                                   cG7Result& r)
{
    // Training patches the developer chose that the solver cannot use give
    // way to the run's own, with the reason for the developer.
    if (in.trainingList) {
        try {
            // Only a NumericsError from the developer's list is caught. When this attempt
            // succeeds, no second solve runs.
            r.solvedAims = solvedAims(in, aim, in.trainingList);
        } catch (const NumericsError& e) {
            r.trainingListError = e.message();
        }
    }
    if (!r.solvedAims)
        r.solvedAims = solvedAims(in, aim, nullptr);
    const QVcolorList& solved = *r.solvedAims;
    // Reversing c2my gives magenta/yellow value -> cyan, and the reference then gives aimed Y.
    // Magenta and yellow go through this chain rather than my2Y_i.
    const CurvePtr MY2Y = tone.c2my->createReverseCurve()->operator_add(*in.referenceCurveCMY);

    GrayBalanceCurves J{std::make_shared<cCurve>(), std::make_shared<cCurve>(), std::make_shared<cCurve>()};
    for (cCurve* c : {J.cyan.get(), J.magenta.get(), J.yellow.get()})
        c->appendControlPoint(1.0, 0.0);
    // The loop treats colorCount0 as the last index, so for 21 aims it visits k = 0 to 20.
    const int last = solved.colorCount0();
    const double f = in.agCurveCMY->scaleFactor;
    // A prediction beyond the ink limits is no device value.
    const auto device = [](double percent) { return std::clamp(percent * 2.55, 0.0, 255.0); };
    for (int k = 0; k <= last; ++k) {
        const QVcolor& s = *solved.colorN(k);
        const double Yk = Numerics::LstarAsY(s.c(1, 1)) * f;
        // The first and last aims are pinned to no ink and full ink whatever the solver predicted.
        // Only the inner aims use channel 0.
        if (k == 0 || k == last) {
            const double ink = k == 0 ? 0.0 : 255.0;
            for (cCurve* c : {J.cyan.get(), J.magenta.get(), J.yellow.get()})
                c->appendControlPoint(Yk, ink);
        } else {
            J.cyan->appendControlPoint(Yk, device(s.c(0, 1)));
            J.magenta->appendControlPoint(Yk, device(s.c(0, 2)));
            J.yellow->appendControlPoint(Yk, device(s.c(0, 3)));
        }
    }
    // Cyan chains the reference into J's cyan, and magenta and yellow chain MY2Y into J's. The
    // result carries these three composed curves, not J.
    return {in.referenceCurveCMY->operator_add(*J.cyan), MY2Y->operator_add(*J.magenta),
            MY2Y->operator_add(*J.yellow)};
}

} // namespace

void RunCalc::endAtSolid(cCurve& deviceCurve)
{
    // The solid prints with full ink whatever the lookups met on the way: a
    // sheet whose darkest gray is not its solid (noise, a press that fills
    // in) leaves the chained lookups short of 255 there, while the run's
    // final curves end at 255 in any case.
    const int last = deviceCurve.controlCurve2DpointNum0();
    // An empty curve (last index -1) and a curve whose last input lies below 255 are left
    // unchanged. Only the output of the last point is touched.
    if (last >= 0 && deviceCurve.controlCurveArray2D(0, last) >= 255.0)
        deviceCurve.setControlCurveArray2D(1, last, 255.0);
}

namespace {

bool allFinite(cCurve& curve)
{
    // Checks both input and output of every control point. A curve with no points counts as
    // finite.
    for (int i = 0; i <= curve.controlCurve2DpointNum0(); ++i) {
        if (!std::isfinite(curve.controlCurveArray2D(0, i)) ||
            !std::isfinite(curve.controlCurveArray2D(1, i)))
            return false;
    }
    return true;
}

QString missingInput(const cRunCalcInput& in)
{
    // The checks run in order and the first missing input is reported. An empty string means every
    // input is present.
    if (!in.agList || !in.agCurveCMY || !in.agCurveK)
        return QStringLiteral("no averaged measurements");
    if (!in.referenceCurveCMY || !in.referenceCurveK)
        return QStringLiteral("no G7 reference curves");
    if (!in.grayAimCurve)
        return QStringLiteral("no gray-balance aim");
    // Each ramp needs at least two control points, because the last index must be 1 or more.
    if (in.agCurveCMY->controlCurve2DpointNum0() < 1 || in.agCurveK->controlCurve2DpointNum0() < 1)
        return QStringLiteral("the averaged measurements hold no CMY gray or black ramp");
    return {};
}

void solve(const cRunCalcInput& in, SliceMethod method, cG7Result& r)
{
    const bool plotting = in.hooks && in.hooks->showCurveView();
    // This is a global setting, so it stays as set here for anything that reads it after this run.
    curveGlobals::setShowCurveView(plotting);
    Plotter plot(in.hooks, plotting);
    plot.clear();
    plot(in.referenceCurveK, "k|Yi", "k", "Yi");
    plot(in.agCurveK, "k|Y_ag", "k", "Y_ag");
    const ToneCurves tone = toneCurves(in, plot);

    cGrayAimCurve& aim = *in.grayAimCurve;
    // The aims are set up before the branch, so aimsSet also holds when the slice set or a lookup
    // fails later.
    setUpGrayAim(in, aim);
    fillPrintAims(in, aim, r);

    CurvePtr cyan, magenta, yellow;
    if (!in.doGrayBalance) {
        // Tone only: the measured ramp, magenta and yellow on the gray design.
        GrayBalanceCurves g{tone.Y2c_ag, tone.Y2my_ag, tone.Y2my_ag};
        g.cyan->name = QStringLiteral("Y2c_gb");
        g.magenta->name = QStringLiteral("Y2m_gb");
        g.yellow->name = QStringLiteral("Y2y_gb");
        cyan = named(in.referenceCurveCMY->operator_add(*g.cyan), QStringLiteral("c2c"));
        magenta = named(tone.my2Y_i->operator_add(*g.magenta), QStringLiteral("m2m"));
        yellow = named(tone.my2Y_i->operator_add(*g.yellow), QStringLiteral("y2y"));
    } else {
        RunCalc::cSliceSetResult slices =
            RunCalc::createSliceSet(in, in.smoothGray ? 4 : 1, RunCalc::graySlicesAvailable(in.P2Pversion));
        // Stored before the ok check, so a failed build still sets r.sliceSet, holding whatever
        // the builder returned.
        r.sliceSet = std::move(slices.sliceSet);
        if (!slices.ok)
            throw Stop{slices.error};
        // The aim's a* and b* are only read by regression mode and by scaled slice mode, so only
        // those require them.
        if (in.sliceInterpPlus || in.grayBalanceScaled)
            requireAim(aim);
        if (in.sliceInterpPlus) {
            const GrayBalanceCurves g = regressionCurves(in, aim, tone, r);
            cyan = g.cyan;
            magenta = g.magenta;
            yellow = g.yellow;
        } else {
            const GrayBalanceCurves g =
                sliceGrayBalance(in, *r.sliceSet, aim, tone, method, plot);
            g.cyan->name = QStringLiteral("Y2c_gb");
            g.magenta->name = QStringLiteral("Y2m_gb");
            g.yellow->name = QStringLiteral("Y2y_gb");
            plot(g.cyan, "Y|c_gb", "Y", "c_gb");
            plot(g.magenta, "Y|m_gb", "Y", "m_gb");
            plot(g.yellow, "Y|y_gb", "Y", "y_gb");
            cyan = named(in.referenceCurveCMY->operator_add(*g.cyan), QStringLiteral("c2c"));
            magenta = named(tone.my2Y_i->operator_add(*g.magenta), QStringLiteral("m2m"));
            yellow = named(tone.my2Y_i->operator_add(*g.yellow), QStringLiteral("y2y"));
        }
    }
    plot(cyan, "c|c", "c", "c");
    plot(magenta, "m|m", "m", "m");
    plot(yellow, "y|y", "y", "y");
    if (in.outputCurvesAsAbsolute) {
        // Input on the cyan scale, turned into the gray design's magenta/yellow value first.
        magenta = tone.c2my->operator_add(*magenta);
        yellow = tone.c2my->operator_add(*yellow);
    }
    // Reversing the measured black ramp gives measured Y -> k. Chained behind the reference (k ->
    // aimed Y), this makes K2K.
    const CurvePtr flipK = named(in.agCurveK->createReverseCurve(), QStringLiteral("flipK"));
    const CurvePtr black = named(in.referenceCurveK->operator_add(*flipK), QStringLiteral("K2K"));
    plot(flipK, "Y|k_ag", "Y", "k_ag");
    plot(black, "k|k", "k", "k");

    // All four curves are checked before any is changed. One bad curve fails the whole result,
    // with that curve's name.
    for (const CurvePtr& c : {cyan, magenta, yellow, black}) {
        if (!allFinite(*c))
            throw Stop{
                QStringLiteral("the curve \"%1\" would hold values that are not numbers").arg(c->name)};
    }
    for (const CurvePtr& c : {cyan, magenta, yellow, black})
        RunCalc::endAtSolid(*c);
    // The order is cyan, magenta, yellow, black.
    r.finalDeviceCurves = {cyan, magenta, yellow, black};
    r.ok = true;
}

} // namespace

cG7Result RunCalc::calculateG7Curves(const cRunCalcInput& in)
{
    cG7Result r;
    // The run's method, or the application's default when the run has none
    // yet. A name no method has is refused, never answered by some patch.
    std::optional<SliceMethod> method = SliceMethods::applicationDefault();
    // An empty run method takes the application default. Otherwise parse writes its error into
    // r.error and yields no method, which leaves sliceInterpMethod empty and keeps solve, and the
    // dereference of method, from running.
    if (in.sliceInterpMethod.isEmpty())
        r.sliceInterpMethod = SliceMethods::name(*method);
    else if ((method = SliceMethods::parse(in.sliceInterpMethod, &r.error)))
        r.sliceInterpMethod = in.sliceInterpMethod;
    if (r.error.isEmpty())
        r.error = missingInput(in);
    if (r.error.isEmpty()) {
        try {
            solve(in, *method, r);
        } catch (const Stop& stop) {
            r.error = stop.why;
        } catch (const NumericsError& e) {
            r.error = e.message();
        } catch (const std::exception& e) {
            r.error = QString::fromStdString(e.what());
        }
    }
    if (!r.ok) {
        // Whatever solve stored before it failed is dropped, so a failed result never carries
        // curves.
        r.finalDeviceCurves.clear();
        App::debugLog(QStringLiteral("G7 curves not calculated: ") + r.error);
    }
    return r;
}
