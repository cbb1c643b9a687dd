// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "export/CgatsCurvesWriter.h"
#include "export/ChannelTablesWriter.h"
#include "export/MeasurementSetExport.h"
#include "measurement/QVcolorList.h"

#include "ExportTestSupport.h"
#include "foundation/WriteProtection.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <memory>

using namespace ExportTest;

namespace {

// Owning wrapper for an lcms2 IT8 handle: the deleter frees the handle with cmsIT8Free when the
// IT8 pointer goes out of scope, and unique_ptr never calls it for a null handle, so a failed load
// needs no cleanup.
struct IT8Closer
{
    void operator()(void* h) const { cmsIT8Free(h); }
};
using IT8 = std::unique_ptr<void, IT8Closer>;

// lcms2's IT8 reader takes the first line as the sheet type and accepts
// only one or two words there, so the program's creator line is swapped for
// a sheet type; everything after it is read as written.
IT8 loadIT8(const QByteArray& text)
{
    // The exact first line the writer puts out, newline included; any other first line makes
    // loadIT8 return null instead of guessing at the layout.
    const QByteArray creator = "\"File created by Tonvale2\"\n";
    if (!text.startsWith(creator))
        return nullptr;
    // Only the first line is replaced, so the field count, data format and data rows reach the
    // reader byte for byte as the writer made them.
    const QByteArray sheet = "CGATS.17\n" + text.mid(creator.size());
    return IT8(cmsIT8LoadFromMem(nullptr, sheet.constData(), static_cast<cmsUInt32Number>(sheet.size())));
}

// Percent values of the linear run (see ExportTestSupport.h).
constexpr std::array<std::array<double, 4>, 5> kLinearPercent{{
    {0, 0, 0, 4},
    {25, 20, 22.5, 28},
    {50, 40, 45, 52},
    {75, 60, 67.5, 76},
    {100, 80, 90, 100},
}};

// Column names in the same order as the four values of each kLinearPercent row, so kFields[ch] and
// kLinearPercent[row][ch] name the same ink.
const char* const kFields[4] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};

} // namespace

