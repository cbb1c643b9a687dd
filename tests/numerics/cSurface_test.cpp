// SPDX-License-Identifier: GPL-3.0-or-later
// The gray-balance slice: building, moving, interpolating and averaging
// slices, corner lightness, hue angles and the raw-slice text file.
#include "SliceFixtures.h"
#include "support/TestPaths.h"

#include "numerics/NumericsError.h"
#include "numerics/cSurface.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>

namespace {

cSurface numberedSlice(int count = 25)
{
    // Patch i: a* = i, b* = -i, C = 2i, M = 3i, Y = 4i, CIE Y = i / 100.
    cSurface s;
    for (int i = 0; i < count; ++i)
        s.addPoint(i, -i, 2 * i, 3 * i, 4 * i, i / 100.0);
    return s;
}

} // namespace

TEST(cSurface, buildsPatchByPatchOnTheGrid)
{
    cSurface s;
    EXPECT_EQ(s.pointNum0(), -1);
    EXPECT_EQ(s.cyan, 0.0);
    EXPECT_FALSE(s.avgPinwheel);
    EXPECT_TRUE(s.useSlice);
    EXPECT_TRUE(s.comments.isEmpty());

    s = numberedSlice();
    EXPECT_EQ(s.pointNum0(), 24);
    // Patch 12 is the thirteenth appended, at grid position (2, 2).
    EXPECT_EQ(s.pointValxy(cSurface::RowM, 2, 2), 36.0);
    EXPECT_EQ(s.pointValxy(cSurface::RowA, 1, 0), 1.0);
    EXPECT_EQ(s.pointValxy(cSurface::RowCIEY, 4, 4), 0.24);

    s.cyan = 40;
    s.comments = QStringLiteral("note");
    s.clearAllPoints();
    EXPECT_EQ(s.pointNum0(), -1);
    s.addPoint(7, 8, 9, 10, 11, 0.5);
    EXPECT_EQ(s.point(cSurface::RowA, 0), 7.0);
    EXPECT_EQ(s.cyan, 40.0);
    EXPECT_EQ(s.comments, QStringLiteral("note"));
}

TEST(cSurface, readsOutsideTheTableRaise)
{
    const cSurface s = numberedSlice(3);
    EXPECT_THROW((void)s.pointValxy(0, 3, 0), NumericsError); // patch 3 of a 3-patch slice
    EXPECT_THROW((void)s.pointValxy(6, 0, 0), NumericsError);
    EXPECT_THROW((void)s.pointValxy(0, 5, 0), NumericsError); // x beyond the grid, even if in the table
    EXPECT_THROW((void)s.point(0, -1), NumericsError);
    try {
        (void)s.pointValxy(0, 0, 1);
        FAIL();
    } catch (const NumericsError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("[cSurface:pointValxy] Index out of range!"));
    }
}

TEST(cSurface, correctSliceMovesEveryPatchByTheCentresDifferences)
{
    cSurface s = numberedSlice();
    // Centre patch 12: a* 12, b* -12, M 36, Y 48, CIE Y 0.12.
    s.correctSlice(12, 1.0, 2.0, 30.0, 50.0, 0.2);
    for (int i = 0; i <= 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(s.point(cSurface::RowA, i), i - 11.0);
        EXPECT_DOUBLE_EQ(s.point(cSurface::RowB, i), -i + 14.0);
        EXPECT_EQ(s.point(cSurface::RowC, i), 2.0 * i); // C never moves
        EXPECT_DOUBLE_EQ(s.point(cSurface::RowM, i), 3.0 * i - 6.0);
        EXPECT_DOUBLE_EQ(s.point(cSurface::RowY, i), 4.0 * i + 2.0);
        EXPECT_NEAR(s.point(cSurface::RowCIEY, i), i / 100.0 + 0.08, 1e-15);
    }
    EXPECT_EQ(s.point(cSurface::RowA, 12), 1.0);
    EXPECT_EQ(s.point(cSurface::RowCIEY, 12), 0.2);

    // Indices outside the slice change nothing.
    const cSurface before = s;
    for (int bad : {25, -1}) {
        s.correctSlice(bad, 100, 100, 100, 100, 100);
        for (int i = 0; i <= 24; ++i)
            EXPECT_EQ(s.point(cSurface::RowA, i), before.point(cSurface::RowA, i));
    }
    // Patch 24 may serve as the centre.
    s.correctSlice(24, 0, 0, 0, 0, 0);
    EXPECT_EQ(s.point(cSurface::RowM, 24), 0.0);
}

