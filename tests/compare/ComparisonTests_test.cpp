// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison tests: out-of-date tracking of the base, the run-to-run and
// ink and paper tables, the G7 figures and verdicts, and the TVI differences.
#include "CompareFixtures.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "compare/CompTestG7.h"
#include "compare/CompTestR2R.h"
#include "compare/CompTestStds.h"
#include "compare/CompTestTVI.h"
#include "compare/CompToolDatum.h"
#include "measurement/AggregateList.h"
#include "session/cGrayAimCurve.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace CompareFixtures;

namespace {

std::shared_ptr<cCompToolDatum> datum(const cCompToolDatum::Item& item)
{
    return std::make_shared<cCompToolDatum>(item);
}

} // namespace

// Readable QString failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

QStringList texts(const cCompResults& list)
{
    QStringList out;
    for (const cCompResultRow& row : list.rows)
        out << row.cells.join(u'|');
    return out;
}

// Row i's third cell (the dE column of the ink tables).
QString cell(const cCompResults& list, int row, int column)
{
    return list.rows.at(static_cast<std::size_t>(row)).cells.value(column);
}

struct ExpectedRow
{
    const char* text;
    std::uint32_t colour;
    bool header;
};

void expectRows(const cCompResults& list, const std::vector<ExpectedRow>& expected)
{
    ASSERT_EQ(list.rows.size(), expected.size()) << texts(list).join(u'\n').toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const cCompResultRow& row = list.rows[i];
        EXPECT_EQ(row.cells.join(u'|'), QString::fromUtf8(expected[i].text)) << "row " << i;
        const std::uint32_t c = expected[i].colour;
        EXPECT_EQ(row.rowColor, (RGBColor{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)}))
            << "row " << i;
        EXPECT_EQ(row.borderTop, expected[i].header) << "row " << i;
        EXPECT_EQ(row.borderBottom, expected[i].header) << "row " << i;
    }
}

} // namespace

// --- the base ----------------------------------------------------------------------------

TEST(ComparisonTestBase, aSharedDatumThatChangesDirtiesEveryTestHoldingIt)
{
    FakeHost host;
    const auto sample = datum(inkList());
    const auto reference = datum(inkList());
    cCompTest_Stds first(&host), second(&host);
    for (cCompTest_Stds* t : {&first, &second}) {
        t->setSample(sample);
        t->setReference(reference);
        EXPECT_TRUE(t->dirty());
        cCompResults list;
        t->reportResults(list);
        EXPECT_FALSE(t->dirty()) << "a report of a dirty test recalculates it";
    }
    first.setReference(reference); // the same object: nothing changes
    EXPECT_FALSE(first.dirty());

    // A new list given through one test reaches the other through the datum.
    first.openFileForSample(inkList(0, 6.0));
    EXPECT_TRUE(first.dirty());
    EXPECT_TRUE(second.dirty());
    cCompResults list;
    second.reportResults(list);
    EXPECT_DOUBLE_EQ(second.dEcyan, 6.0);

    // Emptying a test without a sample still marks it and recalculates: the
    // missing side leaves it dirty.
    cCompTest_Stds lone(&host);
    lone.clearSample();
    EXPECT_TRUE(lone.dirty());

    // A report always starts from an empty list.
    cCompResults stale;
    stale.addRow({QStringLiteral("old")});
    cCompTest_R2R empty(&host);
    empty.reportResults(stale);
    EXPECT_FALSE(texts(stale).contains(QStringLiteral("old")));
}

// --- run-to-run and ink and paper --------------------------------------------------------

