// SPDX-License-Identifier: GPL-3.0-or-later
// The standards registry: named illuminants, the colour standards of the
// built-in data and the "Color Standards" folder, and the ISO TVI standards.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/Illuminant.h"
#include "color/QVcolor.h"
#include "color/ResourceFolder.h"
#include "compare/ColorStandardsRegistry.h"
#include "compare/CompToolDatum.h"
#include "measurement/QVcolorList.h"
#include "support/RecordingUserMessages.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <thread>

namespace {

// Stands in for the measurement reader: JSON texts become a one-patch list
// (texts beginning "bad" fail); measurement texts hold one row per line,
// "name TAB value TAB value ...", spectral values from 380 nm.
class FakeReader final : public iColorListReader
{
public:
    // Every non-empty line becomes one patch named by its first tab-separated field; a line with
    // no tab keeps only the name and gets no spectrum.
    std::shared_ptr<QVcolorList> readMeasurementText(const QByteArray& text, const QString&,
                                                     QString* error) override
    {
        auto list = std::make_shared<QVcolorList>();
        list->myCDR->destSpace = QStringLiteral("XYZ ");
        for (const QByteArray& row : text.split('\n')) {
            if (row.isEmpty())
                continue;
            const QString line = QString::fromUtf8(row);
            const auto patch = list->newColor();
            patch->name = line.section(u'\t', 0, 0);
            const int count = static_cast<int>(line.count(u'\t'));
            if (count > 0)
                patch->defineAsSpecString(line, 2, count, 380, 1);
        }
        // colorCount0() is the last zero-based index (the search loop further down runs i up to it
        // inclusively), so a value below zero means no line produced a patch.
        if (list->colorCount0() < 0) {
            if (error)
                *error = QStringLiteral("no rows");
            return nullptr;
        }
        return list;
    }
    // A file that cannot be opened returns null without filling in the error text.
    std::shared_ptr<QVcolorList> readMeasurementFile(const QString& path, QString* error) override
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return nullptr;
        return readMeasurementText(f.readAll(), path, error);
    }
    // The whole text becomes the name of the single patch, so a test can tell which resource was
    // read, as with "gracol" below.
    std::shared_ptr<QVcolorList> readJSON(const QByteArray& text, QString* error) override
    {
        if (text.startsWith("bad")) {
            if (error)
                *error = QStringLiteral("not a colour set");
            return nullptr;
        }
        auto list = std::make_shared<QVcolorList>();
        list->newColor()->name = QString::fromUtf8(text);
        return list;
    }
};

// A substring match over every reported problem, so a file name found anywhere in a problem text
// counts.
bool hasProblem(const QString& name)
{
    for (const QString& p : ResourceTexts::problems())
        if (p.contains(name))
            return true;
    return false;
}

// Writes only a CGATS header and no data, which is enough for a folder entry to exist and be
// listed.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CGATS.17\n");
}

// Builds a row in the form FakeReader parses, with ten significant digits; for example ("A", {1.5,
// 2}) gives "A\t1.5\t2\n".
QByteArray spectrumRow(const QString& name, const std::vector<double>& values)
{
    QByteArray row = name.toUtf8();
    for (double v : values)
        row += '\t' + QByteArray::number(v, 'g', 10);
    return row + '\n';
}

// Column names come from the "# Format:" line, which must come before the data rows. A name not in
// that header gives index -1, whose value is an empty string and reads as 0.
std::vector<double> illuminantColumn(const char* name)
{
    QFile f(TestPaths::referenceData(QStringLiteral("cie_illuminants_spd_10nm.txt")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    QStringList header;
    std::vector<double> values;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QStringLiteral("# Format:")))
            header = line.section(QStringLiteral("columns:"), 1).split(u' ', Qt::SkipEmptyParts);
        // The format line also starts with '#', so it is skipped here after its header has been
        // taken.
        if (line.startsWith(u'#') || line.trimmed().isEmpty())
            continue;
        // Each row is split on tabs and the field under the named column is kept.
        values.push_back(line.split(u'\t').value(header.indexOf(QString::fromLatin1(name))).toDouble());
    }
    return values;
}

} // namespace