TEST(CgatsCurves, AnIndependentReaderGetsTheCurveValuesBack)
{
    // One writer setting per case; the tolerance is half a unit in the last written place, 0.005
    // for two places and 0.00005 for four, so only rounding may separate the read value from the
    // expected one.
    struct Case
    {
        const char* what;
        bool delta;
        int precision;
        double tolerance;
    };
    for (const Case& c : {Case{"percent", false, 2, 0.005}, Case{"delta", true, 2, 0.005},
                          Case{"four places", false, 4, 0.00005}}) {
        SCOPED_TRACE(c.what);
        cCurveExportInput in = linearRun();
        in.outputCurvesAsDelta = c.delta;
        in.savingPrecision = c.precision;
        QString error;
        const QByteArray text = CgatsCurvesWriter::build(in, &error);
        ASSERT_FALSE(text.isEmpty()) << error.toStdString();

        IT8 it8 = loadIT8(text);
        ASSERT_TRUE(it8) << text.toStdString();
        // Making SampleID the index column lets the rows be looked up by their ids A0 to A4 below,
        // whatever their order in the file.
        ASSERT_TRUE(cmsIT8SetIndexColumn(it8.get(), "SampleID"));
        EXPECT_EQ(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_SETS"), 5.0);
        const double inputs[5] = {0, 25, 50, 75, 100};
        for (int row = 0; row < 5; ++row) {
            const QByteArray id = "A" + QByteArray::number(row);
            for (int ch = 0; ch < 4; ++ch) {
                // In delta mode each value is the output minus the input percentage: row 1 magenta
                // is 20 - 25 = -5, and row 4 black is 100 - 100 = 0.
                const double expected = kLinearPercent[row][ch] - (c.delta ? inputs[row] : 0.0);
                EXPECT_NEAR(cmsIT8GetDataDbl(it8.get(), id.constData(), kFields[ch]), expected, c.tolerance)
                    << id.constData() << " " << kFields[ch];
            }
        }
        // SampleName carries the input percentage with two places and no leading zero, so 0 is
        // written as .00 and 100 as 100.00.
        EXPECT_STREQ(cmsIT8GetData(it8.get(), "A0", "SampleName"), ".00");
        EXPECT_STREQ(cmsIT8GetData(it8.get(), "A4", "SampleName"), "100.00");
    }
}

// The file as the export writes it keeps its quoted creator line first.
// lcms2's CGATS reader takes the first line for the sheet type, one or two
// words outside quotes, and refuses the file as written, from disk or from
// memory. Once that line names a sheet type it reads the rest, and then it
// needs the field count the export writes before the data format.
TEST(CgatsCurves, Lcms2RefusesTheCreatorLineAndNeedsTheFieldCount)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("untitled curves.txt"));
    ASSERT_TRUE(CgatsCurvesWriter::exportOutputCurvesCGATS(linearRun(), path).ok);
    const QByteArray written = readFile(path);
    ASSERT_TRUE(written.startsWith("\"File created by Tonvale2\"\n"));

    // Both lcms2 entry points, from the file on disk and from the same bytes in memory, refuse the
    // file while its quoted creator line comes first.
    EXPECT_EQ(IT8(cmsIT8LoadFromFile(nullptr, QFile::encodeName(path).constData())), nullptr);
    EXPECT_EQ(IT8(cmsIT8LoadFromMem(nullptr, written.constData(), static_cast<cmsUInt32Number>(written.size()))),
              nullptr);

    ASSERT_NE(loadIT8(written), nullptr);
    const QByteArray count = "NUMBER_OF_FIELDS 6\n";
    // The field count must appear exactly once, so that the replace below removes the only copy
    // and the failed load that follows is down to its absence alone.
    ASSERT_EQ(written.count(count), 1);
    QByteArray uncounted = written;
    uncounted.replace(count, "");
    EXPECT_EQ(loadIT8(uncounted), nullptr);
}

TEST(CgatsCurves, OurMeasurementReaderGetsTheCurveValuesBack)
{
    cCurveExportInput in = linearRun();
    QString error;
    const QByteArray text = CgatsCurvesWriter::build(in, &error);
    ASSERT_FALSE(text.isEmpty()) << error.toStdString();

    QVcolorList list;
    // The writer's text goes through the program's own measurement reader under a file name; the
    // test expects colorCount0 to be 4 for the five rows, one less than the row count, and a CMYK
    // source space.
    ASSERT_TRUE(list.readText(text, QStringLiteral("curves.txt"), &error)) << error.toStdString();
    ASSERT_EQ(list.colorCount0(), 4);
    EXPECT_EQ(list.myCDR->sourceSpace, QStringLiteral("CMYK"));
    for (int row = 0; row < 5; ++row)
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(list.colorN(row)->c(0, ch + 1), kLinearPercent[row][ch], 0.005) << row << " " << ch;
}