TEST(InkTables, aCyanShiftOfSixGivesTheMeansOfNineAndOfEight)
{
    FakeHost host;
    const auto reference = datum(inkList());
    const auto sample = datum(inkList(0, 6.0));

    cCompTest_R2R r2r(&host);
    r2r.setReference(reference);
    r2r.setSample(sample);
    cCompResults list;
    r2r.reportResults(list);
    EXPECT_EQ(list.graphPage, 0);
    EXPECT_EQ(list.defaultRowHeight, 16);
    EXPECT_FALSE(list.headingVisible);
    // Lists carry no densities: the density changes are missing.
    expectRows(list, {
                         {"Inks|delta-dens|delta E", 0xDDDDDD, true},
                         {"   C|n/a|6.00", 0xE5FFFF, false},
                         {"   M|n/a|0.00", 0xFFE5FF, false},
                         {"   Y|n/a|0.00", 0xFFFFE5, false},
                         {"   K|n/a|0.00", 0xE5E5E5, false},
                         {"", 0xFFFFFF, false},
                         {"OverPrints||delta E", 0xDDDDDD, true},
                         {"   R||0.00", 0xFFE5E5, false},
                         {"   G||0.00", 0xE5FFE5, false},
                         {"   B||0.00", 0xE5E5FF, false},
                         {"   CMY||0.00", 0xE5E5E5, false},
                         {"", 0xFFFFFF, false},
                         {"Paper| |delta E", 0xDDDDDD, true},
                         {"   ||0.00", 0xF7F7F7, false},
                         {"", 0xFFFFFF, false},
                         {"Overall|Avg \u2206E|Max \u2206E", 0xDDDDDD, true},
                         {"   |0.67|6.00", 0xE5E5E5, false},
                         {"", 0xFFFFFF, false},
                     });
    EXPECT_TRUE(list.rows[5].isSeparator());

    cCompTest_Stds stds(&host);
    stds.setReference(reference);
    stds.setSample(sample);
    stds.reportResults(list);
    EXPECT_EQ(cell(list, 0, 1), QStringLiteral("density"));
    EXPECT_EQ(cell(list, 1, 1), QStringLiteral("n/a")); // no spectrum, no density
    EXPECT_EQ(cell(list, 16, 1), QStringLiteral("0.75"));
    EXPECT_EQ(cell(list, 16, 2), QStringLiteral("6.00"));

    // The three-colour overprint is shown but does not count.
    stds.setSample(datum(inkList(7, 12.0)));
    stds.reportResults(list);
    EXPECT_EQ(cell(list, 10, 2), QStringLiteral("12.00"));
    EXPECT_EQ(cell(list, 16, 1), QStringLiteral("0.00"));
    EXPECT_EQ(cell(list, 16, 2), QStringLiteral("0.00"));
}

TEST(InkTables, missingSidesAndPatchesShowNotApplicableAndStayOutOfTheMeans)
{
    FakeHost host;
    const auto reference = datum(inkList());

    // A sample without the paper patch: the paper is "n/a", the means run
    // over the values that exist (6 / 8 and 6 / 7).
    auto noPaper = labList();
    addInkPatches(*noPaper, 0, 6.0);
    auto trimmed = labList();
    for (int i = 0; i < 8; ++i) {
        const auto p = noPaper->colorN(i);
        addPatch(*trimmed, {p->c(0, 1), p->c(0, 2), p->c(0, 3), p->c(0, 4)}, p->L(), p->a(), p->b());
    }
    cCompTest_R2R r2r(&host);
    r2r.setReference(reference);
    r2r.setSample(datum(trimmed));
    cCompResults list;
    r2r.reportResults(list);
    EXPECT_EQ(cell(list, 13, 2), QStringLiteral("n/a"));
    EXPECT_EQ(cell(list, 16, 1), QStringLiteral("0.75"));
    cCompTest_Stds stds(&host);
    stds.setReference(reference);
    stds.setSample(datum(trimmed));
    stds.reportResults(list);
    EXPECT_EQ(cell(list, 16, 1), QStringLiteral("0.86"));

    // A run before its first aggregate: every value is missing, and the test
    // stays out of date until the run has data.
    const auto emptyRun = std::make_shared<cSessionDocCurve>();
    cCompTest_R2R waiting(&host);
    waiting.setReference(reference);
    waiting.setSample(datum(emptyRun));
    waiting.reportResults(list);
    for (int row : {1, 2, 3, 4, 7, 8, 9, 10, 13})
        EXPECT_EQ(cell(list, row, 2), QStringLiteral("n/a")) << row;
    EXPECT_EQ(cell(list, 1, 1), QStringLiteral("n/a"));
    EXPECT_EQ(cell(list, 16, 1), QStringLiteral("n/a"));
    EXPECT_EQ(cell(list, 16, 2), QStringLiteral("n/a"));
    EXPECT_TRUE(waiting.dirty());

    // The ink test with neither side: "n/a", never a difference of 0.
    cCompTest_Stds nothing(&host);
    nothing.reportResults(list);
    for (int row : {1, 4, 7, 10, 13})
        EXPECT_EQ(cell(list, row, 2), QStringLiteral("n/a")) << row;
    EXPECT_EQ(cell(list, 16, 1), QStringLiteral("n/a"));
    EXPECT_EQ(cell(list, 16, 2), QStringLiteral("n/a"));
}

