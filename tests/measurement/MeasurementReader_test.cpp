// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement text reader: CGATS variants and the three vendor dialects
// from small fixtures, the line tokenizer, the list-wide scales of XYZ and
// spectra, and what bad or hostile input does (a message, the list unchanged).
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "foundation/ProgressManager.h"
#include "measurement/MeasurementText.h"
#include "measurement/QVcolorList.h"
#include "measurement/SharedListReading.h"
#include "support/RecordingUserMessages.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <thread>
#include <tuple>

#include <sys/stat.h>

namespace {

QString fixture(const char* name)
{
    return TestPaths::testData(QStringLiteral("measurement/") + QString::fromLatin1(name));
}

std::shared_ptr<QVcolorList> readFixture(const char* name)
{
    auto list = std::make_shared<QVcolorList>();
    QString error;
    EXPECT_TRUE(list->readFile(fixture(name), &error)) << name << ": " << error.toStdString();
    return list;
}

struct Lab
{
    double L, a, b;
};

void expectLab(const QVcolor& p, Lab lab, double tolerance)
{
    EXPECT_NEAR(p.L(), lab.L, tolerance) << p.name.toStdString();
    EXPECT_NEAR(p.a(), lab.a, tolerance) << p.name.toStdString();
    EXPECT_NEAR(p.b(), lab.b, tolerance) << p.name.toStdString();
}

std::vector<std::string> fields(const char* line)
{
    MeasurementText::Tokens tokens;
    tokens.split(line);
    std::vector<std::string> out;
    for (int n = 1; n <= tokens.count(); ++n)
        out.emplace_back(tokens.field(n));
    return out;
}

class ProgressRecorder final : public iProgressUpdateRequester
{
public:
    void receiveUpdateString(const QString& text) override { texts.append(text); }
    QStringList texts;
};

} // namespace

TEST(MeasurementReader, programsOwnFile)
{
    // Blank-separated rows with a quoted name, a comment, a blank line, rows
    // after END_DATA, and both row-length lines (LGOROWLENGTH first).
    const auto list = readFixture("own_cmyk_lab.txt");
    ASSERT_EQ(list->colorCount0(), 2);
    EXPECT_EQ(list->name, QStringLiteral("own_cmyk_lab.txt"));
    EXPECT_EQ(list->myCDR->sourceSpace, QStringLiteral("CMYK"));
    EXPECT_EQ(list->myCDR->destSpace, QStringLiteral("Lab "));
    EXPECT_EQ(list->rowLength, 27);
    EXPECT_EQ(list->LGOROWLENGTH, QStringLiteral("LGOROWLENGTH 27"));
    EXPECT_FALSE(list->monacoSource);

    const QStringList names{QStringLiteral("paper"), QStringLiteral("Cyan 100"), QStringLiteral("Black")};
    const QStringList ids{QStringLiteral("A0"), QStringLiteral("A1"), QStringLiteral("A2")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->colorN(i)->name, names[i]);
        EXPECT_EQ(list->colorN(i)->sampleID, ids[i]);
    }
    const QVcolor& cyan = *list->colorN(1);
    EXPECT_EQ(cyan.c(0, 1), 100);
    EXPECT_EQ(cyan.c(0, 4), 0);
    expectLab(cyan, {55, -37, -50}, 1e-12);
    expectLab(*list->colorN(0), {95.12, -0.37, 2.1}, 1e-12);
    EXPECT_EQ(list->colorN(2)->c(0, 4), 100);
    // The patches share the list's record, and L*a*b* is their reference.
    EXPECT_EQ(cyan.myCDR, list->myCDR);
    EXPECT_EQ(cyan.LabRef, cyan.dest);
}

TEST(MeasurementReader, it8FileWithPercentXYZAndLowerCaseKeywords)
{
    const auto list = readFixture("it8_xyz_percent.txt");
    ASSERT_EQ(list->colorCount0(), 1);
    // The own row length came first, so the later LGOROWLENGTH line is skipped.
    EXPECT_EQ(list->rowLength, 12);
    EXPECT_TRUE(list->LGOROWLENGTH.isEmpty());
    EXPECT_EQ(list->myCDR->destSpace, QStringLiteral("XYZ "));
    EXPECT_EQ(list->colorN(0)->name, QStringLiteral("A1"));
    EXPECT_EQ(list->colorN(0)->sampleID, QStringLiteral("1"));
    // XYZ win over the L*a*b* columns and come back on the 0..1 scale; the
    // L*a*b* derived from them are the published ones (GRACoL 2006 A1, A9).
    EXPECT_DOUBLE_EQ(list->colorN(0)->Y(), 0.17);
    EXPECT_DOUBLE_EQ(list->colorN(1)->X(), 0.80111);
    expectLab(*list->colorN(0), {48.26, 72.44, 7.68}, 0.05);
    expectLab(*list->colorN(1), {93.46, -1.76, 15.94}, 0.05);
}

