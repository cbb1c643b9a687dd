// SPDX-License-Identifier: GPL-3.0-or-later
// The black curve shape of a verification print: whatever its chart, the
// black ramp is judged against the G7 black aim of the print's own paper and
// solid black, as a P2P target is.
#include "G7AimFormulas.h"
#include "VerificationJudging.h"

#include "color/Curve.h"
#include "color/QVcolor.h"
#include "compare/CompResults.h"
#include "compare/CompTestG7.h"
#include "measurement/QVcolorList.h"
#include "support/RecordingUserMessages.h"
#include "support/TargetPrinter.h"
#include "verify/VerificationSamples.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using G7AimFormulas::AimPatch;
using G7AimFormulas::withAimSolids;

struct KFigure
{
    int points = 0;
    double average = 0.0;
    double maximum = 0.0;
};

// The black curve-shape figure of a list, by hand: at each black tone k
// strictly between paper and solid (repeated readings count with their
// mean L*), w = 1 - max(0, 0.75 (2.55 k - 127.5) / 127.5) and
// w∆L* = w (L* - L*(Ypaper aim(k))); average and maximum of |w∆L*|.
KFigure blackFigureByHand(const std::vector<AimPatch>& patches)
{
    const std::map<double, double> ramp = G7AimFormulas::gracolRamp(true);
    std::map<double, std::vector<double>> readings; // black tone -> L* of its readings
    std::vector<double> paper;
    for (const AimPatch& p : patches) {
        if (p.c == 0 && p.m == 0 && p.y == 0)
            (p.k == 0 ? paper : readings[p.k]).push_back(p.L);
    }
    const auto mean = [](const std::vector<double>& v) {
        double sum = 0.0;
        for (double x : v)
            sum += x;
        return sum / static_cast<double>(v.size());
    };
    const double Ypaper = G7AimFormulas::luminance(mean(paper));
    const double s = G7AimFormulas::luminance(mean(readings.at(100.0))) / Ypaper;
    KFigure out;
    double sum = 0.0;
    for (const auto& [k, Ls] : readings) {
        if (k >= 100.0)
            continue;
        const double v = 2.55 * k;
        const double w = 1.0 - std::max(0.0, 0.75 * (v - 127.5) / 127.5);
        const double dL = std::abs(
            w * (mean(Ls) - G7AimFormulas::lightness(Ypaper * G7AimFormulas::aimRelative(ramp, k, s))));
        ++out.points;
        sum += dL;
        out.maximum = std::max(out.maximum, dL);
    }
    out.average = sum / out.points;
    return out;
}

using VerificationBlackAim = VerificationJudging;

} // namespace