TEST(InkTables, densityChangesComeFromBothRunsAndReadsComeFromTheSampleRun)
{
    FakeHost host;
    const auto runOf = [](const std::vector<double>& cmyk) {
        auto aggregate = labAggregate();
        addInkPatches(*aggregate);
        auto run = runWith(aggregate);
        run->densities.resize(8);
        const std::size_t element[4] = {0, 1, 2, 7};
        for (std::size_t i = 0; i < cmyk.size(); ++i)
            run->densities[element[i]].add(cmyk[i]);
        return run;
    };
    const auto source = runOf({1.40, 1.50, 1.00, 1.80});
    const auto current = runOf({1.45, 1.42, 1.00}); // no black reading

    cCompTest_R2R r2r(&host);
    r2r.setReference(datum(source));
    r2r.setSample(datum(current));
    r2r.referenceFixed = true;
    cCompResults list;
    r2r.reportResults(list);
    EXPECT_EQ(cell(list, 1, 1), QStringLiteral(".050"));  // denser than its source
    EXPECT_EQ(cell(list, 2, 1), QStringLiteral("-.080")); // lighter
    EXPECT_EQ(cell(list, 3, 1), QStringLiteral(".000"));
    EXPECT_EQ(cell(list, 4, 1), QStringLiteral("n/a"));
    EXPECT_EQ(cell(list, 16, 1), QStringLiteral("0.00"));

    // The source run's name in the one fixed row of the pop-up.
    source->name = QStringLiteral("Run 1 - Calibration");
    cCompMenu menu;
    menu.addRow(QStringLiteral("left by another test"));
    r2r.setupReferenceMenu(menu);
    ASSERT_EQ(menu.rows.size(), 1u);
    EXPECT_EQ(menu.rows[0].text, QStringLiteral("< Run 1 - Calibration >"));
    EXPECT_EQ(menu.selected, 0);
    EXPECT_FALSE(menu.enabled);

    cCompTest_Stds stds(&host);
    stds.setSample(datum(current));
    stds.reportResults(list);
    EXPECT_EQ(cell(list, 1, 1), QStringLiteral("1.45"));
    EXPECT_EQ(cell(list, 4, 1), QStringLiteral("n/a"));
}