TEST(cSurface, createVirtualSliceInterpolatesByCyanLevel)
{
    cSurface lower, upper;
    for (int i = 0; i < 25; ++i) {
        lower.addPoint(i, 1, 40, 10, 20, 0.5);
        upper.addPoint(i + 2, 3, 80, 30, 60, 0.3);
    }
    struct Case
    {
        double cyan, a0, b, M, Y, cieY;
    } cases[] = {
        {40, 0, 1, 10, 20, 0.5},  // lower's own level
        {60, 1, 2, 20, 40, 0.4},  // midway: the means
        {80, 2, 3, 30, 60, 0.3},  // upper's level
        {100, 3, 4, 40, 80, 0.2}, // beyond: linear extrapolation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cyan);
        cSurface v;
        v.createVirtualSlice(lower, upper, c.cyan);
        EXPECT_EQ(v.cyan, c.cyan);
        ASSERT_EQ(v.pointNum0(), 24);
        EXPECT_NEAR(v.point(cSurface::RowA, 0), c.a0, 1e-12);
        EXPECT_NEAR(v.point(cSurface::RowA, 24), c.a0 + 24, 1e-12);
        EXPECT_NEAR(v.point(cSurface::RowB, 5), c.b, 1e-12);
        EXPECT_EQ(v.point(cSurface::RowC, 7), c.cyan);
        EXPECT_NEAR(v.point(cSurface::RowM, 9), c.M, 1e-12);
        EXPECT_NEAR(v.point(cSurface::RowY, 9), c.Y, 1e-12);
        EXPECT_NEAR(v.point(cSurface::RowCIEY, 9), c.cieY, 1e-12);
    }

    // Appends after the patches a slice holds already.
    cSurface grown = numberedSlice(2);
    grown.createVirtualSlice(lower, upper, 60);
    EXPECT_EQ(grown.pointNum0(), 26);
    EXPECT_EQ(grown.point(cSurface::RowM, 1), 3.0);

    // Two slices of one level: lower's values, never infinities.
    cSurface same;
    same.createVirtualSlice(lower, lower, 70);
    EXPECT_EQ(same.point(cSurface::RowM, 3), 10.0);
    EXPECT_EQ(same.point(cSurface::RowC, 3), 70.0);

    // An upper slice too small raises before anything changes.
    cSurface target;
    target.cyan = 5;
    EXPECT_THROW(target.createVirtualSlice(lower, numberedSlice(3), 60), NumericsError);
    EXPECT_EQ(target.cyan, 5.0);
    EXPECT_EQ(target.pointNum0(), -1);
}

TEST(cSurface, averagesOverThreeSlices)
{
    cSurface first, own, second;
    for (int i = 0; i < 25; ++i) {
        first.addPoint(1, 2, 10, 20, 30, 0.1);
        own.addPoint(4, 5, 40, 50, 60, 0.4);
        second.addPoint(7, 8, 70, 80, 90, 0.7);
    }
    cSurface ab = own;
    ab.averageABvalues(first, second);
    EXPECT_EQ(ab.point(cSurface::RowA, 6), 4.0);
    EXPECT_EQ(ab.point(cSurface::RowB, 6), 5.0);
    EXPECT_EQ(ab.point(cSurface::RowC, 6), 40.0);
    EXPECT_EQ(ab.point(cSurface::RowCIEY, 6), 0.4);

    ab = own;
    ab.averageABvalues(first, first);
    EXPECT_EQ(ab.point(cSurface::RowA, 0), 2.0);

    cSurface cmy = own;
    cmy.averageCMYvalues(first, second);
    EXPECT_EQ(cmy.point(cSurface::RowA, 6), 4.0); // a*, b* and CIE Y stay
    EXPECT_EQ(cmy.point(cSurface::RowB, 6), 5.0);
    EXPECT_EQ(cmy.point(cSurface::RowC, 6), 40.0);
    EXPECT_EQ(cmy.point(cSurface::RowM, 6), 50.0);
    EXPECT_EQ(cmy.point(cSurface::RowY, 6), 60.0);
    EXPECT_EQ(cmy.point(cSurface::RowCIEY, 6), 0.4);

    cSurface small = own;
    EXPECT_THROW(small.averageABvalues(first, numberedSlice(3)), NumericsError);
    EXPECT_EQ(small.point(cSurface::RowA, 0), 4.0); // nothing rewritten
}

