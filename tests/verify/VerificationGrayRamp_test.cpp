// SPDX-License-Identifier: GPL-3.0-or-later
// The CMY curve shape and gray balance of a verification print that is no
// P2P target: a gray read more than once counts once, with the mean of its
// readings, and the paper is the mean of its readings, so the figures are
// those of the sheet whatever the order of its rows.
#include "G7AimFormulas.h"
#include "VerificationJudging.h"

#include "compare/CompResults.h"
#include "compare/CompTestG7.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "support/RecordingUserMessages.h"
#include "verify/VerificationSamples.h"

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using G7AimFormulas::AimPatch;

struct GrayFigures
{
    int points = 0;
    double averageL = 0.0, maximumL = 0.0; // |w∆L*|
    double averageF = 0.0, maximumF = 0.0; // w∆F*
};

// The CMY figures of a list, by hand. Readings of one device value count
// with their mean: of their L*a*b*, and of their luminance Y, as the
// readings' reflectances average. The aims start from the paper's Y (and
// its a*, b*), the prints' lightness is L*. At each G7 gray strictly
// between paper and the C+M+Y solid, at v = 2.55 C:
//   w∆L* = w (L* - L*(Ypaper aim(C))), the aim bent to the print's own
//          solid s = Y(C+M+Y 100) / Ypaper;
//   w∆F* = w sqrt((a*aim - a*)² + (b*aim - b*)²), the aim falling in a
//          straight line from the paper's a*, b* to neutral at 100 % cyan;
// with the G7 weight w.
GrayFigures grayFiguresByHand(const std::vector<AimPatch>& patches)
{
    struct Mean
    {
        double L = 0.0, a = 0.0, b = 0.0, Y = 0.0;
        int n = 0;
    };
    std::map<std::array<double, 4>, Mean> readings;
    for (const AimPatch& p : patches) {
        Mean& m = readings[{p.c, p.m, p.y, p.k}];
        m.L += p.L;
        m.a += p.a;
        m.b += p.b;
        m.Y += G7AimFormulas::luminance(p.L);
        ++m.n;
    }
    for (auto& [code, m] : readings) {
        m.L /= m.n;
        m.a /= m.n;
        m.b /= m.n;
        m.Y /= m.n;
    }
    const Mean paper = readings.at({0, 0, 0, 0});
    const double Ypaper = paper.Y;
    const double s = readings.at({100, 100, 100, 0}).Y / Ypaper;
    const std::map<double, double> ramp = G7AimFormulas::gracolRamp(false);
    GrayFigures out;
    double sumL = 0.0, sumF = 0.0;
    for (const auto& [code, m] : readings) {
        const double C = code[0];
        if (code[3] != 0.0 || code[1] != code[2] || C <= 0.0 || C >= 100.0 || !ramp.count(C))
            continue;
        const double v = 2.55 * C;
        const double w = G7AimFormulas::weight(v);
        const double dL =
            std::abs(w * (m.L - G7AimFormulas::lightness(Ypaper * G7AimFormulas::aimRelative(ramp, C, s))));
        const double aAim = paper.a + v * ((0.0 - paper.a) / 255.0);
        const double bAim = paper.b + v * ((0.0 - paper.b) / 255.0);
        const double dF = w * std::sqrt((aAim - m.a) * (aAim - m.a) + (bAim - m.b) * (bAim - m.b));
        ++out.points;
        sumL += dL;
        sumF += dF;
        out.maximumL = std::max(out.maximumL, dL);
        out.maximumF = std::max(out.maximumF, dF);
    }
    out.averageL = sumL / out.points;
    out.averageF = sumF / out.points;
    return out;
}

// A print of paper, solids, overprints, the five G7 grays of a control strip
// (off their aims) and a black ramp.
std::vector<AimPatch> grayStripPrint()
{
    return G7AimFormulas::withAimSolids({
        {0, 0, 0, 0, 95.0, 0.5, -2.5},
        {0, 100, 100, 0, 47.0, 68.0, 48.0},
        {100, 0, 100, 0, 50.0, -65.0, 27.0},
        {100, 100, 0, 0, 24.0, 17.0, -46.0},
        {3.1, 2.2, 2.2, 0, 92.0, 0.6, -2.2},
        {10.2, 7.4, 7.4, 0, 86.0, 0.9, -1.5},
        {25, 19, 19, 0, 74.0, 1.2, -0.8},
        {50, 40, 40, 0, 55.5, 1.5, 0.5},
        {75, 66, 66, 0, 38.0, 1.0, 0.8},
        {0, 0, 0, 10, 86.2, 0.0, -1.9},
        {0, 0, 0, 20, 76.9, 0.0, -1.8},
        {0, 0, 0, 40, 61.8, 0.0, -1.6},
        {0, 0, 0, 60, 46.5, 0.0, -1.3},
        {0, 0, 0, 80, 31.2, 0.0, -1.0},
        {0, 0, 0, 100, 15.5, 0.2, -0.2},
    });
}