TEST(InkTables, theReferenceStaysTheSameStandardWhenTheListChanges)
{
    FakeHost host;
    const auto standard = [](const char* name) {
        auto d = std::make_shared<cCompToolDatum>();
        d->name = QString::fromUtf8(name);
        d->colorList = inkList();
        return d;
    };
    const auto gracol = standard("Commercial (GRACoL2006 coated1)");
    const auto swop3 = standard("SWOP (2006 Coated 3)");
    const auto swop5 = standard("SWOP (2006 Coated 5)");
    const auto extra = standard("Newsprint");
    host.standards = {gracol, swop3, swop5};

    cCompTest_Stds test(&host);
    test.setSample(datum(inkList()));
    cCompMenu menu;
    test.setupReferenceMenu(menu);
    ASSERT_EQ(menu.rows.size(), 4u);
    EXPECT_EQ(menu.rows[0].text, QStringLiteral("Additional color spaces"));
    EXPECT_EQ(menu.rows[0].datum, nullptr);
    EXPECT_EQ(menu.selected, 1);
    EXPECT_EQ(test.myRef, gracol);
    EXPECT_TRUE(menu.enabled);
    EXPECT_FALSE(test.dirty()) << "filling the menu recalculates a dirty test";

    // The user picks the third standard; a label row changes nothing.
    EXPECT_FALSE(test.chooseReference(menu, 0));
    EXPECT_TRUE(test.chooseReference(menu, 3));
    EXPECT_EQ(test.myRef, swop5);

    // A standard added in front moves the rows: the choice stays swop5.
    host.standards = {extra, gracol, swop3, swop5};
    test.setupReferenceMenu(menu);
    EXPECT_EQ(menu.selectedDatum(), swop5);
    EXPECT_EQ(test.myRef, swop5);

    // In a session with a target colour space, that one is offered first,
    // once; a reference that was only the default follows it.
    const auto session = cSuperSessionDoc::create();
    host.run = session->newSession();
    session->selectedColorStd = swop3;
    cCompTest_Stds fresh(&host);
    fresh.setupReferenceMenu(menu);
    QStringList rows;
    for (const cCompMenuRow& row : menu.rows)
        rows << (row.separator ? QStringLiteral("-") : row.text);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Selected in Setup"), swop3->name, QStringLiteral("-"),
                                 QStringLiteral("Additional color spaces"), extra->name, gracol->name,
                                 swop5->name}));
    EXPECT_EQ(fresh.myRef, swop3);
    session->selectedColorStd = gracol;
    fresh.setupReferenceMenu(menu);
    EXPECT_EQ(fresh.myRef, gracol);
    EXPECT_EQ(menu.selected, 1);
}

// --- G7 -------------------------------------------------------------------------------------

namespace {

// A run whose CMY ramp (the sample) and aims (the reference) are given
// directly: paper Y0 = 0.9, the ideal falls in a straight line from 0.4 at
// 0 to 0 at 255, so ideal(127.5) = 0.2.
struct G7Fixture
{
    std::shared_ptr<cSessionDocCurve> run = std::make_shared<cSessionDocCurve>();
    std::shared_ptr<QVcolorList> patches = labList();

    G7Fixture()
    {
        run->referenceCurveCMY = line(0.4, 0.0);
        run->referenceCurveK = line(0.4, 0.0);
        run->agCurveCMY = std::make_shared<cCurve>();
        run->agCurveK = std::make_shared<cCurve>();
        run->grayAimCurve->customGray = true; // a*, b* aim 0, 0 everywhere
    }

    static std::shared_ptr<cCurve> line(double at0, double at255)
    {
        auto c = std::make_shared<cCurve>();
        c->appendControlPoint(0, at0);
        c->appendControlPoint(255, at255);
        return c;
    }

    static double idealAt(double v) { return 0.4 * (1.0 - v / 255.0); }

    // A ramp step at `percent` whose L* lies `dL` above the aim.
    void step(cCurve& ramp, int channel, double percent, double dL, double a = 0.0, double b = 0.0)
    {
        const double v = percent * 2.55;
        const double L = percent == 0.0 ? lightness(0.9) : lightness(0.9 * idealAt(v)) + dL;
        CMYK cmyk{0, 0, 0, 0};
        cmyk[static_cast<std::size_t>(channel - 1)] = percent;
        ramp.appendControlPoint(v, YofLightness(L), addPatch(*patches, cmyk, L, a, b));
    }
};

} // namespace