TEST_F(VerificationBlackAim, anyListIsJudgedAgainstTheAimOfItsOwnPaperAndSolidBlack)
{
    // A 19-patch list: paper, solids, overprints, five G7 grays and a black
    // ramp of five tints.
    const std::vector<AimPatch> list19 = {
        {0, 0, 0, 0, 95.00, 0.0, -2.0},      {100, 0, 0, 0, 55.0, -37.0, -50.0},
        {0, 100, 0, 0, 48.0, 74.0, -3.0},    {0, 0, 100, 0, 89.0, -5.0, 93.0},
        {0, 100, 100, 0, 47.0, 68.0, 48.0},  {100, 0, 100, 0, 50.0, -65.0, 27.0},
        {100, 100, 0, 0, 24.0, 17.0, -46.0}, {100, 100, 100, 0, 23.0, 0.5, -0.5},
        {3.1, 2.2, 2.2, 0, 92.4, 0.2, -2.0}, {10.2, 7.4, 7.4, 0, 86.7, 0.3, -2.0},
        {25, 19, 19, 0, 75.5, 0.1, -1.5},    {50, 40, 40, 0, 57.5, -0.1, -1.4},
        {75, 66, 66, 0, 39.4, -0.3, -0.6},   {0, 0, 0, 10, 86.20, 0.0, -1.9},
        {0, 0, 0, 20, 76.90, 0.0, -1.8},     {0, 0, 0, 40, 61.80, 0.0, -1.6},
        {0, 0, 0, 60, 46.50, 0.0, -1.3},     {0, 0, 0, 80, 31.20, 0.0, -1.0},
        {0, 0, 0, 100, 15.50, 0.2, -0.2},
    };
    // An IT8.7/4's black ramp on a paper of L* 91.8 with a weak black (K 100
    // at L* 37.3): 20 tones, paper and six tones read twice.
    std::vector<AimPatch> it8Ramp = {{0, 0, 0, 0, 91.7, 0.0, -1.0}, {0, 0, 0, 0, 91.9, 0.0, -1.0}};
    const std::vector<std::pair<double, std::vector<double>>> it8Readings = {
        {2, {90.9}},  {3, {90.4}},        {5, {89.5}},  {7, {88.6}},  {10, {87.2, 87.4}},
        {15, {84.9}}, {20, {82.4, 82.8}}, {25, {80.1}}, {30, {77.6}}, {40, {72.5, 72.9}},
        {50, {67.6}}, {60, {62.4, 62.0}}, {70, {57.1}}, {75, {54.6}}, {80, {52.0, 52.4}},
        {85, {49.3}}, {90, {46.1}},       {95, {42.6}}, {98, {39.8}}, {100, {37.2, 37.4}},
    };
    for (const auto& [k, Ls] : it8Readings)
        for (double L : Ls)
            it8Ramp.push_back({0, 0, 0, k, L, 0.0, -0.5});
    // A dark paper (L* 85) with a ramp of five tints.
    const std::vector<AimPatch> darkPaper = {
        {0, 0, 0, 0, 85.0, 1.0, 4.0},   {0, 0, 0, 10, 78.0, 1.0, 3.5}, {0, 0, 0, 25, 68.5, 0.8, 3.0},
        {0, 0, 0, 50, 52.0, 0.6, 2.0},  {0, 0, 0, 75, 36.0, 0.4, 1.0}, {0, 0, 0, 90, 28.5, 0.3, 0.5},
        {0, 0, 0, 100, 22.0, 0.2, 0.2},
    };
    // A press whose black follows the aim of its own paper and solid:
    // every tint prints the aimed lightness (to the two decimals written),
    // so the figure is 0 to within that rounding.
    std::vector<AimPatch> onAim = {{0, 0, 0, 0, 93.0, 0.0, -1.0}, {0, 0, 0, 100, 20.0, 0.0, 0.0}};
    {
        const std::map<double, double> ramp = G7AimFormulas::gracolRamp(true);
        const double Ypaper = G7AimFormulas::luminance(93.0);
        const double s = G7AimFormulas::luminance(20.0) / Ypaper;
        for (double k : {5.0, 15.0, 30.0, 50.0, 70.0, 90.0})
            onAim.push_back({0, 0, 0, k,
                             std::round(100.0 * G7AimFormulas::lightness(
                                                    Ypaper * G7AimFormulas::aimRelative(ramp, k, s))) /
                                 100.0,
                             0.0, 0.0});
    }

    struct Case
    {
        const char* name;
        std::vector<AimPatch> patches;
        int points;
    } cases[] = {
        {"list19.txt", list19, 5},
        {"it8_black_ramp.txt", withAimSolids(it8Ramp), 19},
        {"dark_paper.txt", withAimSolids(darkPaper), 5},
        {"on_aim.txt", withAimSolids(onAim), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(G7AimFormulas::writeAimList(path, c.patches));
        const std::shared_ptr<cCompTest_G7> g7 = judged(path);
        ASSERT_TRUE(g7);
        ASSERT_TRUE(g7->KshapeNote.isEmpty()) << g7->KshapeNote.toStdString();
        const KFigure expected = blackFigureByHand(c.patches);
        ASSERT_EQ(expected.points, c.points);
        EXPECT_EQ(g7->KavgL.binCount, expected.points);
        // The built-in aim runs through the published ramp to 1e-5 in Y
        // (6e-4 in these figures).
        EXPECT_NEAR(g7->KavgL.getAverage(), expected.average, 0.002);
        EXPECT_NEAR(g7->KavgL.maxVal, expected.maximum, 0.002);
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
}

// A list cut from a P2P print is judged against the very aim the P2P
// print gets: the same w∆L* at every black tone they share.
TEST_F(VerificationBlackAim, aListCutFromAP2PPrintHasTheP2PsBlackAim)
{
    PressCondition drifted;
    drifted.tvi = {4, 4, 4, 9};
    const auto p2p = TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25, drifted);
    ASSERT_TRUE(p2p);
    const QString p2pPath = dir.filePath(QStringLiteral("p2p.txt"));
    ASSERT_TRUE(TargetPrinter::write(*p2p, p2pPath));
    const std::shared_ptr<cCompTest_G7> whole = judged(p2pPath);
    ASSERT_TRUE(whole && whole->KdeltaLcurve);
    std::map<long, double> p2pDeltas;
    for (int i = 0; i <= whole->KdeltaLcurve->controlCurve2DpointNum0(); ++i)
        p2pDeltas[std::lround(whole->KdeltaLcurve->controlCurveArray2D(0, i) * 100)] =
            whole->KdeltaLcurve->controlCurveArray2D(1, i);

    // Paper, the solids and the black tints 10 to 100 % in steps of 20.
    QVcolorList cut;
    cut.myCDR = p2p->myCDR;
    for (int i = 0; i <= p2p->colorCount0(); ++i) {
        const QVcolor& p = *p2p->colorN(i);
        const double c = p.c(0, 1), m = p.c(0, 2), y = p.c(0, 3), k = p.c(0, 4);
        const auto fullOrNone = [](double v) { return v == 0.0 || v == 100.0; };
        const bool paper = c + m + y + k == 0.0;
        const bool solid = k == 0.0 && c + m + y > 0.0 && fullOrNone(c) && fullOrNone(m) && fullOrNone(y);
        const bool black = c + m + y == 0.0 && (k == 10.0 || (k > 0.0 && std::fmod(k, 20.0) == 0.0));
        if ((paper && !cut.selectByUPChex(0, u"0")) || solid || black)
            cut.append(p2p->colorN(i));
    }
    const QString cutPath = dir.filePath(QStringLiteral("cut.txt"));
    ASSERT_TRUE(TargetPrinter::write(cut, cutPath));
    const std::shared_ptr<cCompTest_G7> part = judged(cutPath);
    ASSERT_TRUE(part && part->KdeltaLcurve);
    ASSERT_EQ(part->KavgL.binCount, 5);
    int compared = 0;
    for (int i = 0; i <= part->KdeltaLcurve->controlCurve2DpointNum0(); ++i) {
        const double v = part->KdeltaLcurve->controlCurveArray2D(0, i);
        const auto own = p2pDeltas.find(std::lround(v * 100));
        ASSERT_NE(own, p2pDeltas.end()) << v;
        EXPECT_NEAR(part->KdeltaLcurve->controlCurveArray2D(1, i), own->second, 1e-9) << v;
        ++compared;
    }
    EXPECT_EQ(compared, 7); // paper, five tints and the solid
    // The drifted black is out of tolerance in both.
    EXPECT_GT(whole->KavgL.maxVal, 3.0);
    EXPECT_GT(part->KavgL.maxVal, 3.0);
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
}