TEST(CgatsCurves, WholeFileWithGrayBalanceOffAndWholeNumbers)
{
    cCurveExportInput in = linearRun();
    // With gray balance off the expected rows give magenta and yellow the cyan value, so clearing
    // the magenta curve makes no difference to the output.
    in.doGrayBalance = false;
    in.magenta = nullptr;
    in.savingPrecision = 0;
    // Points are on the 0 to 255 scale: 127.5 is written as the 50.00 sample, and the display
    // curve below maps it to 63.75, which is 25 percent of 255.
    in.outputCurvePoints = {0, 127.5};
    in.outputFileHeaderLines = {QStringLiteral("# job 4711")};
    // Measured values select the display curves and the header line 'Measured'; the RunInformation
    // test without this setting gets 'Wanted'.
    in.displayAsMeasured = true;
    // The display curves are what this format reads.
    in.cyanDisplay = curve({{0, 0}, {255, 127.5}});

    const QByteArray expected = "\"File created by Tonvale2\"\n"
                                "# job 4711\n"
                                "#\n"
                                "# Tonvale2 Run Information\n"
                                "#\n"
                                "# Run: Run 1 - Calibration\n"
                                "# Based On: <none>\n"
                                "#\n"
                                "# Values in this file are 'Measured'\n"
                                "#\n"
                                "# Gray Balance: Off\n"
                                "#\n"
                                "NUMBER_OF_FIELDS 6\n"
                                "BEGIN_DATA_FORMAT\n"
                                "SampleID\tSampleName\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\n"
                                "END_DATA_FORMAT\n"
                                "NUMBER_OF_SETS 2\n"
                                "BEGIN_DATA\n"
                                "A0\t\".00\"\t0\t0\t0\t4\n"
                                "A1\t\"50.00\"\t25\t25\t25\t52\n"
                                "END_DATA\n";
    // The whole output is compared as one string, so any change to header order, tabs, quoting or
    // line endings fails here; with precision 0 the ink values have no decimals while SampleName
    // keeps two places.
    EXPECT_EQ(CgatsCurvesWriter::build(in, nullptr).toStdString(), expected.toStdString());
}

TEST(CgatsCurves, RunInformationWithGrayBalanceOn)
{
    cCurveExportInput in = linearRun();
    in.basedOnName = QStringLiteral("Run 1 - Calibration");
    // The expected text reads "Run  2": the carriage return and the line feed each become a space,
    // so the run name stays on its comment line.
    in.runName = QStringLiteral("Run\r\n2"); // a line break never leaves the comment
    in.featherOffStart100 = 37.5;
    in.featherOffStop100 = 50;
    in.grayAimCustom = true;
    // Media aims are written with two places and no leading zero, 0.5 as .50 and -3.2 as -3.20,
    // joined by " / ".
    in.mediaAimA = 0.5;
    in.mediaAimB = -3.2;
    const QString text = QString::fromUtf8(CgatsCurvesWriter::build(in, nullptr));
    EXPECT_TRUE(text.contains(QStringLiteral("# Run: Run  2\n# Based On: Run 1 - Calibration\n#\n"
                                             "# Values in this file are 'Wanted'\n#\n"
                                             "# Gray Balance: On\n"
                                             "#    reduced after 37.5%\n"
                                             "#    until 50%\n"
                                             "#    media white values: Supplied\n"
                                             "#    media aim points: .50 / -3.20\n"
                                             "#\nNUMBER_OF_FIELDS 6\nBEGIN_DATA_FORMAT\n")))
        << text.toStdString();
}

TEST(CgatsCurves, NothingToWriteIsReportedAndCreatesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("untitled curves.txt"));
    cCurveExportInput in = linearRun();
    // Without output points there are no rows to write: the export fails with a message and leaves
    // no file at the path.
    in.outputCurvePoints.clear();
    ExportResult result = CgatsCurvesWriter::exportOutputCurvesCGATS(in, path);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    in = linearRun();
    // A missing cyan curve is refused the same way; the successful run after it shows the path
    // itself was usable all along.
    in.cyan = nullptr;
    result = CgatsCurvesWriter::exportOutputCurvesCGATS(in, path);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(CgatsCurvesWriter::exportOutputCurvesCGATS(linearRun(), path).ok);
    EXPECT_TRUE(readFile(path).startsWith("\"File created by Tonvale2\"\n"));
}