TEST(G7Test, weightsAimsAndWhichPointsCount)
{
    EXPECT_EQ(cCompTest_G7::weight(0), 1.0);
    EXPECT_EQ(cCompTest_G7::weight(127.5), 1.0);
    EXPECT_DOUBLE_EQ(cCompTest_G7::weight(191.25), 0.625);
    EXPECT_DOUBLE_EQ(cCompTest_G7::weight(255), 0.25);
    // 116 * 0.18^(1/3) - 16
    EXPECT_NEAR(cCompTest_G7::aimLightness(0.9, *G7Fixture::line(0.4, 0.0), 127.5), 49.4961, 5e-5);

    G7Fixture f;
    f.step(*f.run->agCurveCMY, 1, 0, 0, 2.0, 0.0);      // paper: a ∆F* point, no average
    for (double p : {10.0, 20.0, 30.0})                 // on the aims: 0 in both averages
        f.step(*f.run->agCurveCMY, 1, p, 0.0);
    f.step(*f.run->agCurveCMY, 1, 50, 1.0, 0.0, 1.2);   // weight 1
    f.step(*f.run->agCurveCMY, 1, 75, -2.4, 1.28, 0.96); // weight 0.625, ∆F* 0.625 * 1.6
    f.step(*f.run->agCurveCMY, 1, 100, 9.0, 9.0, 9.0);  // no ∆F* point, no average
    f.step(*f.run->agCurveK, 4, 0, 0);
    for (double p : {10.0, 20.0, 30.0, 40.0})
        f.step(*f.run->agCurveK, 4, p, 0.0);
    f.step(*f.run->agCurveK, 4, 50, -0.5);

    FakeHost host;
    cCompTest_G7 test(&host);
    test.setReference(datum(f.run));
    test.setSample(datum(f.run));
    cCompResults list;
    test.reportResults(list);
    ASSERT_TRUE(test.calculated());
    EXPECT_EQ(list.graphPage, 1);

    EXPECT_EQ(test.CMYavgL.binCount, 5);
    EXPECT_NEAR(test.CMYavgL.getAverage(), (1.0 + 0.625 * 2.4) / 5.0, 1e-9);
    EXPECT_NEAR(test.CMYavgL.maxVal, 1.5, 1e-9);
    EXPECT_EQ(test.CMYavgF.binCount, 5);
    EXPECT_NEAR(test.CMYavgF.getAverage(), (1.2 + 0.625 * 1.6) / 5.0, 1e-9);
    EXPECT_NEAR(test.KavgL.getAverage(), 0.5 / 5.0, 1e-9);
    // The ∆L* curve keeps the sign; the 100 % step is on it, the ∆F* curve
    // stops before it.
    ASSERT_EQ(test.CMYdeltaLcurve->controlCurve2DpointNum0(), 6);
    EXPECT_NEAR(test.CMYdeltaLcurve->controlCurveArray2D(1, 5), -1.5, 1e-9);
    EXPECT_NEAR(test.CMYdeltaLcurve->controlCurveArray2D(1, 6), 0.25 * 9.0, 1e-9);
    EXPECT_EQ(test.CMYdeltaFcurve->controlCurve2DpointNum0(), 5);
    EXPECT_NEAR(test.CMYdeltaFcurve->controlCurveArray2D(1, 0), 2.0, 1e-9);
    EXPECT_EQ(test.CMYdeltaLcurve->name, QStringLiteral("CMY \u2206L*"));

    EXPECT_EQ(texts(list), (QStringList{
                               QStringLiteral("Curve Shape|Avg w\u2206L*|Max w\u2206L*"),
                               QStringLiteral("   CMY|.5|1.5"),
                               QStringLiteral("   K|.1|.5"),
                               QString(),
                               QStringLiteral("Gray Balance|Avg w\u2206F*|Max w\u2206F*"),
                               QStringLiteral("   CMY|.44|1.2"),
                               QStringLiteral("    "),
                               QStringLiteral("    "),
                               QStringLiteral("    "),
                               QStringLiteral("   G7 Tolerances:|Avg: 1.5|Max: 3.0"),
                               QStringLiteral("    "),
                               QString(),
                           }));
    EXPECT_TRUE(test.withinTolerance());
}