TEST(MeasurementReader, vendorDialects)
{
    struct Case
    {
        const char* file;
        std::vector<Lab> patches;
    };
    const Case cases[] = {
        {"monaco_patches.txt", {{95.1, -0.4, 2.2}, {50.5, 20.25, -30.75}, {60, 1, 2}}},
        {"patch_header.txt", {{95.1, -0.4, 2.2}, {50.5, 20.25, -30.75}}},
        {"mstx.txt", {{95.1, -0.4, 2.2}, {50.5, 20.25, -30.75}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto list = readFixture(c.file);
        ASSERT_EQ(list->colorCount0() + 1, static_cast<int>(c.patches.size()));
        EXPECT_TRUE(list->monacoSource);
        EXPECT_EQ(list->myCDR->destSpace, QStringLiteral("Lab "));
        EXPECT_TRUE(list->myCDR->sourceSpace.isEmpty());
        for (std::size_t i = 0; i < c.patches.size(); ++i) {
            expectLab(*list->colorN(static_cast<int>(i)), c.patches[i], 1e-12);
            EXPECT_EQ(list->colorN(static_cast<int>(i))->name, QStringLiteral("Sample_%1").arg(i + 1));
        }
    }
}

TEST(MeasurementReader, rgbLchAndNColourColumns)
{
    const auto rgb = readFixture("rgb_lch.txt");
    ASSERT_EQ(rgb->colorCount0(), 1);
    EXPECT_EQ(rgb->myCDR->sourceSpace, QStringLiteral("RGB "));
    EXPECT_EQ(rgb->myCDR->destSpace, QStringLiteral("Lab "));
    EXPECT_EQ(rgb->colorN(0)->name, QStringLiteral("red"));
    EXPECT_EQ(rgb->colorN(0)->c(0, 1), 255);
    EXPECT_EQ(rgb->colorN(1)->c(0, 3), 30);
    // a = C cos h, b = C sin h with h in degrees.
    expectLab(*rgb->colorN(0), {50, 0, 10}, 1e-12);
    expectLab(*rgb->colorN(1), {80, -20, 0}, 1e-12);

    const auto six = readFixture("six_colour.txt");
    ASSERT_EQ(six->colorCount0(), 0);
    EXPECT_EQ(six->myCDR->sourceSpace, QStringLiteral("6CLR"));
    for (int ch = 1; ch <= 6; ++ch)
        EXPECT_EQ(six->colorN(0)->c(0, ch), ch);
    // The name falls back to the identifier; b* has no column and reads 0.
    EXPECT_EQ(six->colorN(0)->name, QStringLiteral("P1"));
    expectLab(*six->colorN(0), {50, 5, 0}, 1e-12);
}

// Device values are read whole or not at all: a field-name line that names
// some of the cyan, magenta and yellow fields (black or not), or some of red,
// green and blue, refuses the file and names what is missing, rather than
// reading the missing values as 0. Lists of 2 to 10 colours are read as
// such, as the program writes them.
TEST(MeasurementReader, deviceFieldsAreReadWholeOrNotAtAll)
{
    struct Case
    {
        const char* fields; // the device fields, tab-separated ("" for none)
        const char* values; // their values in the one data row
        const char* space;  // the source space read, or nullptr when refused
        std::vector<double> channels;
        const char* missing; // what the refusal says is named and missing
    };
    const Case cases[] = {
        {"CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K", "10\t20\t30\t40", "CMYK", {10, 20, 30, 40}, nullptr},
        {"CMYK_C\tCMYK_M\tCMYK_Y", "10\t20\t30", "CMY ", {10, 20, 30}, nullptr},
        {"cmy_c\tcmy_m\tcmy_y", "10\t20\t30", "CMY ", {10, 20, 30}, nullptr},
        {"CMYK_K\tCMYK_Y\tCMYK_M\tCMYK_C", "40\t30\t20\t10", "CMYK", {10, 20, 30, 40}, nullptr},
        {"RGB_R\tRGB_G\tRGB_B", "255\t128\t0", "RGB ", {255, 128, 0}, nullptr},
        {"SD_RGB_R\tSD_RGB_G\tSD_RGB_B", "255\t128\t0", "RGB ", {255, 128, 0}, nullptr},
        {"2CLR_1\tspot", "70\t15", "2CLR", {70, 15}, nullptr},
        {"3CLR_1\tb\tc", "1\t2\t3", "3CLR", {1, 2, 3}, nullptr},
        {"ACLR_1\t2\t3\t4\t5\t6\t7\t8\t9\t10",
         "1\t2\t3\t4\t5\t6\t7\t8\t9\t10",
         "ACLR",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         nullptr},
        {"", "", "", {}, nullptr},
        {"CMYK_C", "10", nullptr, {}, "names the device value field CMYK_C but not CMYK_M and CMYK_Y"},
        {"CMYK_C\tCMYK_M",
         "10\t20",
         nullptr,
         {},
         "names the device value fields CMYK_C and CMYK_M but not CMYK_Y"},
        {"CMYK_M\tCMYK_Y\tCMYK_K",
         "20\t30\t40",
         nullptr,
         {},
         "names the device value fields CMYK_M, CMYK_Y and CMYK_K but not CMYK_C"},
        {"CMYK_K",
         "40",
         nullptr,
         {},
         "names the device value field CMYK_K but not CMYK_C, CMYK_M and CMYK_Y"},
        {"CMY_C\tCMY_Y",
         "10\t30",
         nullptr,
         {},
         "names the device value fields CMY_C and CMY_Y but not CMY_M"},
        {"RGB_R", "255", nullptr, {}, "names the device value field RGB_R but not RGB_G and RGB_B"},
        {"SD_RGB_G\tSD_RGB_B",
         "1\t2",
         nullptr,
         {},
         "names the device value fields SD_RGB_G and SD_RGB_B but not SD_RGB_R"},
        {"CMYK_C\tRGB_R\tRGB_G\tRGB_B",
         "10\t1\t2\t3",
         nullptr,
         {},
         "names the device value field CMYK_C but not CMYK_M and CMYK_Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const QByteArray text = QByteArray("CGATS.17\nBEGIN_DATA_FORMAT\nSampleID\t") + c.fields +
                                (*c.fields ? "\t" : "") +
                                "LAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\nP1\t" + c.values +
                                (*c.values ? "\t" : "") + "50\t1\t2\nEND_DATA\n";
        QVcolorList list;
        QString error;
        const bool read = list.readText(text, QStringLiteral("list.txt"), &error);
        if (!c.space) {
            EXPECT_FALSE(read);
            EXPECT_EQ(error,
                      QStringLiteral("Error in Color Data File. The file \"list.txt\" %1: its device values "
                                     "are incomplete, and a missing one is not taken as 0. Add the missing "
                                     "fields, or leave out the device value fields.")
                          .arg(QString::fromLatin1(c.missing)));
            EXPECT_EQ(list.colorCount0(), -1);
            continue;
        }
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(list.myCDR->sourceSpace, QString::fromLatin1(c.space));
        ASSERT_EQ(list.colorCount0(), 0);
        for (std::size_t ch = 0; ch < c.channels.size(); ++ch)
            EXPECT_EQ(list.colorN(0)->c(0, static_cast<int>(ch) + 1), c.channels[ch]) << ch;
        expectLab(*list.colorN(0), {50, 1, 2}, 1e-12);
    }
}

TEST(MeasurementReader, xyzScaleIsDecidedOnceForTheList)
{
    // Largest value exactly 1.2: the 0..1 scale, nothing changes.
    const auto atLimit = readFixture("xyz_largest_1_2.txt");
    ASSERT_EQ(atLimit->colorCount0(), 2);
    EXPECT_DOUBLE_EQ(atLimit->colorN(1)->Y(), 1.2);
    EXPECT_DOUBLE_EQ(atLimit->colorN(0)->X(), 0.5);
    // One value of 1.3: every patch is divided by 100, also those below 1.2.
    const auto above = readFixture("xyz_one_1_3.txt");
    ASSERT_EQ(above->colorCount0(), 2);
    EXPECT_DOUBLE_EQ(above->colorN(1)->Y(), 0.013);
    EXPECT_DOUBLE_EQ(above->colorN(0)->X(), 0.005);
    EXPECT_DOUBLE_EQ(above->colorN(2)->Z(), 0.003);
    // L*a*b* follow the rescaled XYZ: Y = 0.005 is L* = 903.3 * 0.005.
    EXPECT_NEAR(above->colorN(0)->L(), 903.2962962962963 * 0.005, 1e-9);
}

TEST(MeasurementReader, spectralColumns)
{
    const double grayL = 116.0 * std::cbrt(0.5) - 16.0;
    // 360..830 nm: only 380..780 nm are used (the bands outside hold 50,
    // which would also make the list look like percentages).
    const auto wide = readFixture("spectral_360_830.txt");
    ASSERT_EQ(wide->colorCount0(), 1);
    EXPECT_EQ(wide->myCDR->destSpace, QStringLiteral("XYZ "));
    ASSERT_TRUE(wide->colorN(0)->spec);
    EXPECT_EQ(wide->colorN(0)->spec->curveArray1D.size(), 41u);
    EXPECT_DOUBLE_EQ(wide->colorN(1)->spec->curveArray1D[0], 0.5);
    // A perfect reflector and a flat 50 % gray.
    expectLab(*wide->colorN(0), {100, 0, 0}, 1e-9);
    expectLab(*wide->colorN(1), {grayL, 0, 0}, 1e-9);

    // Upper-case band names are bands too; percentages are divided by 100.
    const auto upper = readFixture("spectral_upper_percent.txt");
    ASSERT_EQ(upper->colorCount0(), 1);
    ASSERT_TRUE(upper->colorN(0)->spec);
    EXPECT_EQ(upper->colorN(0)->spec->curveArray1D.size(), 36u);
    EXPECT_DOUBLE_EQ(upper->colorN(0)->spec->curveArray1D[35], 1.0);
    EXPECT_DOUBLE_EQ(upper->colorN(1)->Y() / upper->colorN(0)->Y(), 0.5);
    EXPECT_GT(upper->colorN(0)->Y(), 0.99);

    // SPECTRAL_NM_ names from 400 nm with factors: not divided; 380 and
    // 390 nm are 0; the spectrum wins over the XYZ columns.
    const auto factors = readFixture("spectral_nm400_factors.txt");
    ASSERT_EQ(factors->colorCount0(), 1);
    const QVcolor& white = *factors->colorN(0);
    ASSERT_TRUE(white.spec);
    EXPECT_EQ(white.spec->curveArray1D[0], 0.0);
    EXPECT_EQ(white.spec->curveArray1D[1], 0.0);
    EXPECT_EQ(white.spec->curveArray1D[2], 1.0);
    EXPECT_GT(white.Y(), 0.95);
    EXPECT_LT(white.Y(), 1.0);
    EXPECT_DOUBLE_EQ(factors->colorN(1)->Y() / white.Y(), 0.5);
}

TEST(MeasurementReader, spectraOnAPercentScaleAreDecidedForTheWholeList)
{
    // The second row alone would look like factors; the first row shows the
    // list holds percentages, so both are divided by 100.
    QByteArray text = "BEGIN_DATA_FORMAT\nSampleID";
    for (int nm = 380; nm <= 730; nm += 10)
        text += "\tnm" + QByteArray::number(nm);
    text += "\nBEGIN_DATA\n1";
    for (int i = 0; i < 36; ++i)
        text += "\t80";
    text += "\n2";
    for (int i = 0; i < 36; ++i)
        text += "\t1";
    text += "\n";
    QVcolorList list;
    ASSERT_TRUE(list.readText(text, QStringLiteral("t"), nullptr));
    EXPECT_DOUBLE_EQ(list.colorN(0)->spec->curveArray1D[5], 0.8);
    EXPECT_DOUBLE_EQ(list.colorN(1)->spec->curveArray1D[5], 0.01);
}

// The spectra of a read list are one block that its patches share row by
// row, holding the values as read, bit for bit. A patch keeps the block when
// the list is gone, and gets a curve of its own with the same values when it
// is used as a curve; changing that curve changes no other patch.
TEST(MeasurementReader, spectraOfAListAreOneSharedBlock)
{
    QByteArray text = "BEGIN_DATA_FORMAT\nSampleID";
    for (int nm = 400; nm <= 700; nm += 10)
        text += "\tSPECTRAL_NM" + QByteArray::number(nm);
    text += "\nBEGIN_DATA\n";
    const int rows = 50;
    std::vector<std::vector<double>> expected;
    for (int r = 0; r < rows; ++r) {
        text += QByteArray::number(r);
        std::vector<double> row(36, 0.0); // 380 to 730 nm; bands 400 to 700 nm
        for (int b = 0; b < 31; ++b) {
            const QByteArray v = QByteArray::number(0.1234567890123 * (r + 1) + 1.01 * b, 'g', 17);
            text += "\t" + v;
            row[static_cast<std::size_t>(2 + b)] = v.toDouble() / 100.0; // percentages
        }
        text += "\n";
        expected.push_back(row);
    }
    std::shared_ptr<QVcolor> first, last;
    {
        QVcolorList list;
        QString error;
        ASSERT_TRUE(list.readText(text, QStringLiteral("s.txt"), &error)) << error.toStdString();
        ASSERT_EQ(list.colorCount0(), rows - 1);
        for (int r = 0; r < rows; ++r) {
            const std::span<const double> values = list.colorN(r)->spec.values();
            ASSERT_EQ(values.size(), 36u);
            EXPECT_TRUE(std::equal(values.begin(), values.end(), expected[static_cast<std::size_t>(r)].begin()))
                << r;
            // One block: each row follows the one before.
            if (r > 0) {
                EXPECT_EQ(values.data(), list.colorN(r - 1)->spec.values().data() + 36);
            }
        }
        first = list.colorN(0);
        last = list.colorN(rows - 1);
    }
    // The list is gone; its patches keep their spectra.
    EXPECT_TRUE(std::ranges::equal(last->spec.values(), expected.back()));
    const std::shared_ptr<QVcolor> copy = last->clone();
    // Several threads asking for the curve at once get the same one.
    std::vector<cCurve*> seen(4, nullptr);
    {
        std::vector<TestWait::Thread> threads;
        for (std::size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] { seen[t] = &*last->spec; });
        for (TestWait::Thread& t : threads)
            t.join();
    }
    for (cCurve* c : seen)
        EXPECT_EQ(c, seen.front());
    EXPECT_EQ(last->spec->curveArray1D, expected.back());
    EXPECT_EQ(last->spec->initialValue, 380.0);
    EXPECT_EQ(last->spec->spacing, 10.0);
    last->spec->curveArray1D[5] = 0.5;
    EXPECT_EQ(last->spec.values()[5], 0.5);
    EXPECT_EQ(copy->spec.values()[5], expected.back()[5]);
    EXPECT_TRUE(std::ranges::equal(first->spec.values(), expected.front()));
    // The CIE values come from the values as read.
    QVcolor fromCurve(first->myCDR);
    fromCurve.setupDest();
    auto curve = std::make_shared<cCurve>();
    curve->curveArray1D = expected.front();
    fromCurve.spec = curve;
    ASSERT_TRUE(fromCurve.defineCIEfromSpec());
    EXPECT_EQ(fromCurve.X(), first->X());
    EXPECT_EQ(fromCurve.Y(), first->Y());
    EXPECT_EQ(fromCurve.Z(), first->Z());
}

TEST(MeasurementReader, headerVariants)
{
    struct Case
    {
        const char* text;
        int patches;
        const char* firstName;
        const char* sourceSpace;
        int rowLength;
    };
    const Case cases[] = {
        // No data-format block: patches named by their row, without values.
        {"BEGIN_DATA\n1 2 3\n4 5 6\n", 2, "Sample_1", "", 0},
        // Two blank lines before the field names: no column is recognised.
        {"BEGIN_DATA_FORMAT\n\n\nSampleID\tCMYK_C\nBEGIN_DATA\nX1\t5\n", 1, "Sample_1", "", 0},
        // One blank line is tolerated.
        {"BEGIN_DATA_FORMAT\n\nSampleID\tCMYK_C\tCMYK_M\tCMYK_Y\nBEGIN_DATA\nX1\t5\t0\t0\n", 1, "X1", "CMY ",
         0},
        // The data-start line is the last line: an empty list, no error.
        {"BEGIN_DATA_FORMAT\nSampleID\nEND_DATA_FORMAT\nBEGIN_DATA", 0, nullptr, "", 0},
        // Own row-length line in lower case, without "=", and with two.
        {"qvrowlength=31\nBEGIN_DATA\n", 0, nullptr, "", 31},
        {"QVROWLENGTH 31\nBEGIN_DATA\n", 0, nullptr, "", 0},
        {"QVROWLENGTH=19=7\nBEGIN_DATA\n", 0, nullptr, "", 19},
        // CR line ends, and the "Monaco Patches" opening without a data line.
        {"BEGIN_DATA_FORMAT\rSAMPLE_NAME\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\rBEGIN_DATA\r\"a b\" 1 0 0 2\r", 1,
         "a b", "CMYK", 0},
        {"Monaco Patches\nno data here\n", 0, nullptr, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QVcolorList list;
        QString error;
        ASSERT_TRUE(list.readText(QByteArray(c.text), QStringLiteral("t.txt"), &error))
            << error.toStdString();
        EXPECT_EQ(list.colorCount0() + 1, c.patches);
        if (c.firstName) {
            EXPECT_EQ(list.colorN(0)->name, QString::fromLatin1(c.firstName));
        }
        EXPECT_EQ(list.myCDR->sourceSpace, QString::fromLatin1(c.sourceSpace));
        EXPECT_EQ(list.rowLength, c.rowLength);
    }
}

TEST(MeasurementReader, tokenizer)
{
    using F = std::vector<std::string>;
    // Blank-separated, tab-separated and mixed rows.
    EXPECT_EQ(fields("1 \"Cyan 100\" 0.52"), (F{"1", "Cyan 100", "0.52"}));
    EXPECT_EQ(fields("  a\tb  "), (F{"a", "b"}));
    EXPECT_EQ(fields("a  b"), (F{"a", "b"}));
    EXPECT_EQ(fields("a \t b"), (F{"a", "b"}));
    EXPECT_EQ(fields("a\t\tb\t"), (F{"a", "", "b", ""}));
    EXPECT_EQ(fields("   "), F{});
    // Quoted text keeps tabs when its closing quote is on the line; "" is a quote.
    EXPECT_EQ(fields("A0\t\"x\ty\"\t5"), (F{"A0", "x\ty", "5"}));
    EXPECT_EQ(fields("A0\t\"say \"\"hi\"\"\"\t5"), (F{"A0", "say \"hi\"", "5"}));
    EXPECT_EQ(fields("A0 \"\" 12"), (F{"A0", "", "12"}));
    // Single quotes around a field that begins with one.
    EXPECT_EQ(fields("A0\t'12\" x 18\"'\t5"), (F{"A0", "12\" x 18\"", "5"}));
    EXPECT_EQ(fields("O'Brien 5"), (F{"O'Brien", "5"}));
    // A quote that is never closed keeps the blanks after it; tabs still separate.
    EXPECT_EQ(fields("1 \"open text 2\t3"), (F{"1", "open text 2", "3"}));

    // Long lines of quotes that never close take linear time.
    std::string single, doubled;
    for (int i = 0; i < 100000; ++i) {
        single += "'a ";
        doubled += "\"a\"\"";
    }
    MeasurementText::Tokens tokens;
    tokens.split(single);
    EXPECT_EQ(tokens.count(), 100000);
    tokens.split(doubled);
    EXPECT_EQ(tokens.count(), 1);

    // Clean gives the fields joined by tabs.
    EXPECT_EQ(QVcolorList::Clean(u"  1 \"Cyan 100\"   0.52  "), QStringLiteral("1\tCyan 100\t0.52"));
}

TEST(MeasurementReader, fieldNumbers)
{
    const std::pair<const char*, double> cases[] = {
        {"12.5", 12.5}, {"-.37", -0.37}, {"+4", 4},  {".5x", 0.5}, {"1e2", 100}, {"abc", 0},
        {"", 0},        {"-", 0},        {"nan", 0}, {"inf", 0},   {"1e999", 0}, {"  7", 7},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(MeasurementText::fieldNumber(text), value) << text;

    // A data field must be a number as a whole; a decimal comma is one.
    using R = MeasurementText::NumberRead;
    const std::tuple<const char*, R, double> fields[] = {
        {"12.5", R::Number, 12.5},    {" -.37 ", R::Number, -0.37},   {"+4", R::Number, 4},
        {"22,45", R::Number, 22.45},  {"-0,5e1", R::Number, -5},      {"1.", R::Number, 1},
        {".5x", R::NotANumber, 0},    {"1e", R::NotANumber, 0},       {"abc", R::NotANumber, 0},
        {"", R::Empty, 0},            {"  ", R::Empty, 0},            {"-", R::NotANumber, 0},
        {"nan", R::NotANumber, 0},    {"inf", R::NotANumber, 0},      {"1e999", R::OutOfRange, 0},   {"-2e15", R::OutOfRange, 0},
        {"--5", R::NotANumber, 0},    {",", R::NotANumber, 0},        {"1,2,3", R::AmbiguousCommas, 0},
        {"1,234.5", R::AmbiguousCommas, 0}, {"0x10", R::NotANumber, 0}, {"5 6", R::NotANumber, 0},
    };
    for (const auto& [text, read, value] : fields) {
        double v = -1.0;
        EXPECT_EQ(MeasurementText::readNumber(text, v), read) << text;
        if (read == R::Number) {
            EXPECT_EQ(v, value) << text;
        }
    }
}

// Short decimals take a quicker path than long or exponent forms; both must
// give the double nearest to the digits, as the compiler reads the literal.
TEST(MeasurementReader, numbersAreTheNearestDouble)
{
    const std::pair<const char*, double> cases[] = {
        {"0.1", 0.1},
        {"-0.3", -0.3},
        {"52.07", 52.07},
        {"1.", 1.0},
        {"007.50", 7.5},
        {"3.14x", 3.14},
        {"123456789012345", 123456789012345.0},
        {"1234567890123456", 1234567890123456.0},
        {"9007199254740993", 9007199254740993.0},
        {"0.000000000000001", 0.000000000000001},
        {"12.345678901234567", 12.345678901234567},
        {"0000000000000000012.5", 12.5},
        {"2.5e1", 25.0},
        {"1e", 1.0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(MeasurementText::fieldNumber(text), value) << text;
        // The data fields' reader gives the same double for a whole number.
        double v = 0.0;
        if (MeasurementText::readNumber(text, v) == MeasurementText::NumberRead::Number) {
            EXPECT_EQ(v, value) << text;
        }
    }
}

// Each numeric column of a CMYK and L*a*b* file, a spectral band and a
// dialect's unnamed field, holding one kind of bad number in turn: the file
// is refused with the line, the field and what it holds, and the list keeps
// what it had.
TEST(MeasurementReader, fieldsThatAreNotNumbersRefuseTheFile)
{
    const QByteArray head = "CGATS.17\nBEGIN_DATA_FORMAT\nSampleID\tSampleName\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\t"
                            "Lab_L\tLab_a\tLab_b\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    const QByteArrayList good{"A1", "\"one\"", "10", "20", "30", "40", "50.5", "-1.25", "2"};
    const char* const names[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "Lab_L", "Lab_a", "Lab_b"};
    struct Bad
    {
        QByteArray field;
        QString says; // after the field's name
    };
    const Bad bads[] = {
        {"abc", QStringLiteral(" holds \"abc\", which is not a number.")},
        {"", QStringLiteral(" is empty.")},
        {"1e999", QStringLiteral(" holds \"1e999\", which is out of range.")},
        {"nan", QStringLiteral(" holds \"nan\", which is not a number.")},
        {"--5", QStringLiteral(" holds \"--5\", which is not a number.")},
        {",", QStringLiteral(" holds \",\", which is not a number.")},
        {"12.5x", QStringLiteral(" holds \"12.5x\", which is not a number.")},
        {QByteArray("1\0", 2), QStringLiteral(" holds \"1?\", which is not a number.")},
    };
    QVcolorList list;
    ASSERT_TRUE(list.readFile(fixture("own_cmyk_lab.txt"), nullptr));
    for (int column = 3; column <= 9; ++column) {
        for (const Bad& bad : bads) {
            QByteArrayList fields = good;
            fields[column - 1] = bad.field;
            const QByteArray text = head + good.join('\t') + "\n" + fields.join('\t') + "\n" +
                                    good.join('\t') + "\nEND_DATA\n";
            SCOPED_TRACE(text.toStdString());
            QString error;
            EXPECT_FALSE(list.readText(text, QStringLiteral("bad.txt"), &error));
            EXPECT_EQ(error, QStringLiteral("Error in Color Data File. \"bad.txt\", line 7: %1 (field %2)")
                                     .arg(QLatin1String(names[column - 3]))
                                     .arg(column) +
                                 bad.says);
            EXPECT_EQ(list.colorCount0(), 2);
            EXPECT_EQ(list.name, QStringLiteral("own_cmyk_lab.txt"));
        }
    }

    // A spectral band, and the unnamed fields of a dialect.
    QByteArray spectral = "BEGIN_DATA_FORMAT\nSampleID";
    for (int nm = 380; nm <= 730; nm += 10)
        spectral += "\tnm" + QByteArray::number(nm);
    spectral += "\nBEGIN_DATA\n1";
    for (int i = 0; i < 36; ++i)
        spectral += i == 20 ? "\tx" : "\t0.5";
    spectral += "\nEND_DATA\n";
    const std::pair<QByteArray, QString> others[] = {
        {spectral, QStringLiteral("\"s.txt\", line 4: nm580 (field 22) holds \"x\", which is not a number.")},
        {"MSTX\n          Data_Array:\n95 1 2\n50 - 3\n60 1 1\n",
         QStringLiteral("\"s.txt\", line 4: field 2 holds \"-\", which is not a number.")},
        {"Monaco Patches\n95\t1\t2,5,1\nEND_DATA\n",
         QStringLiteral("\"s.txt\", line 2: field 3 holds \"2,5,1\", whose commas cannot be told from field "
                        "separators (a decimal comma is read where tabs or blanks separate the fields).")},
    };
    for (const auto& [text, message] : others) {
        QString error;
        EXPECT_FALSE(list.readText(text, QStringLiteral("s.txt"), &error));
        EXPECT_EQ(error, QStringLiteral("Error in Color Data File. ") + message);
        EXPECT_EQ(list.colorCount0(), 2);
    }
}

// Instrument software in many countries writes decimal commas: in a file
// whose fields are separated by tabs or blanks they are the decimal
// separator, and give the very values of the same file written with points.
TEST(MeasurementReader, decimalCommasReadAsTheDotOriginals)
{
    QByteArray body;
    for (int i = 0; i < 20; ++i)
        body += "A" + QByteArray::number(i) + "\tP" + QByteArray::number(i) + "\t" +
                QByteArray::number(i * 4.75, 'f', 2) + "\t0.1\t33.3\t" + QByteArray::number(i % 3) + "\t" +
                QByteArray::number(22.45 + i * 0.37, 'f', 3) + "\t-0.37\t" + QByteArray::number(1.5e-3 * i, 'e', 4) +
                "\n";
    const QByteArray head = "BEGIN_DATA_FORMAT\nSampleID\tSampleName\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tLab_L\tLab_a"
                            "\tLab_b\nBEGIN_DATA\n";
    QByteArray commas = body;
    commas.replace('.', ',');
    QByteArray blanks = commas;
    blanks.replace('\t', "   ");
    QVcolorList dots;
    ASSERT_TRUE(dots.readText(head + body, QStringLiteral("dots.txt")));
    ASSERT_EQ(dots.colorCount0(), 19);
    for (const QByteArray& text : {commas, blanks}) {
        QVcolorList list;
        QString error;
        ASSERT_TRUE(list.readText(head + text, QStringLiteral("commas.txt"), &error)) << error.toStdString();
        ASSERT_EQ(list.colorCount0(), 19);
        for (int i = 0; i <= 19; ++i) {
            const QVcolor& a = *dots.colorN(i);
            const QVcolor& b = *list.colorN(i);
            EXPECT_EQ(b.name, a.name);
            for (int ch = 1; ch <= 4; ++ch)
                EXPECT_EQ(b.c(0, ch), a.c(0, ch)) << i << " " << ch;
            EXPECT_EQ(b.dest->L(), a.dest->L());
            EXPECT_EQ(b.dest->a(), a.dest->a());
            EXPECT_EQ(b.dest->b(), a.dest->b());
        }
        EXPECT_EQ(list.colorN(1)->L(), 22.82);
    }

    // Fields separated by commas cannot be told from decimal commas.
    QVcolorList list;
    QString error;
    EXPECT_FALSE(list.readText("BEGIN_DATA_FORMAT\nSampleID,CMYK_C,Lab_L\nBEGIN_DATA\nA1,22,45\n",
                               QStringLiteral("table.csv"), &error));
    EXPECT_EQ(error, QStringLiteral("Error in Color Data File. The file \"table.csv\" separates its fields with "
                                    "commas, which cannot be told from decimal commas. Save it with tabs between "
                                    "the fields."));
    EXPECT_FALSE(list.readText(head + "A1\tP\t1,234.5\t0\t0\t0\t50\t0\t0\nEND_DATA\n", QStringLiteral("t.txt"),
                               &error));
    EXPECT_TRUE(error.contains(QStringLiteral("line 4: CMYK_C (field 3) holds \"1,234.5\", whose commas")))
        << error.toStdString();
    EXPECT_EQ(list.colorCount0(), -1);
}

// A file that was cut short, or holds nothing, says so and where.
TEST(MeasurementReader, truncatedAndEmptyFilesSaySo)
{
    const QByteArray head = "CGATS.17\nBEGIN_DATA_FORMAT\nSampleID\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tLab_L\tLab_a"
                            "\tLab_b\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t3\nBEGIN_DATA\n";
    const QByteArray row = "A1\t10\t20\t30\t40\t50\t1\t2\n";
    const QString prefix = QStringLiteral("Error in Color Data File. ");
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray(), QStringLiteral("The file \"t.txt\" is empty.")},
        {" \r\n\t\n", QStringLiteral("The file \"t.txt\" is empty.")},
        {"CGATS.17\nBEGIN_DATA_FORMAT\nSampleID\n",
         QStringLiteral("The file \"t.txt\" ends early: its last line, line 3, comes before its data begins (no "
                        "BEGIN_DATA line).")},
        // Cut within a row: after a tab, and within the field list.
        {head + row + "A2\t10\t20\t30\t40\t50\t1\t",
         QStringLiteral("The file \"t.txt\" ends early: its last line, line 8, is cut short (Lab_b (field 8) is "
                        "empty).")},
        {head + row + "A2\t10\t20\n\n",
         QStringLiteral("The file \"t.txt\" ends early: its last line, line 8, is cut short (it ends before "
                        "Lab_L (field 6)).")},
        // Cut between rows: fewer patches than the header announces.
        {head + row + row,
         QStringLiteral("The file \"t.txt\" ends early, after line 8: it holds 2 of the 3 patches its header "
                        "announces.")},
        // A short row within the data is no cut, but still refused.
        {head + row + "A2\t10\t20\n" + row + "END_DATA\n",
         QStringLiteral("\"t.txt\", line 8: it ends before Lab_L (field 6).")},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text.toStdString());
        QVcolorList list;
        QString error;
        EXPECT_FALSE(list.readText(text, QStringLiteral("t.txt"), &error));
        EXPECT_EQ(error, prefix + message);
        EXPECT_EQ(list.colorCount0(), -1);
    }
    // The whole file, and one that ends at its last row without END_DATA.
    for (const QByteArray& text : {head + row + row + row + "END_DATA\n", head + row + row + row}) {
        QVcolorList list;
        QString error;
        EXPECT_TRUE(list.readText(text, QStringLiteral("t.txt"), &error)) << error.toStdString();
        EXPECT_EQ(list.colorCount0(), 2);
    }
}

TEST(MeasurementReader, readingSendsOneProgressText)
{
    ProgressRecorder recorder;
    ProgressManager::gProgressManager().getUpdates(&recorder);
    QVcolorList list;
    list.readFile(fixture("mstx.txt"), nullptr);
    ProgressManager::gProgressManager().stopUpdates(&recorder);
    EXPECT_EQ(recorder.texts, (QStringList{QStringLiteral("Parsing color file"), QString()}));
}

TEST(MeasurementReader, failuresLeaveTheListAsItWasAndSayWhy)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    QVcolorList list;
    QString error;
    ASSERT_TRUE(list.readFile(fixture("own_cmyk_lab.txt"), &error));
    const QString noData = QStringLiteral(
        "Error in Color Data File. Unrecognizable data format or insufficient header information");

    QByteArray tooManyPatches = "BEGIN_DATA\n";
    for (int i = 0; i <= MeasurementText::kMaxPatches; ++i)
        tooManyPatches += "1\n";
    QByteArray tooManyColumns = "BEGIN_DATA_FORMAT\n";
    for (int i = 0; i <= MeasurementText::kMaxColumns; ++i)
        tooManyColumns += "c\t";
    tooManyColumns += "\nBEGIN_DATA\n1\n";
    struct Case
    {
        QByteArray text;
        QString message;
    };
    const Case cases[] = {
        {"no header at all\n", noData},
        {QByteArray("PATCH_HEADER\n1 2 3\n"), noData},
        {tooManyPatches, QStringLiteral("Error in Color Data File. More than 100000 patches.")},
        {tooManyColumns, QStringLiteral("Error in Color Data File. More than 1000 columns.")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(list.readText(c.text, QStringLiteral("bad.txt"), &error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(list.colorCount0(), 2);
        EXPECT_EQ(list.name, QStringLiteral("own_cmyk_lab.txt"));
    }

    // Files: a folder and a named pipe are refused before they are opened
    // (opening a pipe would wait for a writer that never comes).
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString loop = dir.filePath(QStringLiteral("loop.txt"));
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString toDevice = dir.filePath(QStringLiteral("zero.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), toDevice));
    const std::pair<QString, QString> files[] = {
        {fixture("patch_header_no_data.txt"), noData},
        {fixture("no such file.txt"),
         QStringLiteral("Error in Color Data File. The file \"no such file.txt\" could not be opened.")},
        {dir.path(), QStringLiteral("Error in Color Data File. The file \"%1\" is a folder.")
                         .arg(QFileInfo(dir.path()).fileName())},
        {pipe, QStringLiteral("Error in Color Data File. The file \"pipe.txt\" is not a regular file (a "
                              "pipe, socket or device).")},
        {loop,
         QStringLiteral("Error in Color Data File. The file \"loop.txt\" is a link in a loop of links that "
                        "leads to no file.")},
        {toDevice,
         QStringLiteral("Error in Color Data File. The file \"zero.txt\" is a link to \"/dev/zero\", "
                        "which is not a regular file (a pipe, socket or device).")},
    };
    for (const auto& [path, message] : files) {
        EXPECT_FALSE(list.readFile(path, &error));
        EXPECT_EQ(error, message);
    }
    EXPECT_EQ(list.colorCount0(), 2);
    // The reader itself never speaks to the user.
    EXPECT_TRUE(messages.messages().isEmpty());

    // The constructor that takes a file gives a list in every case.
    QVcolorList unreadable(fixture("patch_header_no_data.txt"));
    EXPECT_EQ(unreadable.colorCount0(), -1);
}

// A file larger than one read chunk: every row arrives once and in order,
// names and identifiers stay with their rows, and a text of exactly the
// largest number of patches is accepted.
TEST(MeasurementReader, largeFiles)
{
    const int rows = 30000;
    QByteArray text = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_NAME\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\t"
                      "LAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i + 1) + "\t\"Gr\xC3\xBCn " + QByteArray::number(i) + "\"\t" +
                QByteArray::number(i % 101) + "\t1\t2\t3\t" + QByteArray::number(50 + (i % 7)) +
                "\t-1.5\t2.25\r\n";
    text += "END_DATA\n";
    ASSERT_GT(text.size(), 1024 * 1024);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    QString error;
    QVcolorList fromDisk;
    ASSERT_TRUE(fromDisk.readFile(path, &error)) << error.toStdString();
    QVcolorList fromText;
    ASSERT_TRUE(fromText.readText(text, QStringLiteral("large.txt"), &error)) << error.toStdString();

    for (const QVcolorList* list : {&fromDisk, &fromText}) {
        ASSERT_EQ(list->colorCount0(), rows - 1);
        for (int i : {0, 1, 9999, rows - 1}) {
            const QVcolor& p = *list->colorN(i);
            EXPECT_EQ(p.name, QStringLiteral("Gr\u00FCn %1").arg(i));
            EXPECT_EQ(p.sampleID, QString::number(i + 1));
            EXPECT_EQ(p.c(0, 1), i % 101);
            EXPECT_EQ(p.c(0, 4), 3);
            EXPECT_NEAR(p.L(), 50 + (i % 7), 1e-9);
            EXPECT_NEAR(p.b(), 2.25, 1e-9);
        }
    }

    QByteArray limit = "BEGIN_DATA_FORMAT\nSAMPLE_ID\tLAB_L\nBEGIN_DATA\n";
    for (int i = 0; i < MeasurementText::kMaxPatches; ++i)
        limit += "1\t50\n";
    QVcolorList full;
    ASSERT_TRUE(full.readText(limit, QStringLiteral("limit.txt"), &error)) << error.toStdString();
    EXPECT_EQ(full.colorCount0(), MeasurementText::kMaxPatches - 1);
}

TEST(MeasurementReader, textEncodings)
{
    // UTF-8 names, Latin-1 names (not valid UTF-8), a byte-order mark, UTF-16.
    const QString name = QStringLiteral("Gr\u00FCn");
    const QByteArray body = "BEGIN_DATA_FORMAT\nSampleName\tCMY_C\tCMY_M\tCMY_Y\nBEGIN_DATA\n\"";
    for (const QByteArray& text :
         {body + name.toUtf8() + "\"\t5\t0\t0\n", body + name.toLatin1() + "\"\t5\t0\t0\n",
          "\xEF\xBB\xBF" + body + name.toUtf8() + "\"\t5\t0\t0\n"}) {
        QVcolorList list;
        ASSERT_TRUE(list.readText(text, QStringLiteral("t"), nullptr));
        ASSERT_EQ(list.colorCount0(), 0);
        EXPECT_EQ(list.colorN(0)->name, name);
        EXPECT_EQ(list.colorN(0)->c(0, 1), 5);
    }
    const QString utf16 = QString::fromUtf8(body) + name + QStringLiteral("\"\t5\t0\t0\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes += QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
    QVcolorList list;
    ASSERT_TRUE(list.readText(bytes, QStringLiteral("t"), nullptr));
    ASSERT_EQ(list.colorCount0(), 0);
    EXPECT_EQ(list.colorN(0)->name, name);
}

// Patches of a read list are made as newColor makes them (same value classes,
// the CIE reference the very object of the measured values) and are the
// list's to share: they stay whole when the list is gone, emptied or read
// again, on a large list too.
TEST(MeasurementReader, readPatchesAreOrdinarySharedPatches)
{
    for (const char* name : {"own_cmyk_lab.txt", "it8_xyz_percent.txt", "rgb_lch.txt", "six_colour.txt"}) {
        SCOPED_TRACE(name);
        auto list = readFixture(name);
        ASSERT_GE(list->colorCount0(), 0);
        const std::shared_ptr<QVcolor> made = list->newColor();
        const std::shared_ptr<QVcolor> read = list->colorN(0);
        ASSERT_EQ(static_cast<bool>(read->source), static_cast<bool>(made->source));
        if (read->source) {
            EXPECT_EQ(read->source->channelCount(), made->source->channelCount());
        }
        ASSERT_TRUE(read->dest && made->dest);
        EXPECT_EQ(read->dest->channelCount(), made->dest->channelCount());
        EXPECT_EQ(read->LabRef == read->dest, made->LabRef == made->dest);
        EXPECT_EQ(read->myCDR, list->myCDR);
    }

    QByteArray text =
        "BEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_NAME\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tLAB_L\tLAB_A\t"
        "LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    const int rows = 20000;
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i) + "\tP" + QByteArray::number(i) + "\t" + QByteArray::number(i % 100) +
                "\t0\t0\t0\t" + QByteArray::number(20 + i % 70) + "\t1\t-1\n";
    std::vector<std::shared_ptr<QVcolor>> kept;
    {
        auto list = std::make_shared<QVcolorList>();
        QString error;
        ASSERT_TRUE(list->readText(text, QStringLiteral("large.txt"), &error));
        for (int i = 0; i < rows; i += 997)
            kept.push_back(list->colorN(i));
        ASSERT_TRUE(list->readText(text, QStringLiteral("again.txt"), &error));
        list->emptyList();
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const int i = static_cast<int>(k) * 997;
        const QVcolor& p = *kept[k];
        EXPECT_EQ(p.name, QStringLiteral("P%1").arg(i));
        EXPECT_EQ(p.c(0, 1), i % 100);
        EXPECT_NEAR(p.L(), 20 + i % 70, 1e-9);
        EXPECT_EQ(p.myCDR->sourceSpace, QStringLiteral("CMYK"));
    }
}

// Lists read together (a session's sets) share their arena and the text of
// names that repeat row for row, and read exactly as lists read alone: a name
// that differs in a later list (in ASCII, in UTF-8 of the same byte count,
// shorter or longer, in Latin-1) is its own, and the lists outlive what
// they shared.
TEST(MeasurementReader, listsReadTogetherShareRepeatedNamesAndReadAsAlone)
{
    const QByteArray head =
        "BEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_NAME\tCMYK_C\tCMYK_M\tCMYK_Y\tLAB_L\tLAB_A\tLAB_B\n"
        "END_DATA_FORMAT\nBEGIN_DATA\n";
    const auto sheet = [&](const QList<QByteArray>& names, int shift) {
        QByteArray text = head;
        for (qsizetype i = 0; i < names.size(); ++i)
            text += QByteArray::number(i + 1) + "\t\"" + names[i] + "\"\t" + QByteArray::number(10 * i) +
                    "\t0\t0\t" + QByteArray::number(50 + shift + i) + "\t1\t-2\n";
        return text;
    };
    const QList<QByteArray> first{"A1", "A2", "Gr\xC3\xBCn", "Rot", "Blau", "Z"};
    const QList<QByteArray> second{"A1", "A3", "Gr\xC3\xB6n", "Rote", "Bla", "Z"};
    const QList<QByteArray> latin1{"A1", "A2", "Gr\xFCn", "Rot", "Blau", "Z"};
    const QList<QByteArray> shorter{"A1", "A2"};
    const std::vector<std::pair<QByteArray, const char*>> texts{
        {sheet(first, 0), "first"},      {sheet(first, 1), "same names"}, {sheet(second, 2), "other names"},
        {sheet(latin1, 3), "Latin-1"},   {sheet(shorter, 4), "shorter"},  {sheet(first, 5), "longer again"}};

    std::vector<std::shared_ptr<QVcolorList>> together;
    {
        SharedListReading shared;
        for (const auto& [text, what] : texts) {
            auto list = std::make_shared<QVcolorList>();
            QString error;
            ASSERT_TRUE(list->readText(text, QString::fromLatin1(what), &error, &shared)) << what;
            together.push_back(list);
        }
    }
    for (std::size_t k = 0; k < texts.size(); ++k) {
        SCOPED_TRACE(texts[k].second);
        QVcolorList alone;
        ASSERT_TRUE(alone.readText(texts[k].first, QStringLiteral("alone"), nullptr));
        const QVcolorList& list = *together[k];
        ASSERT_EQ(list.colorCount0(), alone.colorCount0());
        for (int i = 0; i <= alone.colorCount0(); ++i) {
            EXPECT_EQ(list.colorN(i)->name, alone.colorN(i)->name) << i;
            EXPECT_EQ(list.colorN(i)->sampleID, alone.colorN(i)->sampleID) << i;
            EXPECT_EQ(list.colorN(i)->c(0, 1), alone.colorN(i)->c(0, 1)) << i;
            EXPECT_EQ(list.colorN(i)->L(), alone.colorN(i)->L()) << i;
        }
    }
    // A name the list before held at the same row is the same text.
    EXPECT_EQ(together[1]->colorN(2)->name.constData(), together[0]->colorN(2)->name.constData());
    EXPECT_EQ(together[1]->colorN(5)->sampleID.constData(), together[0]->colorN(5)->sampleID.constData());
    EXPECT_EQ(together[0]->colorN(2)->name, QStringLiteral("Gr\u00FCn"));
    EXPECT_EQ(together[2]->colorN(2)->name, QStringLiteral("Gr\u00F6n"));
    EXPECT_EQ(together[3]->colorN(2)->name, QStringLiteral("Gr\u00FCn"));
}