TEST(ChannelTables, OneFilePerInkWithTheCgatsValues)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("untitled curve set"));
    cCurveExportInput in = linearRun();
    ASSERT_TRUE(ChannelTablesWriter::exportOutputCurvesSingleRaw(in, folder).ok);
    // Each table line is input percent, a tab, then output percent with two places; the values
    // match the CGATS columns of the same run.
    EXPECT_EQ(
        QString::fromUtf8(readFile(folder + QStringLiteral("/untitled curve set Cyan.txt"))).toStdString(),
        ".00\t.00\n25.00\t25.00\n50.00\t50.00\n75.00\t75.00\n100.00\t100.00\n");
    EXPECT_EQ(
        QString::fromUtf8(readFile(folder + QStringLiteral("/untitled curve set Magenta.txt"))).toStdString(),
        ".00\t.00\n25.00\t20.00\n50.00\t40.00\n75.00\t60.00\n100.00\t80.00\n");
    EXPECT_EQ(
        QString::fromUtf8(readFile(folder + QStringLiteral("/untitled curve set Yellow.txt"))).toStdString(),
        ".00\t.00\n25.00\t22.50\n50.00\t45.00\n75.00\t67.50\n100.00\t90.00\n");
    EXPECT_EQ(
        QString::fromUtf8(readFile(folder + QStringLiteral("/untitled curve set Black.txt"))).toStdString(),
        ".00\t4.00\n25.00\t28.00\n50.00\t52.00\n75.00\t76.00\n100.00\t100.00\n");

    // Again into the same folder, gray balance off, delta, whole numbers:
    // the files are replaced and magenta and yellow repeat cyan.
    in.doGrayBalance = false;
    in.outputCurvesAsDelta = true;
    in.savingPrecision = 0;
    // Cyan now maps 255 to 204, i.e. 80 percent, so at 25 percent input the output is 20 and the
    // delta written with no decimals is -5.
    in.cyan = curve({{0, 0}, {255, 204}});
    ASSERT_TRUE(ChannelTablesWriter::exportOutputCurvesSingleRaw(in, folder).ok);
    const QByteArray cyan = readFile(folder + QStringLiteral("/untitled curve set Cyan.txt"));
    EXPECT_EQ(cyan.toStdString(), ".00\t0\n25.00\t-5\n50.00\t-10\n75.00\t-15\n100.00\t-20\n");
    EXPECT_EQ(readFile(folder + QStringLiteral("/untitled curve set Magenta.txt")), cyan);
    EXPECT_EQ(readFile(folder + QStringLiteral("/untitled curve set Yellow.txt")), cyan);
    // Exactly four files after the second export: the tables were replaced under the same names,
    // not added beside the first set.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
}

TEST(ChannelTables, EmptyTablesWithoutPointsAndAFileInTheWayIsRefused)
{
    QTemporaryDir dir;
    cCurveExportInput in = linearRun();
    in.outputCurvePoints.clear();
    const QString folder = dir.filePath(QStringLiteral("set"));
    // With no points the export still succeeds, creating four empty tables named after the folder.
    ASSERT_TRUE(ChannelTablesWriter::exportOutputCurvesSingleRaw(in, folder).ok);
    for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"}) {
        const QFileInfo table(folder + QStringLiteral("/set ") + QLatin1String(ink) + QStringLiteral(".txt"));
        EXPECT_TRUE(table.exists()) << ink;
        EXPECT_EQ(table.size(), 0) << ink;
    }

    const QString file = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(writeFile(file, "keep"));
    // The target path is an existing plain file, so the export is refused with a "not a folder"
    // message and the file keeps its contents.
    const ExportResult result = ChannelTablesWriter::exportOutputCurvesSingleRaw(linearRun(), file);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(QStringLiteral("not a folder")));
    EXPECT_EQ(readFile(file), "keep");
}