TEST(G7Test, toleranceColoursAreInclusiveAndAFailureGivesNoVerdict)
{
    G7Fixture f;
    f.step(*f.run->agCurveCMY, 1, 0, 0);
    f.step(*f.run->agCurveCMY, 1, 50, 1.0);
    f.step(*f.run->agCurveK, 4, 0, 0);
    f.step(*f.run->agCurveK, 4, 50, 1.0);
    FakeHost host;
    cCompTest_G7 test(&host);
    test.setReference(datum(f.run));
    test.setSample(datum(f.run));
    test.recalc();
    ASSERT_FALSE(test.dirty());

    const RGBColor red{229, 197, 197}, green{197, 229, 197};
    struct Case
    {
        double average, maximum;
        RGBColor averageColour, maximumColour;
    };
    for (const Case& c :
         {Case{1.5, 3.0, green, green}, Case{1.51, 3.01, red, red}, Case{0.2, 3.01, green, red}}) {
        test.CMYavgL.clear();
        test.CMYavgL.add(c.maximum);
        test.CMYavgL.add(2.0 * c.average - c.maximum);
        cCompResults list;
        test.reportResults(list);
        EXPECT_EQ(list.rows[1].cellColors[1], c.averageColour) << c.average;
        EXPECT_EQ(list.rows[1].cellColors[2], c.maximumColour) << c.maximum;
    }

    // Without the reference run's aims nothing can be judged: "n/a", no
    // colour, no verdict, and the next report tries again.
    f.run->referenceCurveCMY.reset();
    test.setDirty(true);
    cCompResults list;
    test.reportResults(list);
    EXPECT_FALSE(test.calculated());
    EXPECT_FALSE(test.withinTolerance());
    for (int row : {1, 2, 5}) {
        EXPECT_EQ(cell(list, row, 1), QStringLiteral("n/a")) << row;
        EXPECT_EQ(cell(list, row, 2), QStringLiteral("n/a")) << row;
        EXPECT_FALSE(list.rows[static_cast<std::size_t>(row)].cellColors[1].has_value()) << row;
    }
    EXPECT_TRUE(test.dirty());

    // No reference run at all.
    cCompTest_G7 lone(&host);
    lone.reportResults(list);
    EXPECT_EQ(texts(list), (QStringList{QStringLiteral(" "), QStringLiteral("No G7 Reference Selected")}));
    cCompMenu menu;
    lone.setupReferenceMenu(menu);
    EXPECT_TRUE(menu.rows.empty());
}

