// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/ComparisonTest.h"
#include "foundation/Averager.h"

#include <memory>
#include <vector>

class cCurve;
class cGrayAimCurve;
class QVcolor;
class QVcolorList;

// The program's measure of G7 conformance: a sample's CMY gray ramp and
// black ramp against the G7 aims of a reference run.
//
// For a ramp patch P at device value v (0..255):
//   weight      w = 1 - max(0, 0.75 (v - 127.5) / 127.5)   (1 up to 50 %, 0.25 at 100 %)
//   aim         L*aim = L*(Y0 * ideal(v)), Y0 the Y of the ramp's first patch
//               (the paper), ideal the run's neutral aim (relative to paper)
//   shape       w∆L* = w (L*(P) - L*aim); positive where the print is lighter
//   balance     w∆F* = w sqrt((a*aim - a*)² + (b*aim - b*)²), CMY ramp only,
//               the aim from the run's gray aim at v
// A point counts for the averages and maxima unless v rounds to 0 or to 255
// or more; averages take |w∆L*|. Tolerances: average 1.5, maximum 3.0, both
// inclusive.
//
// A calculation that lacks a side or a curve, and a gray aim the run cannot
// give (its paper was not measured), leaves the figures without values:
// they show "n/a" and pass no verdict. So does a ramp with fewer than
// kMinimumRampSteps steps between paper and solid: a figure from one or two
// gray patches (an IT8.7/4 has one, 50/40/40) would be judged as if a curve
// had been measured. Five steps are what a G7 control strip carries
// (3.1, 10.2, 25, 50 and 75 % cyan); a P2P target has 23.
class cCompTest_G7 final : public cComparisonTest
{
public:
    using cComparisonTest::cComparisonTest;
    QString kind() const override { return QStringLiteral("G7"); }

    static constexpr double kAverageTolerance = 1.5;
    static constexpr double kMaximumTolerance = 3.0;
    static constexpr int kMinimumRampSteps = 5;

    // Figures of the averaged points; an averager without values has no
    // figure.
    cAverager CMYavgF;
    cAverager CMYavgL;
    std::shared_ptr<cCurve> CMYdeltaFcurve; // "CMY ∆F*", made by the first CMY pass
    std::shared_ptr<cCurve> CMYdeltaLcurve; // "CMY ∆L*"
    std::shared_ptr<cCurve> CMYidealCurve;  // the reference run's, shared
    std::shared_ptr<cCurve> CMYsampleCurve; // the sample's, shared
    std::vector<double> devValuesCMY;
    std::vector<double> devValuesK;
    std::vector<double> dFvaluesCMY;
    std::vector<double> dLvaluesCMY;
    std::vector<double> dLvaluesK;
    cAverager KavgL;
    // Why the last calculation gave no gray-balance figure; "" when it gave
    // one (or had no sample or reference to compare).
    QString grayBalanceNote;
    // Why it gave no CMY or K curve-shape figure: the ramp is too short.
    QString CMYshapeNote;
    QString KshapeNote;
    std::shared_ptr<cCurve> KdeltaLcurve; // "K ∆L*"
    std::shared_ptr<cCurve> KidealCurve;
    std::shared_ptr<cCurve> KsampleCurve;

    // The last calculation found everything it needs.
    bool calculated() const { return m_calculated; }
    // All three figures exist and lie within the tolerances.
    bool withinTolerance() const;

    // The point weight at device value v (0..255).
    static double weight(double v);
    // L* of the aim at v for a ramp whose paper has Y0.
    static double aimLightness(double Y0, cCurve& ideal, double v);

    static QString noReferenceText();
    static QString referenceRowText();
    static QString thisRunText();
    // The notes that stand where a print has no figure.
    static QString noGrayRampText();
    static QString noPaperText();
    // The C+M+Y gray ramp (black false) or the black ramp has `steps` steps,
    // fewer than a ramp needs.
    static QString shortRampText(bool black, int steps);
    // The ramp's steps between paper and solid (the points that count), told
    // by the device value of `channel` (1 cyan, 4 black) of its patches.
    static int rampSteps(cCurve* ramp, int channel);

protected:
    void Event_recalc() override;
    void Event_reportResults(cCompResults& list) override;
    void Event_setupReferenceMenu(cCompMenu& menu) override;
    void Event_setupSampleMenu(cCompMenu& menu) override;

private:
    struct Pass
    {
        cCurve* ideal;
        int channel; // 1 cyan, 4 black
        std::vector<double>* devValues;
        std::vector<double>* dLvalues;
        cCurve* deltaL;
        cAverager* avgL;
        const cGrayAimCurve* grayAim; // CMY pass only
    };
    void runPass(cCurve& sample, const Pass& pass);
    // The gray aims of the CMY pass: the reference run's, else (its paper
    // unmeasured) aims from the sample's own paper; nullptr without either.
    const cGrayAimCurve* grayAimFor(const cGrayAimCurve* referenceAim, const std::shared_ptr<QVcolorList>& list);
    void clearFigures();

    bool m_calculated = false;
    std::shared_ptr<cGrayAimCurve> m_samplePaperAim;
};