// On a full disk no table is written: the folders the export made go again
// (a folder that was there stays), and the message gives the reason. Over an
// earlier set, a disk that fills up after the first table leaves all four
// tables of that set, and the user's other files, as they were.
TEST(ChannelTables, AFailedExportTakesBackTheFoldersItMadeAndChangesNoTable)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("jobs/untitled curve set"));
    const QString there = dir.filePath(QStringLiteral("there"));
    ASSERT_TRUE(QDir().mkpath(there));
    {
        // Every export inside this scope fails with the system's "No space left on device" reason;
        // the same messages are checked for a new nested folder and for an existing one.
        ScopedFullDisk full;
        for (const QString& target : {folder, there}) {
            const ExportResult result = ChannelTablesWriter::exportOutputCurvesSingleRaw(linearRun(), target);
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.message.startsWith(
                QStringLiteral("Error: the four curve tables could not be written")))
                << result.message.toStdString();
            EXPECT_TRUE(result.message.contains(QStringLiteral("Cannot write \"")))
                << result.message.toStdString();
            EXPECT_TRUE(result.message.endsWith(QStringLiteral("No space left on device")))
                << result.message.toStdString();
        }
    }
    // The missing parent "jobs" and the set folder the export created are both gone, while the
    // folder that existed before stays, and stays empty.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("there")});
    EXPECT_EQ(QDir(there).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    for (const bool usersFile : {false, true}) {
        SCOPED_TRACE(usersFile ? "beside the user's file" : "alone");
        ASSERT_TRUE(ChannelTablesWriter::exportOutputCurvesSingleRaw(linearRun(), there).ok);
        if (usersFile) {
            // On the second pass a user's own file sits beside the tables and must survive the
            // failed export untouched.
            ASSERT_TRUE(writeFile(there + QStringLiteral("/notes.txt"), "mine"));
        }
        const QStringList before =
            QDir(there).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QByteArray cyan = readFile(there + QStringLiteral("/there Cyan.txt"));
        const QByteArray black = readFile(there + QStringLiteral("/there Black.txt"));
        cCurveExportInput other = linearRun();
        other.cyan = curve({{0, 0}, {255, 204}});
        other.black = curve({{0, 0}, {255, 204}});
        // Room for the first table, not for the second.
        int tables = 0;
        // The hook answers -1 to the first disk space query and 0 to every later one, so the first
        // table has room and the second does not; AppServices::change returns the services as they
        // were, kept here to restore them.
        const AppServices previous = AppServices::change([&tables](AppServices& s) {
            s.diskSpace = [&tables](const QString&) -> qint64 { return ++tables == 1 ? -1 : 0; };
        });
        const ExportResult result = ChannelTablesWriter::exportOutputCurvesSingleRaw(other, there);
        // The earlier diskSpace is put back right after the export, so the checks below and later
        // tests run without the hook.
        AppServices::change([&previous](AppServices& s) { s.diskSpace = previous.diskSpace; });
        // Exactly two queries confirm that the write stopped at the second table and was not
        // refused before any table was begun.
        EXPECT_EQ(tables, 2);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.contains(QStringLiteral("the folder holds the files it held before")))
            << result.message.toStdString();
        EXPECT_EQ(readFile(there + QStringLiteral("/there Cyan.txt")), cyan);
        EXPECT_EQ(readFile(there + QStringLiteral("/there Black.txt")), black);
        // The directory listing must match the one taken before, which catches any leftover
        // partial file as well as a lost one.
        EXPECT_EQ(QDir(there).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("there")});
    }
}

// A set folder the user made read-only keeps its tables: the export fails
// with the system's reason instead of putting a new folder in its place.
TEST(ChannelTables, AReadOnlySetFolderKeepsItsTables)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked set"));
    ASSERT_TRUE(ChannelTablesWriter::exportOutputCurvesSingleRaw(linearRun(), folder).ok);
    const QByteArray cyan = readFile(folder + QStringLiteral("/locked set Cyan.txt"));
    // Owner read and execute without write: the tables can be read but nothing in the folder can
    // be created, removed or renamed.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    cCurveExportInput other = linearRun();
    other.cyan = curve({{0, 0}, {255, 204}});
    ExportResult result;
    {
        // The scope object is held only around the export call; as its comment says, the
        // permission check then applies even when the test runs as root.
        ScopedFilePermissionsApply permissionsCount; // also for root
        result = ChannelTablesWriter::exportOutputCurvesSingleRaw(other, folder);
    }
    // Write permission is given back before any expectation, so QTemporaryDir can still delete the
    // tables when the test ends, even after a failure.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.endsWith(QStringLiteral("Permission denied"))) << result.message.toStdString();
    EXPECT_EQ(readFile(folder + QStringLiteral("/locked set Cyan.txt")), cyan);
    // The temporary directory still holds only the original folder: no new folder took its name
    // and no partial write is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("locked set")});
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 4);
}