TEST(G7Test, aGrayAimWithoutPaperGivesNoBalanceFigure)
{
    G7Fixture f;
    for (double p : {0.0, 10.0, 20.0, 30.0, 40.0})
        f.step(*f.run->agCurveCMY, 1, p, 0.0, 1.0, -3.0);
    f.step(*f.run->agCurveCMY, 1, 50, 1.0, 1.0, -3.0);
    for (double p : {0.0, 10.0, 20.0, 30.0, 40.0})
        f.step(*f.run->agCurveK, 4, p, 0.0);
    f.step(*f.run->agCurveK, 4, 50, 1.0);
    f.run->grayAimCurve->customGray = false; // aims at the paper, which was not measured
    f.run->grayAimCurve->realMediaWhite.reset();

    FakeHost host;
    cCompTest_G7 test(&host);
    test.setReference(datum(f.run));
    test.setSample(datum(f.run));
    cCompResults list;
    test.reportResults(list);
    EXPECT_EQ(test.CMYavgF.binCount, 0);
    EXPECT_EQ(test.CMYdeltaFcurve->controlCurve2DpointNum0(), -1);
    EXPECT_EQ(cell(list, 5, 1), QStringLiteral("n/a"));
    EXPECT_EQ(cell(list, 1, 1), QStringLiteral(".2")); // the shape is still judged
    EXPECT_EQ(test.grayBalanceNote, QStringLiteral("No gray balance: the print has no paper patch to aim at"));
    EXPECT_EQ(cell(list, 6, 0), QStringLiteral("   No gray balance: the print has no paper patch to aim at"));
    EXPECT_FALSE(test.withinTolerance());

    // The menus name the fixed reference and the run as sample.
    test.referenceFixed = true;
    test.sampleFixed = true;
    cCompMenu menu;
    test.setupReferenceMenu(menu);
    ASSERT_EQ(menu.rows.size(), 1u);
    EXPECT_EQ(menu.rows[0].text, QStringLiteral("< calculated G7 curves >"));
    EXPECT_FALSE(menu.enabled);
    test.setupSampleMenu(menu);
    ASSERT_EQ(menu.rows.size(), 1u);
    EXPECT_EQ(menu.rows[0].text, QStringLiteral("< this run >"));
    EXPECT_FALSE(menu.enabled);
    EXPECT_TRUE(menu.helpTag.isEmpty());
}

// --- TVI ------------------------------------------------------------------------------------

namespace {

struct TVIFixture
{
    std::shared_ptr<cSuperSessionDoc> session = cSuperSessionDoc::create();
    std::shared_ptr<cSessionDocCurve> run;

    explicit TVIFixture(int method)
    {
        session->setCurveCalcMethod(method);
        run = session->newSession();
        run->agList = labAggregate();
        run->agListAvailable = true;
        // Measured TVI at the steps 0, 25, 50, 75 and 100 % (inputs rounded
        // to whole steps of the 256-point scale, so that the aim, given at
        // every input and straight between the steps, is exact there): 0,
        // 12, 16, 13 and 0 points; the aims 0, 11, 15, 12 and 0.
        const double aim[] = {0, 11, 15, 12, 0};
        for (int ink = 0; ink < 4; ++ink) {
            setMeasured(ink, {0, 12, 16, 13, 0});
            auto a = std::make_shared<cCurve>();
            for (int x = 0; x <= 255; ++x) {
                int i = 0;
                while (i < 3 && x > steps[i + 1])
                    ++i;
                const double t = (x - steps[i]) / (steps[i + 1] - steps[i]);
                a->appendControlPoint(x, (aim[i] + (aim[i + 1] - aim[i]) * t) * 2.55);
            }
            session->setTVIreferenceCurve(ink, a);
        }
    }

    static constexpr double steps[] = {0, 64, 128, 191, 255};

    // The ink's measured TVI at the five steps, in points.
    void setMeasured(int ink, const std::array<double, 5>& tvi)
    {
        const std::shared_ptr<cCurve> m = run->agList->grayBalcurves(10 + ink);
        m->clearCurve();
        for (int i = 0; i < 5; ++i)
            m->appendControlPoint(steps[i], tvi[std::size_t(i)] * 2.55);
    }
};

} // namespace

