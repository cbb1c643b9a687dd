// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompareFixtures.h"
#include "ReportTestRun.h"

#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/AggregateList.h"
#include "measurement/QVcolorList.h"
#include "reports/ReportLookups.h"
#include "session/cGrayAimCurve.h"
#include "session/cSessionDocCurve.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace CompareFixtures;
using ReportLookups::lookupReportVal;

namespace {

// The standard's patches, and the same patches as a press printed them.
struct Lists
{
    std::shared_ptr<QVcolorList> standard = labList();
    std::shared_ptr<QVcolorList> measured = labList();
    Lists()
    {
        addPatch(*standard, {100, 0, 0, 0}, 55, -37, -50);
        addPatch(*standard, {0, 0, 0, 100}, 16, 0, 0);
        addPatch(*standard, {0, 0, 0, 0}, 95, 0, -2);
        addPatch(*standard, {0, 100, 0, 0}, 50, 10, -10);
        addPatch(*measured, {100, 0, 0, 0}, 56, -36, -49);
        addPatch(*measured, {0, 0, 0, 100}, 14, 0, 0); // darker than the standard
        addPatch(*measured, {0, 0, 0, 0}, 94, 0, -3);
        addPatch(*measured, {0, 100, 0, 0}, 53, 14, -10);
    }
};

} // namespace

TEST(ReportLookups, patchValuesByKeywordAndKind)
{
    const Lists lists;
    struct Case
    {
        const char* name;
        const char* kind;
        bool withReference;
        const char* answer;
    };
    const Case cases[] = {
        {"C", "L", false, "55.00"},       {"cyan", "l", false, "55.00"},   {"Cyan", "a", false, "-37.00"},
        {"c", "B", false, "-50.00"},      {"PAPER", "b", false, "-2.00"},  {"substrate", "L", false, "95.00"},
        // the standard's patch against the press's: dL is press minus standard
        {"K", "dL", true, "-2.00"},       {"M", "dE", true, "5.00"},       {"m", "dF", true, "4.00"},
        {"magenta", "DL", true, "3.00"},
        // no reference list: differences are not asked for
        {"K", "dE", false, ".00"},
        // a kind with a leading blank is no kind
        {"K", " L", false, ".00"},
        // values that do not exist
        {"HR_cmy", "L", false, "n/a"},    {"purple", "L", false, "n/a"},   {"K", "densAbs_statusOnly", false, "n/a"},
        {"", "L", false, ""},             {"C", "", false, ""},
    };
    for (const Case& c : cases) {
        const QString answer = lookupReportVal(q(c.name), q(c.kind), lists.standard.get(),
                                               c.withReference ? lists.measured.get() : nullptr);
        EXPECT_EQ(answer, q(c.answer)) << c.name << " " << c.kind;
    }
    EXPECT_EQ(lookupReportVal(u"C", u"L", nullptr, nullptr), QString());
}

TEST(ReportLookups, densitiesFromYAndFromTheSameFilterAsThePatch)
{
    const auto list = labList();
    const auto paper = addPatch(*list, {0, 0, 0, 0}, 95, 0, -2);
    const auto magenta = addPatch(*list, {0, 100, 0, 0}, 48, 74, -3);
    // Without spectra: densities from Y, log10(1 / Y).
    const double dPaper = -std::log10(YofLightness(95));
    const double dMagenta = -std::log10(YofLightness(48));
    auto expect = [&](const char* kind, double value) {
        EXPECT_EQ(lookupReportVal(u"M", q(kind), list.get(), nullptr),
                  ReportLookups::reportNumber(value))
            << kind;
    };
    expect("densAbs", dMagenta);
    expect("dens", dMagenta - dPaper);
    EXPECT_EQ(lookupReportVal(u"paper", u"densRel", list.get(), nullptr), q(".00"));

    // With spectra: a bluish paper reads differently through the red and the
    // green filter; the magenta patch is relative to the paper's green density.
    auto spectrum = [](double shortWaves, double longWaves) {
        auto s = std::make_shared<cCurve>();
        for (int i = 0; i < 36; ++i)
            s->curveArray1D.push_back(i < 20 ? shortWaves : longWaves);
        return s;
    };
    paper->spec = spectrum(0.9, 0.6);
    magenta->spec = spectrum(0.1, 0.1); // flat: density 1 through any filter
    const double green = 1.0 - paper->asDensityFromSpectral(2);
    const double red = 1.0 - paper->asDensityFromSpectral(0);
    ASSERT_GT(std::abs(green - red), 0.02);
    expect("densRel", green);
    expect("densAbs", 1.0);
}