TEST(MeasurementSetExport, TheProgramsWriterSavesASetOurReaderReadsBack)
{
    QTemporaryDir dir;
    QVcolorList set;
    set.myCDR->sourceSpace = QStringLiteral("CMYK");
    set.myCDR->destSpace = QStringLiteral("Lab ");
    for (int i = 0; i < 3; ++i) {
        auto patch = set.newColor();
        patch->name = QStringLiteral("P%1").arg(i + 1);
        for (int ch = 1; ch <= 4; ++ch)
            patch->setC(0, ch, 10.0 * i + ch);
        patch->dest->loadLab(50.0 + i, -2.5, 3.25);
    }
    const QString path = dir.filePath(QStringLiteral("set.txt"));
    const ExportResult result = MeasurementSetExport::exportSelectedMeasFile(&set, path);
    ASSERT_TRUE(result.ok) << result.message.toStdString();

    QVcolorList back;
    QString error;
    ASSERT_TRUE(back.readFile(path, &error)) << error.toStdString();
    // Three patches are expected to read back with colorCount0 of 2, one less than the patch
    // count, as with the other lists in these tests.
    ASSERT_EQ(back.colorCount0(), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.colorN(i)->name, QStringLiteral("P%1").arg(i + 1));
        EXPECT_NEAR(back.colorN(i)->c(0, 4), 10.0 * i + 4, 1e-9);
        // Lab values are checked only to 0.005 while the device values must match to 1e-9.
        EXPECT_NEAR(back.colorN(i)->L(), 50.0 + i, 0.005);
        EXPECT_NEAR(back.colorN(i)->b(), 3.25, 0.005);
    }
}

TEST(MeasurementSetExport, AsksTheMeasurementWriterForCmykLabAndSpectra)
{
    int calls = 0;
    MeasurementSetExport::SaveOptions seen;
    QString seenPath;
    // This writer stands in for the measurement writer: it counts its calls and keeps the path and
    // options it was given, returning success without writing anything.
    const auto writer = [&](QVcolorList&, const QString& path, const MeasurementSetExport::SaveOptions& o) {
        ++calls;
        seen = o;
        seenPath = path;
        return ExportResult::success();
    };

    QVcolorList set;
    // No set selected, no file chosen, or an empty set: the writer is not asked.
    EXPECT_TRUE(
        MeasurementSetExport::exportSelectedMeasFile(nullptr, QStringLiteral("/tmp/x.txt"), writer).ok);
    EXPECT_TRUE(MeasurementSetExport::exportSelectedMeasFile(&set, QStringLiteral("/tmp/x.txt"), writer).ok);
    set.newColor();
    EXPECT_TRUE(MeasurementSetExport::exportSelectedMeasFile(&set, QString(), writer).ok);
    EXPECT_EQ(calls, 0);

    EXPECT_TRUE(MeasurementSetExport::exportSelectedMeasFile(&set, QStringLiteral("/tmp/x.txt"), writer).ok);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenPath, QStringLiteral("/tmp/x.txt"));
    // The writer is asked for device, colorimetric and spectral data together, with the spaces
    // taken from the set's own color definition record.
    EXPECT_TRUE(seen.device && seen.colorimetric && seen.spectral);
    EXPECT_EQ(seen.deviceSpace, QStringLiteral("CMYK"));
    EXPECT_EQ(seen.colorimetricSpace, QStringLiteral("Lab "));
}