TEST(TVITest, meanAndLargestDifferencePerInkInATVISession)
{
    TVIFixture f(2);
    FakeHost host;
    cCompTest_TVI test(&host);
    test.setReference(datum(f.run));
    test.setSample(datum(f.run));
    cCompResults list;
    test.reportResults(list);
    EXPECT_EQ(list.graphPage, 2);
    EXPECT_EQ(texts(list), (QStringList{
                               QStringLiteral("Curve delta-%|Avg d%|Max d%"),
                               QStringLiteral("   Cyan|.6|1.0"),
                               QStringLiteral("   Magenta|.6|1.0"),
                               QStringLiteral("   Yellow|.6|1.0"),
                               QStringLiteral("   Black|.6|1.0"),
                               QString(),
                           }));
    EXPECT_TRUE(list.rows[0].borderTop);
    EXPECT_EQ(list.rows[1].rowColor, (RGBColor{229, 255, 255}));
    EXPECT_EQ(test.cyanDeltaPcurve->name, QStringLiteral("Cyan delta-%"));
    EXPECT_FALSE(test.dirty());

    cCompMenu menu;
    test.setupReferenceMenu(menu);
    ASSERT_EQ(menu.rows.size(), 1u);
    EXPECT_EQ(menu.rows[0].text, QStringLiteral("< TVI specified in Setup >"));
    EXPECT_FALSE(menu.enabled);

    // Without the aggregate the old figures go, and the test keeps trying.
    f.run->agListAvailable = false;
    test.setDirty(true);
    test.reportResults(list);
    EXPECT_FALSE(test.hasResults());
    EXPECT_EQ(cell(list, 1, 1), QStringLiteral("n/a"));
    EXPECT_TRUE(test.dirty());
    f.run->agListAvailable = true;
    // ... and a missing aim curve does the same.
    f.session->setTVIreferenceCurve(3, nullptr);
    test.reportResults(list);
    EXPECT_FALSE(test.hasResults());
    EXPECT_TRUE(test.dirty());
}

// Measured TVI below the aim lies as far from it as TVI above: the
// difference has no sign. Per ink, at 0, 25, 50, 75 and 100 % (aims 0, 11,
// 15, 12 and 0 points), by hand:
//   cyan    0 13 13 12 0   differences 0 2 2 0 0   mean 4/5 = .8   largest 2
//   magenta 0  9 14 12 0               0 2 1 0 0        3/5 = .6           2
//   yellow  0 10 15 13 0               0 1 0 1 0        2/5 = .4           1
//   black   0 11 15  9 0               0 0 0 3 0        3/5 = .6           3
TEST(TVITest, TVIBelowTheAimCountsAsFarAsTVIAbove)
{
    TVIFixture f(2);
    f.setMeasured(0, {0, 13, 13, 12, 0});
    f.setMeasured(1, {0, 9, 14, 12, 0});
    f.setMeasured(2, {0, 10, 15, 13, 0});
    f.setMeasured(3, {0, 11, 15, 9, 0});
    FakeHost host;
    cCompTest_TVI test(&host);
    test.setReference(datum(f.run));
    test.setSample(datum(f.run));
    cCompResults list;
    test.reportResults(list);
    EXPECT_EQ(texts(list), (QStringList{
                               QStringLiteral("Curve delta-%|Avg d%|Max d%"),
                               QStringLiteral("   Cyan|.8|2.0"),
                               QStringLiteral("   Magenta|.6|2.0"),
                               QStringLiteral("   Yellow|.4|1.0"),
                               QStringLiteral("   Black|.6|3.0"),
                               QString(),
                           }));
    // The difference curve holds the same distances, on the 0..255 scale.
    const cCurve& magenta = *test.magentaDeltaPcurve;
    ASSERT_EQ(magenta.controlCurve2DpointNum0(), 4);
    const double distances[] = {0, 2, 1, 0, 0};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(magenta.controlCurveArray2D(0, j), TVIFixture::steps[j]);
        EXPECT_NEAR(magenta.controlCurveArray2D(1, j), distances[j] * 2.55, 1e-9) << j;
    }
}

TEST(TVITest, aG7SessionGetsNoRows)
{
    TVIFixture f(1);
    FakeHost host;
    cCompTest_TVI test(&host);
    test.setReference(datum(f.run));
    test.setSample(datum(f.run));
    cCompResults list;
    test.reportResults(list);
    EXPECT_TRUE(list.rows.empty());
    EXPECT_EQ(list.graphPage, 2);
}