TEST(ColorStandardsRegistry, colourStandardsFromBuiltInDataAndTheFolder)
{
    ResourceFolder resources;
    // Only GRACoL holds readable text. FOGRA51 fails in readJSON because its text starts with
    // "bad", and the SWOP resources are never written, so they are missing.
    resources.write(QStringLiteral("GRACoL1plus_JSON.txt"), "gracol");
    resources.write(QStringLiteral("FOGRA51_JSON.txt"), "bad json");
    QTemporaryDir folder;
    // ".DS_Store" is hidden, and "Uncoated B.cgats.txt" loses only its last extension in the
    // listed name.
    for (const char* name : {"Coated A.txt", "Uncoated B.cgats.txt", "Plain", ".DS_Store"})
        touch(folder.filePath(QString::fromLatin1(name)));
    // A subdirectory is listed as an entry too, as "Sub" shows.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Sub")));

    ColorStandardsRegistry cms(std::make_shared<FakeReader>());
    // The missing second folder adds nothing to the list and nothing fails.
    cms.setColorStandardsFolders({folder.path(), folder.filePath(QStringLiteral("missing"))});
    const ColorStandardsRegistry::StandardList& standards = cms.colorStandards();
    QStringList names;
    for (const auto& s : standards)
        names << s->name;
    // The built-ins that could be read, then the folder's four entries (the hidden item left out).
    EXPECT_EQ(names, QStringList({QStringLiteral("Commercial (GRACoL2006 coated1)"),
                                  QStringLiteral("Coated A"), QStringLiteral("Plain"), QStringLiteral("Sub"),
                                  QStringLiteral("Uncoated B.cgats")}));
    // That is one readable built-in plus four folder entries, with the folder entries in name
    // order.
    ASSERT_EQ(standards.size(), 5u);
    EXPECT_TRUE(standards[0]->colorList);
    EXPECT_EQ(standards[0]->colorList->colorN(0)->name, QStringLiteral("gracol"));
    EXPECT_FALSE(standards[0]->curve);
    // A built-in holds its list directly and has no file path.
    EXPECT_TRUE(standards[0]->fileSpec.isEmpty());
    EXPECT_FALSE(standards[1]->colorList);
    EXPECT_EQ(standards[1]->fileSpec, folder.filePath(QStringLiteral("Coated A.txt")));
    // A folder entry is set up without addItem, so it keeps the starting version of 1.
    EXPECT_EQ(standards[1]->version, 1);
    // Missing and unreadable built-in data is reported, not listed empty.
    EXPECT_TRUE(hasProblem(QStringLiteral("SWOP3plus_JSON.txt")));
    EXPECT_TRUE(hasProblem(QStringLiteral("SWOP5plus_JSON.txt")));
    EXPECT_TRUE(hasProblem(QStringLiteral("FOGRA51_JSON.txt")));

    // The folder's entries are read by the measurement reader when asked for.
    QFile coatedFile(folder.filePath(QStringLiteral("Coated A.txt")));
    ASSERT_TRUE(coatedFile.open(QIODevice::WriteOnly));
    coatedFile.write("BEGIN_DATA_FORMAT\nSampleName\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tLAB_L\tLAB_A\tLAB_B\n"
                     "BEGIN_DATA\n\"P1\"\t5\t0\t0\t0\t90\t0\t0\nEND_DATA\n");
    coatedFile.close();
    // The file is read on this call, after the listing was built, so the data block written just
    // above comes back rather than the bare header from touch.
    const std::shared_ptr<QVcolorList> coated = standards[1]->asColorList();
    ASSERT_TRUE(coated);
    EXPECT_EQ(coated->colorN(0)->name, QStringLiteral("P1"));
    // A built-in already holds its list, so asColorList returns that very object and reads
    // nothing.
    EXPECT_EQ(standards[0]->asColorList(), standards[0]->colorList);

    // Built once: the same list object, and later folder changes are not seen.
    touch(folder.filePath(QStringLiteral("Late.txt")));
    // The registry keeps the list it built first, so the same address comes back and the new
    // Late.txt is not added.
    EXPECT_EQ(&cms.colorStandards(), &standards);
    EXPECT_EQ(cms.colorStandards().size(), 5u);
}