TEST(ReportLookups, aimsOfTheRun)
{
    const auto run = ReportTestRun::sampleRun(QStringLiteral("P2P25_highTVI_warmgray.txt"));
    ASSERT_TRUE(run && run->agCurveCMY && run->referenceCurveCMY);
    const double x = 127.5;
    const double Y = run->referenceCurveCMY->lookup(x) / run->agCurveCMY->scaleFactor;
    const double L = Y > 216.0 / 24389.0 ? 116.0 * std::cbrt(Y) - 16.0 : 24389.0 / 27.0 * Y;
    EXPECT_EQ(ReportLookups::lookupReportVal_Aim(*run, u"hr_CMY", u"L"), ReportLookups::reportNumber(L));
    // The a* aim at 50 % does not depend on the channel set.
    EXPECT_EQ(ReportLookups::lookupReportVal_Aim(*run, u"HR_k", u"a"),
              ReportLookups::lookupReportVal_Aim(*run, u"HR_cmy", u"a"));
    EXPECT_EQ(ReportLookups::lookupReportVal_Aim(*run, u"SR_k", u"L"), QString());
    EXPECT_EQ(ReportLookups::lookupReportVal_Aim(*run, u"", u"L"), QString());

    // An aggregate curve without a scale (no measured paper) gives no lightness.
    run->agCurveK->scaleFactor = 0.0;
    EXPECT_EQ(ReportLookups::lookupReportVal_Aim(*run, u"HR_k", u"L"), q("n/a"));
}

TEST(ReportLookups, grayPatchesAgainstTheirG7Aims)
{
    const auto aggregate = labAggregate();
    addPatch(*aggregate, {0, 0, 0, 75}, 40, 1, 2); // 191 of 255: the 75 % black patch
    addPatch(*aggregate, {25.1, 18.8, 18.8, 0}, 70, 0, 0);
    auto run = runWith(aggregate);
    run->G7aims[5].c1 = 43;
    run->G7aims[5].c2 = 4;
    run->G7aims[5].c3 = -2;
    const double missing = ColorGlobals::kMissingValue;
    EXPECT_DOUBLE_EQ(ReportLookups::lookupNPDCcompare(*run, u"K", u"SC", u"dL"), -3.0);
    EXPECT_DOUBLE_EQ(ReportLookups::lookupNPDCcompare(*run, u"k", u"sc", u"dE"), std::sqrt(9.0 + 9 + 16));
    EXPECT_DOUBLE_EQ(ReportLookups::lookupNPDCcompare(*run, u"K", u"SC", u"dF"), 5.0);
    // No aim for the 25 % gray, unknown channel sets and points.
    EXPECT_EQ(ReportLookups::lookupNPDCcompare(*run, u"CMY", u"HC", u"dL"), missing);
    EXPECT_EQ(ReportLookups::lookupNPDCcompare(*run, u"RGB", u"SC", u"dL"), missing);
    EXPECT_EQ(ReportLookups::lookupNPDCcompare(*run, u"K", u"XX", u"dL"), missing);
    EXPECT_EQ(ReportLookups::reportNumber(missing), q("n/a"));

    // A run of a TVI session has no G7 aims, not aims of L* 0.
    const auto tviRun = ReportTestRun::sampleRun(QStringLiteral("P2P25_highTVI_warmgray.txt"), 2);
    ASSERT_TRUE(tviRun);
    EXPECT_EQ(ReportLookups::lookupNPDCcompare(*tviRun, u"CMY", u"HR", u"dL"), missing);
    const auto g7Run = ReportTestRun::sampleRun(QStringLiteral("P2P25_highTVI_warmgray.txt"), 1);
    EXPECT_NE(ReportLookups::lookupNPDCcompare(*g7Run, u"CMY", u"HR", u"dL"), missing);
}