std::vector<AimPatch> withReadings(std::vector<AimPatch> patches, const std::vector<AimPatch>& more)
{
    patches.insert(patches.end(), more.begin(), more.end());
    return patches;
}

using VerificationGrayRamp = VerificationJudging;

} // namespace

TEST_F(VerificationGrayRamp, repeatedReadingsCountWithTheirMeanInEveryRowOrder)
{
    const AimPatch gray50 = {50, 40, 40, 0, 55.5, 1.5, 0.5};
    const std::vector<AimPatch> print = grayStripPrint();
    struct Case
    {
        const char* name;
        std::vector<AimPatch> patches;
    } cases[] = {
        {"no_repeats", print},
        {"gray_read_twice", withReadings(print, {gray50})},
        {"gray_read_four_times", withReadings(print, {gray50, gray50, gray50})},
        // 3 L* darker, and redder and yellower.
        {"gray_read_again_darker", withReadings(print, {{50, 40, 40, 0, 52.5, 2.5, 1.5}})},
        {"paper_read_twice", withReadings(print, {{0, 0, 0, 0, 93.0, 1.5, -1.0}})},
        {"every_gray_read_twice", withReadings(print, {{3.1, 2.2, 2.2, 0, 91.0, 0.2, -2.6},
                                                       {10.2, 7.4, 7.4, 0, 85.2, 1.5, -1.1},
                                                       {25, 19, 19, 0, 75.1, 0.4, -1.6},
                                                       {50, 40, 40, 0, 56.1, 2.1, 1.3},
                                                       {75, 66, 66, 0, 37.2, 1.8, 0.2}})},
    };
    for (const Case& c : cases) {
        const GrayFigures expected = grayFiguresByHand(c.patches);
        ASSERT_EQ(expected.points, 5) << c.name;
        // As written (the repeats last), reversed (the repeats first) and
        // with the second half first.
        std::vector<AimPatch> reversed(c.patches.rbegin(), c.patches.rend());
        std::vector<AimPatch> rotated = c.patches;
        std::rotate(rotated.begin(), rotated.begin() + static_cast<std::ptrdiff_t>(rotated.size() / 2),
                    rotated.end());
        const std::pair<const char*, const std::vector<AimPatch>*> orders[] = {
            {"as_written", &c.patches}, {"reversed", &reversed}, {"rotated", &rotated}};
        // The figures of the first order, which the others repeat.
        std::vector<double> first;
        for (const auto& [order, patches] : orders) {
            const QString name = QStringLiteral("%1_%2.txt").arg(QLatin1String(c.name), QLatin1String(order));
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(G7AimFormulas::writeAimList(dir.filePath(name), *patches));
            const std::shared_ptr<cCompTest_G7> g7 = judged(dir.filePath(name));
            ASSERT_TRUE(g7);
            ASSERT_TRUE(g7->CMYshapeNote.isEmpty()) << g7->CMYshapeNote.toStdString();
            EXPECT_EQ(g7->CMYavgL.binCount, expected.points);
            EXPECT_EQ(g7->CMYavgF.binCount, expected.points);
            // The built-in aim runs through the published ramp, read here
            // between its 256 samples (2e-4 in these figures); the gray
            // aim is a straight line, exact.
            EXPECT_NEAR(g7->CMYavgL.getAverage(), expected.averageL, 0.002);
            EXPECT_NEAR(g7->CMYavgL.maxVal, expected.maximumL, 0.002);
            EXPECT_NEAR(g7->CMYavgF.getAverage(), expected.averageF, 1e-9);
            EXPECT_NEAR(g7->CMYavgF.maxVal, expected.maximumF, 1e-9);
            const std::vector<double> figures = {g7->CMYavgL.getAverage(), g7->CMYavgL.maxVal,
                                                 g7->CMYavgF.getAverage(), g7->CMYavgF.maxVal};
            if (first.empty())
                first = figures;
            for (std::size_t i = 0; i < figures.size(); ++i)
                EXPECT_NEAR(figures[i], first[i], 1e-12) << i;
        }
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
}

TEST_F(VerificationGrayRamp, grayStepsWrittenAtAnyChartsPrecisionAllCount)
{
    // Five G7 grays as the P2P51 target gives them, and the strip's at
    // 8-bit levels, each written to two decimals: every one is a step of the
    // gray ramp.
    const std::pair<const char*, std::vector<AimPatch>> grays[] = {
        {"p2p51", {{10, 7.458, 7.458, 0, 86.0, 0.9, -1.5},
                   {25, 18.878, 18.878, 0, 74.0, 1.2, -0.8},
                   {50, 40, 40, 0, 55.5, 1.5, 0.5},
                   {75, 66.122, 66.122, 0, 38.0, 1.0, 0.8},
                   {90, 85.342, 85.342, 0, 29.0, 0.6, 0.4}}},
        {"eight_bit", {{8 / 2.55, 6 / 2.55, 6 / 2.55, 0, 92.0, 0.6, -2.2},
                       {26 / 2.55, 19 / 2.55, 19 / 2.55, 0, 86.0, 0.9, -1.5},
                       {64 / 2.55, 48 / 2.55, 48 / 2.55, 0, 74.0, 1.2, -0.8},
                       {127 / 2.55, 102 / 2.55, 102 / 2.55, 0, 55.5, 1.5, 0.5},
                       {191 / 2.55, 168 / 2.55, 168 / 2.55, 0, 38.0, 1.0, 0.8}}},
    };
    for (const auto& [name, steps] : grays) {
        SCOPED_TRACE(name);
        std::vector<AimPatch> print = G7AimFormulas::withAimSolids({{0, 0, 0, 0, 95.0, 0.5, -2.5},
                                                                    {0, 0, 0, 50, 46.5, 0.0, -1.3},
                                                                    {0, 0, 0, 100, 15.5, 0.2, -0.2}});
        print.insert(print.end(), steps.begin(), steps.end());
        const QString path = dir.filePath(QLatin1String(name) + QStringLiteral(".txt"));
        ASSERT_TRUE(G7AimFormulas::writeAimList(path, print));
        const std::shared_ptr<cCompTest_G7> g7 = judged(path);
        ASSERT_TRUE(g7);
        EXPECT_TRUE(g7->CMYshapeNote.isEmpty()) << g7->CMYshapeNote.toStdString();
        EXPECT_EQ(g7->CMYavgL.binCount, 5);
        EXPECT_EQ(g7->CMYavgF.binCount, 5);
    }
}

TEST_F(VerificationGrayRamp, theGrayRampOfEveryLayoutCountsWholeAtEveryPrecision)
{
    // The 23 gray steps between paper and solid of each P2P layout the
    // program knows, on a list of their own with paper, solids and black (no
    // P2P target, so that its grays are found by their device values),
    // written at 8-bit levels (to two decimals: the P2P25 step 10/7.2 as
    // 10.20/7.06), at 16-bit levels and to one and three decimals: every step
    // counts.
    const auto level = [](double v, double steps) { return std::round(v * steps) / steps; };
    struct Precision
    {
        const char* name;
        double steps; // of a percent
        int decimals;
    };
    const Precision precisions[] = {
        {"8-bit", 2.55, 2}, {"16-bit", 655.35, 4}, {"1 decimal", 10, 1}, {"3 decimals", 1000, 3}};
    for (const QString& name : cSinglaneExtraction::p2pDefinitions()) {
        const std::shared_ptr<QVcolorList> layout = cSinglaneExtraction::targetDefinition(name);
        ASSERT_TRUE(layout);
        for (const Precision& precision : precisions) {
            SCOPED_TRACE(name.toStdString() + ", " + precision.name);
            std::vector<AimPatch> print = G7AimFormulas::withAimSolids({{0, 0, 0, 0, 95.0, 0.5, -2.5},
                                                                        {0, 0, 0, 50, 46.5, 0.0, -1.3},
                                                                        {0, 0, 0, 100, 15.5, 0.2, -0.2}});
            for (int column = 1; column <= 23; ++column) {
                const std::shared_ptr<QVcolor> step = layout->colorN(4 * 25 + column);
                const double c = level(step->c(0, 1), precision.steps), m = level(step->c(0, 2), precision.steps);
                print.push_back({c, m, m, 0, 95.0 - 0.7 * c, 0.5, -0.5});
            }
            const QString path = dir.filePath(QStringLiteral("%1 %2.txt").arg(name, QLatin1String(precision.name)));
            ASSERT_TRUE(G7AimFormulas::writeAimList(path, print, precision.decimals));
            const std::shared_ptr<cCompTest_G7> g7 = judged(path);
            ASSERT_TRUE(g7);
            EXPECT_EQ(g7->CMYavgL.binCount, 23);
            EXPECT_EQ(g7->CMYavgF.binCount, 23);
        }
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty()) << messages.messageTexts().join(u'\n').toStdString();
}