TEST(cSurface, avgLvalueReadsTheFourCorners)
{
    struct Case
    {
        double c0, c4, c20, c24, Lstar;
    } cases[] = {
        {1, 1, 1, 1, 100},
        // Mean 0.2: 116 * 0.2^(1/3) - 16.
        {0.1, 0.2, 0.3, 0.2, 116 * std::cbrt(0.2) - 16},
        // Mean 0.001 is on the linear branch: kappa * Y.
        {0.001, 0.002, 0.0, 0.001, 903.2962962962963 * 0.001},
    };
    for (const Case& c : cases) {
        cSurface t; // the other 21 patches do not matter
        for (int i = 0; i < 25; ++i) {
            const double Y = i == 0 ? c.c0 : i == 4 ? c.c4 : i == 20 ? c.c20 : i == 24 ? c.c24 : 0.9;
            t.addPoint(0, 0, 0, 0, 0, Y);
        }
        EXPECT_NEAR(t.avgLvalue(), c.Lstar, 1e-12);
    }
    EXPECT_THROW((void)numberedSlice(24).avgLvalue(), NumericsError);
}

TEST(cSurface, hueAngleRunsFromZeroTo360)
{
    struct Case
    {
        double x, y, degrees;
    } cases[] = {
        {1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}, {0, 0, 0}, {1, 1, 45}, {-1, -1, 225},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(cSurface::hueAngle(c.x, c.y), c.degrees, 1e-12) << c.x << "," << c.y;
    const double justBelow = cSurface::hueAngle(1, -1e-9);
    EXPECT_LT(justBelow, 360.0);
    EXPECT_GT(justBelow, 359.999);
}

// The raw-slice file of three slices (two patches, none, one patch) against
// a hand-written file: percentages C/2.55 (255 -> 100, 127.5 -> 50, and
// 76.5 -> 30.000000000000004, the nearest double of 76.5/2.55 in the
// shortest text that reads back exactly), K always 0, L* of CIE Y (1 -> 100,
// 0.125 -> 42, 0.008856451679035631 -> 8 on the linear branch), prefixes by
// the slice's position.
TEST(cSurface, rawSliceFileMatchesTheGoldenFile)
{
    cSurface a, empty, c;
    a.addPoint(1.5, -2.25, 255, 127.5, 0, 1.0);
    a.addPoint(-0.5, 3, 25.5, 51, 204, 0.125);
    c.addPoint(0, 0, 12.75, 0, 76.5, 0.008856451679035631);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("raw.txt"));
    QString error;
    ASSERT_TRUE(cSurface::saveRawSlices(path, {&a, &empty, &c}, &error)) << error.toStdString();

    QFile written(path), golden(TestPaths::testData(QStringLiteral("numerics/raw_slices.txt")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), golden.readAll().toStdString());

    // A missing stream writes nothing and does not fail.
    a.writeSlice(nullptr, QStringLiteral("X"));
    // A path that cannot be written reports an error.
    EXPECT_FALSE(
        cSurface::saveRawSlices(dir.filePath(QStringLiteral("no/such/folder/raw.txt")), {&a}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(cSurface, fullSliceWritesTwentyFiveLines)
{
    const cSurface s = SliceFixtures::affineSlice();
    QString text;
    QTextStream stream(&text);
    s.writeSlice(&stream, QStringLiteral("BBB"));
    stream.flush();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 25);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("BBB0\t")));
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("BBB24\t")));
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 8);
        EXPECT_EQ(fields[4], QStringLiteral("0"));
    }
}
