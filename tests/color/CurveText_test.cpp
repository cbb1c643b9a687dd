// SPDX-License-Identifier: GPL-3.0-or-later
// Text forms of spectra and the tone curves loaded from the built-in resources.
#include "ResourceFolder.h"
#include "color/Curve.h"
#include "color/CurveGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Joins the values with tabs and adds no trailing tab, so the result can stand as a run of fields
// in the text that defineFromString reads.
QString fields(const std::vector<double>& values)
{
    QStringList out;
    for (double v : values)
        out << QString::number(v);
    return out.join(u'\t');
}

// Matches by substring, so a resource name anywhere in a recorded problem text is enough.
bool hasProblem(const QString& resource)
{
    for (const QString& p : ResourceTexts::problems())
        if (p.contains(resource))
            return true;
    return false;
}

} // namespace

TEST(CurveText, spectralTextForms)
{
    cCurve c;
    c.curveArray1D = {0.5, 12, 0, 0.1234567};
    // Every value is followed by a tab, the last one too. Whole numbers keep ".0", and 0.1234567
    // is rounded to 0.123457.
    EXPECT_EQ(c.asRawString(), QStringLiteral("0.5\t12.0\t0.0\t0.123457\t"));
    // The header holds the count 4, the start 380 and the step 10. The values follow, with no
    // trailing tab.
    EXPECT_EQ(c.asLDspec(), QStringLiteral("4\t380\t10\t0.5\t12.0\t0.0\t0.123457"));
    EXPECT_EQ(cCurve().asLDspec(), QStringLiteral("0\t380\t10"));
    EXPECT_EQ(cCurve().asRawString(), QString());
}

TEST(CurveText, spectraFromFields)
{
    std::vector<double> percent;
    for (int i = 0; i < 34; ++i)
        percent.push_back(85.2 * i / 33);
    cCurve c;
    // Field 2 skips the "id" field. A start of 400 lands at index (400 - 380) / 10 = 2, so indices
    // 0 and 1 stay zero. The divisor 100 turns 85.2 into 0.852. The array holds 36 entries
    // whatever the count.
    ASSERT_TRUE(c.defineFromString(QStringLiteral("id\t") + fields(percent), 2, 34, 400, 100));
    ASSERT_EQ(c.curveArray1D.size(), 36u);
    EXPECT_EQ(c.curveArray1D[0], 0.0);
    EXPECT_EQ(c.curveArray1D[1], 0.0);
    EXPECT_NEAR(c.curveArray1D[35], 0.852, 1e-12);

    std::vector<double> fractions(31, 0.25);
    // Starting at 380, the 31 values fill indices 0 to 30, and 31 to 35 stay zero.
    ASSERT_TRUE(c.defineFromString(fields(fractions), 1, 31, 380, 1));
    ASSERT_EQ(c.curveArray1D.size(), 36u);
    EXPECT_EQ(c.curveArray1D[30], 0.25);
    EXPECT_EQ(c.curveArray1D[31], 0.0);

    // The "specLD" text reads back to six decimals.
    std::vector<double> values;
    for (int i = 0; i < 36; ++i)
        values.push_back(std::sin(i) * 0.4 + 0.5);
    c.curveArray1D = values;
    cCurve back;
    // asLDspec puts its three header fields first, so the values begin at field 4.
    ASSERT_TRUE(back.defineFromString(c.asLDspec(), 4, 36, 380, 1));
    for (std::size_t i = 0; i < 36; ++i)
        EXPECT_NEAR(back.curveArray1D[i], values[i], 5e-7);

    // Refused: unchanged.
    EXPECT_FALSE(back.defineFromString(fields(fractions), 1, 32, 380, 1));
    // A start of 395 falls between the 10-step wavelengths.
    EXPECT_FALSE(back.defineFromString(fields(fractions), 1, 31, 390 + 5, 1));
    EXPECT_FALSE(back.defineFromString(fields(fractions), 0, 31, 380, 1));
    EXPECT_FALSE(back.defineFromString(fields(fractions), 1, 31, 380, -1));
    // A count this large is refused outright.
    EXPECT_FALSE(back.defineFromString(fields(fractions), 1, std::numeric_limits<int>::max(), 390, 1));
    // After the refusals the curve still holds the values read back from the "specLD" text.
    EXPECT_NEAR(back.curveArray1D[0], values[0], 5e-7);
}

TEST(CurveText, drawnLineGraph)
{
    cCurve c;
    c.curveArray1D = {0, 0.5, 1};
    // Each adjacent pair of values gives one segment. Here x advances by 300 / 3 = 100 per point,
    // and y is 100 * (1 - v / 1), so 0.5 gives 50.
    QList<QLine> lines = c.drawCurveLines(300, 100);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QLine(0, 100, 100, 50));
    EXPECT_EQ(lines[1], QLine(100, 50, 200, 0)); // 1 on the top edge
    c.curveArray1D = {40, 80};
    lines = c.drawCurveLines(200, 100);
    EXPECT_EQ(lines[0], QLine(0, 50, 100, 0)); // the largest value on the top edge
}