TEST(ColorStandardsRegistry, unreadableStandardsAreReportedNotListed)
{
    // The measurement readers themselves: built-in data that is no colour
    // set is reported and left out; a folder entry that holds no patches is
    // listed, and says why when it is opened.
    ResourceFolder resources;
    resources.write(QStringLiteral("GRACoL1plus_JSON.txt"), "gracol");
    QTemporaryDir folder;
    touch(folder.filePath(QStringLiteral("Mine.txt")));
    // With no reader given, the real measurement readers are used. The text "gracol" is then no
    // colour set, which is why the folder entry is the only thing listed.
    ColorStandardsRegistry cms;
    cms.setColorStandardsFolders({folder.path()});
    ASSERT_EQ(cms.colorStandards().size(), 1u);
    EXPECT_EQ(cms.colorStandards()[0]->name, QStringLiteral("Mine"));
    EXPECT_TRUE(hasProblem(QStringLiteral("GRACoL1plus_JSON.txt")));
    QString error;
    // The header-only file from touch yields no patches, so no list comes back and the error is
    // filled in.
    EXPECT_EQ(cms.colorStandards()[0]->asColorList(&error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

TEST(ColorStandardsRegistry, sixTVIStandards)
{
    ResourceFolder resources;
    const QString letters = QStringLiteral("ABCDEF");
    for (int k = 0; k < 6; ++k)
        resources.writeTable(QStringLiteral("ISO_%1.txt").arg(letters[k]),
                             [k](int i) { return (10.0 + 3 * k) * std::sin(i / 255.0 * 3.141592653589793); });
    ColorStandardsRegistry cms(std::make_shared<FakeReader>());
    const ColorStandardsRegistry::StandardList& tvi = cms.TVIStandards();
    ASSERT_EQ(tvi.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        const auto& entry = tvi[static_cast<std::size_t>(k)];
        EXPECT_EQ(entry->name, QStringLiteral("ISO_") + letters[k]);
        ASSERT_TRUE(entry->curve);
        EXPECT_EQ(entry->curve->name, entry->name);
        EXPECT_EQ(entry->curve->controlCurve2DpointNum0(), 255);
        EXPECT_FALSE(entry->colorList);
    }
    // For k = 5 the peak is 25 at the midpoint 127.5, and the curve answers 2.55 × 25 = 63.75
    // there. So the curve holds the table values scaled by 2.55.
    EXPECT_NEAR(tvi[5]->curve->lookup(255 / 2.0), 2.55 * 25 * std::sin(3.141592653589793 / 2), 0.01);
    EXPECT_EQ(&cms.TVIStandards(), &tvi);

    // Without the data the six standards are listed with empty curves, and reported.
    ResourceTexts::setRoot(resources.path() + QStringLiteral("/nothing"));
    ColorStandardsRegistry bare(std::make_shared<FakeReader>());
    ASSERT_EQ(bare.TVIStandards().size(), 6u);
    // The curve objects still exist but hold no points.
    EXPECT_TRUE(bare.TVIStandards()[0]->curve->empty());
    EXPECT_TRUE(hasProblem(QStringLiteral("ISO_A.txt")));
}

TEST(ColorStandardsRegistry, namedIlluminants)
{
    ResourceFolder resources;
    const std::vector<double> a = illuminantColumn("A");
    const std::vector<double> d65 = illuminantColumn("D65");
    ASSERT_EQ(a.size(), 41u);
    // The middle row has no tab, so it names no spectrum and is not listed.
    resources.write(QStringLiteral("kTXTIlluminantCurves.txt"), spectrumRow(QStringLiteral("A"), a) +
                                                                    "no spectrum\n" +
                                                                    spectrumRow(QStringLiteral("D65"), d65));
    ColorStandardsRegistry cms(std::make_shared<FakeReader>());
    cms.setup();
    const auto list = cms.illuminants();
    // There are three entries: D50 first (it is present even without data, as the next test
    // shows), then A and D65 in file order.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->name, QStringLiteral("D50"));
    EXPECT_EQ(list[0]->XYZ.X(), 0.9642944);
    EXPECT_EQ(list[1]->name, QStringLiteral("A"));
    EXPECT_NEAR(list[1]->colorTemp(), 2856, 2); // CIE illuminant A
    // The colour temperature is rounded and shown with a thousands separator.
    EXPECT_EQ(list[1]->colorTempStr(), QStringLiteral("2,856K"));
    EXPECT_EQ(list[2]->name, QStringLiteral("D65"));
    EXPECT_NEAR(list[2]->XYZ.X(), 0.95047, 5e-4);
    // Calling setup again does not append the file's illuminants a second time.
    cms.setup();
    EXPECT_EQ(cms.illuminants().size(), 3u);

    // An illuminant from a file: the first row only; a row without a name takes the file's name.
    QTemporaryDir dir;
    const QString lamp = dir.filePath(QStringLiteral("lamp.txt"));
    QFile f(lamp);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An empty name makes the row begin with a tab.
    f.write(spectrumRow(QString(), a));
    f.close();
    const std::shared_ptr<cIlluminant> fromFile = cms.openIlluminantFile(lamp);
    ASSERT_TRUE(fromFile);
    // The file name is used with its extension.
    EXPECT_EQ(fromFile->name, QStringLiteral("lamp.txt"));
    // The spectrum is the same as A's, so the XYZ matches to rounding.
    EXPECT_NEAR(fromFile->XYZ.X(), list[1]->XYZ.X(), 1e-15);
    const QString noSpectrum = dir.filePath(QStringLiteral("none.txt"));
    QFile g(noSpectrum);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // Only the first row counts, and it has no spectrum, so the spectrum on the second row is
    // never used.
    g.write("first\n" + spectrumRow(QStringLiteral("second"), a));
    g.close();
    EXPECT_EQ(cms.openIlluminantFile(noSpectrum), nullptr);
    EXPECT_EQ(cms.openIlluminantFile(QString()), nullptr);
}

TEST(ColorStandardsRegistry, namedIlluminantsWithoutTheirData)
{
    ResourceFolder resources; // no kTXTIlluminantCurves.txt
    ColorStandardsRegistry cms(std::make_shared<FakeReader>());
    cms.setup();
    // With the curve file missing, only D50 remains.
    ASSERT_EQ(cms.illuminants().size(), 1u);
    EXPECT_EQ(cms.illuminants()[0]->name, QStringLiteral("D50"));
    EXPECT_TRUE(hasProblem(QStringLiteral("kTXTIlluminantCurves.txt")));
    // Exactly one problem is reported: the missing curve file and nothing else.
    EXPECT_EQ(ResourceTexts::problems().size(), 1);
}

namespace {

// Paper, solids and overprints of an IT8.7/4 data file, read straight from
// its CGATS block: CMYK -> (XYZ on the 0..100 scale, L*a*b*).
struct DataPatch
{
    // On the 0..100 scale of the data file; the lists themselves hold 0..1, hence the ×100 further
    // down.
    double xyz[3];
    double lab[3];
};

// The line right after BEGIN_DATA_FORMAT is taken as the field names. Rows between BEGIN_DATA and
// END_DATA are keyed by whole CMYK percentages.
std::map<std::array<int, 4>, DataPatch> keyPatchesOf(const QString& dataFile)
{
    QFile f(TestPaths::referenceData(dataFile));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << dataFile.toStdString();
    QStringList fields;
    std::map<std::array<int, 4>, DataPatch> patches;
    bool inFormat = false, inData = false;
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        if (line == QStringLiteral("BEGIN_DATA_FORMAT")) {
            inFormat = true;
        } else if (inFormat) {
            fields = line.split(u'\t');
            inFormat = false;
        } else if (line == QStringLiteral("BEGIN_DATA")) {
            inData = true;
        } else if (line == QStringLiteral("END_DATA")) {
            break;
        } else if (inData) {
            const QStringList v = line.split(u'\t');
            const auto at = [&](const char* name) { return v.value(fields.indexOf(QLatin1String(name))).toDouble(); };
            const std::array<int, 4> cmyk{int(at("CMYK_C")), int(at("CMYK_M")), int(at("CMYK_Y")), int(at("CMYK_K"))};
            // For example C = 12.5 truncates to 12 and no longer compares equal, so that row is
            // skipped.
            if (at("CMYK_C") != cmyk[0] || at("CMYK_M") != cmyk[1] || at("CMYK_Y") != cmyk[2] || at("CMYK_K") != cmyk[3])
                continue; // only whole percentages are looked up
            // If two rows have the same CMYK, the later one replaces the earlier.
            patches[cmyk] = DataPatch{{at("XYZ_X"), at("XYZ_Y"), at("XYZ_Z")}, {at("LAB_L"), at("LAB_A"), at("LAB_B")}};
        }
    }
    return patches;
}

} // namespace

TEST(ColorStandardsRegistry, builtInStandardsHoldTheirDataFilesPaperSolidsAndOverprints)
{
    ColorStandardsRegistry cms; // the compiled-in sets, through the measurement readers
    // An empty folder list leaves only the compiled-in standards.
    cms.setColorStandardsFolders({});
    const ColorStandardsRegistry::StandardList& standards = cms.colorStandards();
    const struct
    {
        const char* name;
        const char* dataFile;
    } builtIns[] = {
        {"Commercial (GRACoL2006 coated1)", "GRACoL2006_Coated1.txt"},
        {"SWOP (2006 Coated 3)", "SWOP2006_Coated3_fromICC.txt"},
        {"SWOP (2006 Coated 5)", "SWOP2006_Coated5_fromICC.txt"},
    };
    ASSERT_GE(standards.size(), 3u);
    const std::array<int, 4> keys[] = {
        {0, 0, 0, 0},       {100, 0, 0, 0},   {0, 100, 0, 0},   {0, 0, 100, 0},     {0, 0, 0, 100},
        {0, 100, 100, 0},   {100, 0, 100, 0}, {100, 100, 0, 0}, {100, 100, 100, 0},
    };
    for (std::size_t k = 0; k < std::size(builtIns); ++k) {
        const auto& standard = standards[k];
        SCOPED_TRACE(builtIns[k].name);
        // In this order, first in the list.
        EXPECT_EQ(standard->name, QString::fromLatin1(builtIns[k].name));
        ASSERT_TRUE(standard->colorList);
        // This is the zero-based last index, so the search below covers indices 0 through 1616.
        EXPECT_EQ(standard->colorList->colorCount0(), 1616);
        const auto data = keyPatchesOf(QString::fromLatin1(builtIns[k].dataFile));
        for (const auto& key : keys) {
            SCOPED_TRACE(testing::PrintToString(key));
            ASSERT_EQ(data.count(key), 1u);
            const DataPatch& want = data.at(key);
            std::shared_ptr<QVcolor> got;
            // A linear search on device channels 1–4, which hold C, M, Y and K in that order. The
            // loop stops at the first match.
            for (int i = 0; i <= standard->colorList->colorCount0() && !got; ++i) {
                const auto patch = standard->colorList->colorN(i);
                if (patch->c(0, 1) == key[0] && patch->c(0, 2) == key[1] && patch->c(0, 3) == key[2] &&
                    patch->c(0, 4) == key[3])
                    got = patch;
            }
            ASSERT_TRUE(got);
            // The list's XYZ is on the 0..1 scale, while the file's is on 0..100.
            EXPECT_NEAR(got->X() * 100, want.xyz[0], 1e-9);
            EXPECT_NEAR(got->Y() * 100, want.xyz[1], 1e-9);
            EXPECT_NEAR(got->Z() * 100, want.xyz[2], 1e-9);
            // The files' L*a*b* are rounded to 2 decimals from a white of 96.422/100/82.521.
            EXPECT_NEAR(got->L(), want.lab[0], 0.02);
            EXPECT_NEAR(got->a(), want.lab[1], 0.03);
            EXPECT_NEAR(got->b(), want.lab[2], 0.03);
        }
    }
}

TEST(ColorStandardsRegistry, folderStandardsThatCannotServeAreListedAndSayWhyOnceWhenFirstUsed)
{
    // Listed like any other entry (nothing is opened at start-up); the first
    // use reads the file, says once which file and why it cannot serve, and
    // hands out no colours, so no aim or figure is made from it.
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    QTemporaryDir folder;
    const auto write = [&folder](const char* name, const QByteArray& text) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Judging by the expected message, this copied layout file has device values but no colour
    // values.
    ASSERT_TRUE(QFile::copy(TestPaths::referenceData(QStringLiteral("P2P51_layout.txt")),
                            folder.filePath(QStringLiteral("Layout.txt"))));
    write("CMYK only.txt", "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\nEND_DATA_FORMAT\n"
                           "BEGIN_DATA\n1\t0\t0\t0\t0\n2\t100\t0\t0\t0\nEND_DATA\n");
    // This file has no BEGIN_DATA_FORMAT block, so its fields have no names.
    write("No names.txt", "CGATS.17\nBEGIN_DATA\n1\t0\t0\t0\t0\t95\t0\t-2\n2\t100\t0\t0\t0\t55\t-37\t-50\nEND_DATA\n");
    write("Screen.txt", "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tRGB_R\tRGB_G\tRGB_B\tLAB_L\tLAB_A\tLAB_B\n"
                        "END_DATA_FORMAT\nBEGIN_DATA\n1\t255\t255\t255\t95\t0\t-2\n2\t0\t255\t255\t55\t-37\t-50\n"
                        "END_DATA\n");
    write("Good.txt", "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tLAB_L\tLAB_A\tLAB_B\n"
                      "END_DATA_FORMAT\nBEGIN_DATA\n1\t0\t0\t0\t0\t95\t0\t-2\n2\t100\t0\t0\t0\t55\t-37\t-50\n"
                      "END_DATA\n");
    // A link to a file that is gone.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("gone/Old.txt")),
                            folder.filePath(QStringLiteral("Moved.txt"))));

    ColorStandardsRegistry cms;
    cms.setColorStandardsFolders({folder.path()});
    std::map<QString, std::shared_ptr<cCompToolDatum>> byName;
    for (const auto& s : cms.colorStandards())
        byName[s->name] = s;
    ASSERT_EQ(byName.count(QStringLiteral("Good")), 1u);
    // Building the list opens no file, so nothing has been said yet.
    EXPECT_TRUE(messages.messageTexts().isEmpty());

    const QString tail = QStringLiteral(". No aims or figures are shown for it.");
    struct Case
    {
        const char* name;
        QString why; // "" when the standard serves
    } cases[] = {
        {"Layout", QStringLiteral("The colour standard \"Layout\" cannot serve: its file \"Layout.txt\" has no colour "
                                  "values (no L*a*b*, XYZ or spectral data), only device values") + tail},
        {"CMYK only", QStringLiteral("The colour standard \"CMYK only\" cannot serve: its file \"CMYK only.txt\" has "
                                     "no colour values (no L*a*b*, XYZ or spectral data), only device values") + tail},
        {"Screen", QStringLiteral("The colour standard \"Screen\" cannot serve: its file \"Screen.txt\" has RGB "
                                  "device values, not CMYK: its patches cannot stand for the inks of a CMYK print") +
                       tail},
        {"No names", QStringLiteral("The colour standard \"No names\" cannot serve: its file \"No names.txt\" has "
                                    "no CMYK device values (no field names, or colour values only), so its solids, "
                                    "overprints and paper cannot be found") + tail},
        {"Good", QString()},
        {"Moved", QStringLiteral("The colour standard \"Moved\" cannot serve: its file \"Moved.txt\" could not be "
                                 "read: Error in Color Data File. The file \"Moved.txt\" could not be opened") +
                      tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(byName.count(QString::fromLatin1(c.name)), 1u);
        cCompToolDatum& standard = *byName[QString::fromLatin1(c.name)];
        messages.clear();
        // Each standard is asked three times, and the error must be the same every time.
        for (int use = 0; use < 3; ++use) {
            QString error;
            const std::shared_ptr<QVcolorList> list = standard.asColorList(&error);
            EXPECT_EQ(error, c.why);
            // A list is handed out only when there is no reason to refuse.
            EXPECT_EQ(static_cast<bool>(list), c.why.isEmpty());
            EXPECT_EQ(standard.hasAcolorList(), c.why.isEmpty());
        }
        // Said once, however often the standard is asked for.
        EXPECT_EQ(messages.messageTexts(), c.why.isEmpty() ? QStringList() : QStringList{c.why});
    }
}
