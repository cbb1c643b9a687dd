// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/PhotoshopCurvesWriter.h"

#include "ExportTestSupport.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ExportTest;

namespace {

// Reads a hex fixture: words separated by blanks, '#' comments.
QByteArray hexFixture(const QString& name)
{
    const QString text = QString::fromUtf8(readFile(TestPaths::testData(QStringLiteral("export/") + name)));
    QByteArray hex;
    for (QString line : text.split(u'\n')) {
        line = line.section(u'#', 0, 0);
        line.remove(QRegularExpression(QStringLiteral("\\s")));
        hex += line.toLatin1();
    }
    return QByteArray::fromHex(hex);
}

// The curves the fixture was worked out for: one plain, one with a
// fraction in every value, the cut of 200.6 at ink 204, and one that runs
// beyond both ends of the ink range.
cCurveExportInput fixtureRun()
{
    cCurveExportInput in;
    in.cyan = identity();
    in.magenta = curve({{0, 0.25}, {255, 127.75}});
    in.yellow = curve({{0, 0}, {204, 200.6}, {255, 255}});
    in.black = curve({{0, -10.3}, {255, 289.7}});
    return in;
}

quint16 wordAt(const QByteArray& bytes, int offset)
{
    return static_cast<quint16>((static_cast<quint8>(bytes[offset]) << 8) |
                                static_cast<quint8>(bytes[offset + 1]));
}

} // namespace

TEST(PhotoshopCurves, MatchesTheHandBuiltFile)
{
    const QByteArray expected = hexFixture(QStringLiteral("four-curves.acv.hex"));
    ASSERT_EQ(expected.size(), 278);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("untitled curves.acv"));
    const ExportResult result = PhotoshopCurvesWriter::exportOutputCurvesAsPScurves(fixtureRun(), path);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(readFile(path).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

TEST(PhotoshopCurves, OptionsThatDoNotApplyLeaveTheFileAlone)
{
    const QByteArray plain = PhotoshopCurvesWriter::build(fixtureRun(), nullptr);
    ASSERT_EQ(plain.size(), 278);

    cCurveExportInput other = fixtureRun();
    other.outputCurvesAsDelta = true;
    other.displayAsMeasured = true;
    other.cyanDisplay = curve({{0, 255}, {255, 0}}); // display curves are not read
    other.outputCurvePoints = {0, 127.5};            // nor are the control points
    EXPECT_EQ(PhotoshopCurvesWriter::build(other, nullptr), plain);
}

TEST(PhotoshopCurves, GrayBalanceOffCopiesCyanIntoMagentaAndYellow)
{
    cCurveExportInput in = fixtureRun();
    in.doGrayBalance = false;
    in.magenta = nullptr; // never read with gray balance off
    const QByteArray bytes = PhotoshopCurvesWriter::build(in, nullptr);
    ASSERT_EQ(bytes.size(), 278);
    const QByteArray cyan = bytes.mid(14, 66);
    EXPECT_EQ(bytes.mid(80, 66), cyan);
    EXPECT_EQ(bytes.mid(146, 66), cyan);
    EXPECT_NE(bytes.mid(212, 66), cyan);
    for (int j = 0; j < 16; ++j) // identity: outputs equal inputs
        EXPECT_EQ(wordAt(bytes, 16 + 4 * j), wordAt(bytes, 18 + 4 * j));
}

TEST(PhotoshopCurves, RefusesMissingCurvesAndReportsWriteFailures)
{
    QTemporaryDir dir;
    cCurveExportInput noBlack = fixtureRun();
    noBlack.black = std::make_shared<cCurve>(); // not calculated
    const QString path = dir.filePath(QStringLiteral("a.acv"));
    ExportResult result = PhotoshopCurvesWriter::exportOutputCurvesAsPScurves(noBlack, path);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Error: "))) << result.message.toStdString();
    EXPECT_FALSE(QFile::exists(path));

    // A folder in the way: nothing is written and the folder stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.acv")));
    result = PhotoshopCurvesWriter::exportOutputCurvesAsPScurves(fixtureRun(),
                                                                 dir.filePath(QStringLiteral("taken.acv")));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(QStringLiteral("taken.acv")));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken.acv"))).isDir());

    // No path (the dialog was cancelled): nothing happens.
    EXPECT_TRUE(PhotoshopCurvesWriter::exportOutputCurvesAsPScurves(fixtureRun(), QString()).ok);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}
