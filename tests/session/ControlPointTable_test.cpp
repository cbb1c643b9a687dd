// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/ControlPointTable.h"

#include "color/Curve.h"
#include "session/cSessionDocCurve.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A run with final curves but no calculation behind them: C = x + 1.275
// (+0.5 %), M = x - 8.8128 (-3.456 %), Y = x, K = 0.5 x.
void giveCurves(cSessionDocCurve& run, std::vector<double> points)
{
    // Marks an aggregate as available and gives each channel one curve object shared by its points
    // curve and its display twin, so the table can be read without any calculation.
    run.agListAvailable = true;
    run.CgrayCurvePts = run.CgrayCurvePtsDisplay = curveOf({{0, 1.275}, {255, 256.275}});
    run.MgrayCurvePts = run.MgrayCurvePtsDisplay = curveOf({{0, -8.8128}, {255, 246.1872}});
    run.YgrayCurvePts = run.YgrayCurvePtsDisplay = curveOf({{0, 0}, {255, 255}});
    run.KgrayCurvePts = run.KgrayCurvePtsDisplay = curveOf({{0, 0}, {255, 127.5}});
    run.outputCurvePoints = std::move(points);
}

} // namespace

TEST(ControlPointTable, rowsShowPercentsWithoutLeadingZeros)
{
    cSessionDocCurve run;
    EXPECT_TRUE(ControlPointTable::rows(run).empty()); // no curves yet

    // The delta view at 0: C +0.5 % ".50", M -3.456 % "-3.46", entry ".0".
    giveCurves(run, {0.0, 127.49999999999999});
    // The options are edited on a copy and handed back, and setOptions must report that the run
    // took them.
    cRunOptions options = run.options();
    options.outputCurvesAsDelta = true;
    ASSERT_TRUE(run.setOptions(options));
    // Each row holds the entry percent and then C, M, Y and K. The second point,
    // 127.49999999999999, is 50 % of 255 as the double product gives it.
    std::vector<ControlPointRow> rows = ControlPointTable::rows(run);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].pointIndex, 0);
    EXPECT_EQ(rows[0].texts,
              (std::array<QString, 5>{QStringLiteral(".0"), QStringLiteral(".50"), QStringLiteral("-3.46"),
                                      QStringLiteral(".00"), QStringLiteral(".00")}));
    // At 50 %: K is 25 % below the entry.
    EXPECT_EQ(rows[1].texts,
              (std::array<QString, 5>{QStringLiteral("50.0"), QStringLiteral(".50"), QStringLiteral("-3.46"),
                                      QStringLiteral(".00"), QStringLiteral("-25.00")}));

    // The absolute view: C at 50 % is 50.5 %, K 25 %.
    options.outputCurvesAsDelta = false;
    ASSERT_TRUE(run.setOptions(options));
    rows = ControlPointTable::rows(run);
    // Absolute M at 50 % is (127.5 - 8.8128) / 2.55 = 46.544, shown as 46.54. K is 127.5 / 2 =
    // 63.75, which is 25 %.
    EXPECT_EQ(rows[1].texts, (std::array<QString, 5>{QStringLiteral("50.0"), QStringLiteral("50.50"),
                                                     QStringLiteral("46.54"), QStringLiteral("50.00"),
                                                     QStringLiteral("25.00")}));
}

TEST(ControlPointTable, withoutGrayBalanceBothViewsShowCyanInTheColourColumns)
{
    cSessionDocCurve run;
    giveCurves(run, {0.0});
    cRunOptions options = run.options();
    options.doGrayBalance = false;
    ASSERT_TRUE(run.setOptions(options));
    giveCurves(run, {0.0}); // the recalculation without sets dropped them
    // At the 0 % point the delta and absolute texts coincide because the entry subtracts nothing.
    // Equal rows in both views therefore show that cyan's .50 is repeated in the M and Y columns.
    EXPECT_EQ(ControlPointTable::rows(run)[0].texts,
              (std::array<QString, 5>{QStringLiteral(".0"), QStringLiteral(".50"), QStringLiteral(".50"),
                                      QStringLiteral(".50"), QStringLiteral(".00")}));
    options.outputCurvesAsDelta = true;
    ASSERT_TRUE(run.setOptions(options));
    EXPECT_EQ(ControlPointTable::rows(run)[0].texts,
              (std::array<QString, 5>{QStringLiteral(".0"), QStringLiteral(".50"), QStringLiteral(".50"),
                                      QStringLiteral(".50"), QStringLiteral(".00")}));
}