TEST(CurveText, grayBalanceAndReferenceCurves)
{
    ResourceFolder resources;
    cCurve my2c;
    ASSERT_TRUE(my2c.load(u"my2c")); // CR line ends, a header line
    ASSERT_EQ(my2c.controlCurve2DpointNum0(), 24);
    EXPECT_EQ(my2c.controlCurveArray2D(0, 24), 255.0);
    // Index 12 of the 25 points sits at x 127.5, and its y is 1.25 times that.
    EXPECT_NEAR(my2c.controlCurveArray2D(1, 12), 127.5 * 1.25, 1e-9);

    // A short file is malformed: reported once, nothing appended, never zeros.
    cCurve c2my;
    EXPECT_FALSE(c2my.load(u"C2MY"));
    EXPECT_TRUE(c2my.empty());
    EXPECT_TRUE(hasProblem(QStringLiteral("C2MYcurve.txt")));
    // The count is taken after the first failure so the repeat can be checked against it.
    const int problems = static_cast<int>(ResourceTexts::problems().size());
    EXPECT_FALSE(c2my.load(u"C2MY"));
    // A second failing load of the same resource adds no new problem entry.
    EXPECT_EQ(ResourceTexts::problems().size(), problems);
    EXPECT_FALSE(c2my.load(u"K2MY"));

    resources.writeTable(QStringLiteral("GRAColKcurve.txt"), [](int i) { return 1.0 - i / 300.0; });
    cCurve k;
    ASSERT_TRUE(k.loadGRACoLControlCurve(u"K"));
    EXPECT_EQ(k.controlCurve2DpointNum0(), 255);
    // With 256 rows, row i becomes point i, so point 128 carries the table's value at 128.
    EXPECT_EQ(k.controlCurveArray2D(1, 128), 1.0 - 128 / 300.0);
    EXPECT_EQ(k.Yat50, 1.0 - 128 / 300.0); // line 129
    EXPECT_EQ(k.GRACoLcurveType, QStringLiteral("K"));
    ASSERT_TRUE(k.loadGRACoLControlCurve(u"K"));
    // Loading again appends 256 more points to the curve instead of replacing them.
    EXPECT_EQ(k.controlCurve2DpointNum0(), 511);

    cCurve cmy; // GRAColCMYcurve.txt is not there
    EXPECT_FALSE(cmy.loadGRACoLControlCurve(u"CMY"));
    EXPECT_TRUE(cmy.empty());
    EXPECT_TRUE(cmy.GRACoLcurveType.isEmpty());
    EXPECT_TRUE(hasProblem(QStringLiteral("GRAColCMYcurve.txt")));
}

TEST(CurveText, isoTVICurves)
{
    ResourceFolder resources;
    resources.writeTable(QStringLiteral("ISO_B.txt"), [](int i) { return i == 128 ? 17.5 : i / 20.0; });
    cCurve b;
    b.appendControlPoint(1, 1);
    // The point added beforehand is gone afterwards, since exactly 256 points remain. The
    // lower-case "b" still finds ISO_B.txt.
    ASSERT_TRUE(b.loadISOTVICurve(u"b"));
    EXPECT_EQ(b.name, QStringLiteral("ISO_B"));
    EXPECT_EQ(b.controlCurve2DpointNum0(), 255);
    EXPECT_EQ(b.controlCurveArray2D(0, 128), 128.0);
    // Table values are multiplied by 2.55: 17.5 * 2.55 = 44.625.
    EXPECT_NEAR(b.controlCurveArray2D(1, 128), 44.625, 1e-12);

    cCurve g;
    g.name = QStringLiteral("mine");
    EXPECT_FALSE(g.loadISOTVICurve(u"G"));
    // A failed load leaves the name as it was.
    EXPECT_EQ(g.name, QStringLiteral("mine"));

    cCurve c; // ISO_C.txt has a line without a number
    EXPECT_FALSE(c.loadISOTVICurve(u"C"));
    EXPECT_TRUE(c.empty());
    EXPECT_TRUE(hasProblem(QStringLiteral("ISO_C.txt")));

    // New text under the same name is read anew, not served from what was kept.
    resources.writeTable(QStringLiteral("ISO_B.txt"), [](int i) { return i / 10.0; });
    ResourceTexts::setRoot(resources.path());
    cCurve again;
    ASSERT_TRUE(again.loadISOTVICurve(u"B"));
    EXPECT_NEAR(again.controlCurveArray2D(1, 128), 2.55 * 12.8, 1e-12);
}

TEST(CurveText, sharedGrayBalanceCurvesAreLoadedOnce)
{
    ResourceFolder resources;
    // The shared curve is fetched once before its file is removed, and again after.
    const std::shared_ptr<cCurve> first = curveGlobals::gMY2Ccurve();
    resources.remove(QStringLiteral("MY2Ccurve.txt"));
    const std::shared_ptr<cCurve> second = curveGlobals::gMY2Ccurve();
    // Both calls return the same object, so the second call did not read the removed file.
    EXPECT_EQ(first, second);
    ASSERT_EQ(first->controlCurve2DpointNum0(), 24);
    EXPECT_NEAR(first->lookup(127.5), 127.5 * 1.25, 1e-9);
    EXPECT_TRUE(curveGlobals::gC2MYcurve()->empty()); // the malformed fixture gives no points
    // On a curve without points, lookup returns -1.
    EXPECT_EQ(curveGlobals::gC2MYcurve()->lookup(10), -1.0);
}