TEST(ControlPointTable, entriesTypedByTheUser)
{
    struct Case
    {
        const char16_t* text;
        std::optional<double> percent;
    };
    // readEntry clamps to 0..100 and accepts leading blanks and a trailing %. It gives no value
    // for text without a number, a lone sign or a lone point.
    const Case cases[] = {
        {u"37.5", 37.5}, {u" 12", 12.0}, {u"150", 100.0}, {u"-5", 0.0}, {u"5%", 5.0}, {u".5", 0.5},
        {u"abc", {}},    {u"", {}},      {u" ", {}},      {u"-", {}},   {u".", {}},   {u"x12", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(ControlPointTable::readEntry(c.text), c.percent);
    }
    // A percent becomes a device value by multiplying by 2.55, so 37.5 x 2.55 = 95.625.
    EXPECT_EQ(ControlPointTable::pointOfPercent(37.5), 95.625);
    EXPECT_EQ(ControlPointTable::pointOfPercent(100.0), 255.0);
}

TEST(ControlPointTable, editsKeepThePointsSortedAndRefuseDuplicates)
{
    // The middle point is 50 x 2.55 as the double product gives it, so an edit to 50 % lands
    // exactly on it.
    const std::vector<double> points{0.0, 127.49999999999999, 255.0};
    // Point 2 (100 %) moved to 37.5 %: sorted in at once.
    EXPECT_EQ(ControlPointTable::editedPoints(points, 2, 37.5),
              (std::vector<double>{0.0, 95.625, 127.49999999999999}));
    // Onto another point: refused; onto its own place: kept.
    EXPECT_FALSE(ControlPointTable::editedPoints(points, 2, 0.0));
    // Point 0 moved to 50 % meets point 1 exactly, because both come from the same product, hence
    // the refusal.
    EXPECT_FALSE(ControlPointTable::editedPoints(points, 0, 50.0));
    EXPECT_EQ(ControlPointTable::editedPoints(points, 1, 50.0), points);
    // Indices outside 0..2, above or below, give no list.
    EXPECT_FALSE(ControlPointTable::editedPoints(points, 3, 10.0));
    EXPECT_FALSE(ControlPointTable::editedPoints(points, -1, 10.0));

    // 10 % becomes 25.5 and is sorted in between 0 and the middle point.
    EXPECT_EQ(ControlPointTable::addedPoints(points, 10.0),
              (std::vector<double>{0.0, 25.5, 127.49999999999999, 255.0}));
    EXPECT_FALSE(ControlPointTable::addedPoints(points, 0.0)); // a second 0 %
    // 100 % is 255, which the list already holds.
    EXPECT_FALSE(ControlPointTable::addedPoints(points, 100.0));

    EXPECT_EQ(ControlPointTable::removedPoints(points, 1), (std::vector<double>{0.0, 255.0}));
    // Removing a point past the end gives no list.
    EXPECT_FALSE(ControlPointTable::removedPoints(points, 3));
}

TEST(ControlPointTable, cellColoursAndSortOrder)
{
    using ControlPointTable::cellBackground;
    // The first argument alternates between rows, with 1 giving a lighter tint. The second picks
    // the column: gray for the entry, then cyan, magenta and yellow tints, and a darker gray for
    // K.
    EXPECT_EQ(cellBackground(0, 0), (RGBColor{240, 240, 240}));
    EXPECT_EQ(cellBackground(1, 0), (RGBColor{245, 245, 245}));
    EXPECT_EQ(cellBackground(0, 1), (RGBColor{225, 255, 255}));
    EXPECT_EQ(cellBackground(1, 1), (RGBColor{236, 255, 255}));
    EXPECT_EQ(cellBackground(0, 2), (RGBColor{255, 225, 255}));
    EXPECT_EQ(cellBackground(1, 3), (RGBColor{255, 255, 236}));
    EXPECT_EQ(cellBackground(0, 4), (RGBColor{225, 225, 225}));

    // Numbers, not texts: "9.0" before "10.0", "-3.46" before ".50".
    EXPECT_EQ(ControlPointTable::compareCells(u"9.0", u"10.0"), -1);
    // compareCells returns -1, 0 or 1 from the numbers in the texts, so a negative delta sorts
    // before a positive one and .0 equals 0.
    EXPECT_EQ(ControlPointTable::compareCells(u".50", u"-3.46"), 1);
    EXPECT_EQ(ControlPointTable::compareCells(u".0", u"0"), 0);

    // The caption switches with the measured flag, and the measured caption is drawn in dark red.
    EXPECT_EQ(ControlPointTable::caption(false), QStringLiteral("\"wanted\" values"));
    EXPECT_EQ(ControlPointTable::caption(true), QStringLiteral("\"measured\" values"));
    EXPECT_EQ(ControlPointTable::captionColor(true), (RGBColor{127, 0, 0}));
}
