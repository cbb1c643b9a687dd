// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement text writer: the text it writes, and that the reader gets
// back what was written (ids, awkward names, device values, L*a*b*, XYZ and
// spectra to the written precision); failed writes are reported.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "foundation/WriteProtection.h"
#include "measurement/QVcolorList.h"
#include "support/RecordingUserMessages.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds an empty list whose record names CMYK as the source space and "Lab " (with its trailing
// blank) as the destination space; the tests below pass the same four-character spellings to the
// writer.
std::shared_ptr<QVcolorList> cmykLabList()
{
    auto list = std::make_shared<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QStringLiteral("Lab ");
    return list;
}

// Device values go into set 0 with one-based channels 1 to 4, so the zero-based array index is
// shifted by one; L*a*b* is loaded into the destination colour before setupLabRef is called.
std::shared_ptr<QVcolor> addPatch(QVcolorList& list, const QString& name, std::array<double, 4> cmyk,
                                  std::array<double, 3> lab)
{
    const std::shared_ptr<QVcolor> p = list.newColor();
    p->name = name;
    for (int ch = 0; ch < 4; ++ch)
        p->setC(0, ch + 1, cmyk[static_cast<std::size_t>(ch)]);
    p->dest->loadLab(lab[0], lab[1], lab[2]);
    p->setupLabRef();
    return p;
}

// Defaults write both the device and the colour sides without spectra. An empty result becomes
// "<nothing>", so a failed write shows up as a readable mismatch instead of a dereferenced empty
// optional.
QString text(QVcolorList& list, bool source = true, bool dest = true, bool spectral = false,
             const QString& destSpace = QStringLiteral("Lab "))
{
    const std::optional<QByteArray> bytes =
        list.measurementText(source, QStringLiteral("CMYK"), dest, destSpace, spectral);
    return bytes ? QString::fromUtf8(*bytes) : QStringLiteral("<nothing>");
}

// The written text ends in a newline, so the last element is empty. Index 4 is the field-name line
// and index 8 the first data row, after the eight header lines up to BEGIN_DATA.
QStringList lines(const QString& text)
{
    return text.split(u'\n');
}

} // namespace

// Fixed-point values drop the leading zero before the decimal point (".00", "-.37") and keep the
// minus sign.
TEST(MeasurementWriter, writesCgatsText)
{
    auto list = cmykLabList();
    addPatch(*list, QStringLiteral("paper"), {0, 0, 0, 0}, {95.12, -0.37, 2.1});
    // The first patch has no sample id and is written as "A0"; an explicit id such as "B12"
    // replaces that default.
    addPatch(*list, QStringLiteral("cyan"), {100, 0, 0, 0}, {55, -37, -50})->sampleID = QStringLiteral("B12");
    EXPECT_EQ(text(*list),
              QStringLiteral("CGATS.17\n"
                             "ORIGINATOR\t\"Tonvale2\"\n"
                             "NUMBER_OF_FIELDS 9\n"
                             "BEGIN_DATA_FORMAT\n"
                             "SampleID\tSampleName\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tLab_L\tLab_a\tLab_b\n"
                             "END_DATA_FORMAT\n"
                             "NUMBER_OF_SETS 2\n"
                             "BEGIN_DATA\n"
                             "A0\t\"paper\"\t.00\t.00\t.00\t.00\t95.12\t-.37\t2.10\n"
                             "B12\t\"cyan\"\t100.00\t.00\t.00\t.00\t55.00\t-37.00\t-50.00\n"
                             "END_DATA\n"));

    // Precision, the displayed total (TAC), which sides are written.
    list->myCDR->setDeviceDisplaySpace(u"TAC");
    // With precision 4 the row still has four device columns: the TAC display setting adds no
    // column to the written text.
    list->savingPrecision = 4;
    EXPECT_EQ(lines(text(*list))[8],
              QStringLiteral("A0\t\"paper\"\t.0000\t.0000\t.0000\t.0000\t95.1200\t-.3700\t2.1000"));
    // Precision 0 writes integers with no decimal point, so zero is written as "0", not ".".
    list->savingPrecision = 0;
    EXPECT_EQ(lines(text(*list))[9], QStringLiteral("B12\t\"cyan\"\t100\t0\t0\t0\t55\t-37\t-50"));
    // With neither side requested, only the id and name columns remain in both the format line and
    // the rows.
    EXPECT_EQ(lines(text(*list, false, false))[4], QStringLiteral("SampleID\tSampleName"));
    EXPECT_EQ(lines(text(*list, false, false))[8], QStringLiteral("A0\t\"paper\""));

    // Values a list does not have (a vendor dialect has no device values)
    // are left out, not written as zeros.
    QVcolorList labOnly;
    // This list has no source space and no device values, so the device columns are left out
    // entirely. The unnamed patch is written as an empty quoted name.
    labOnly.myCDR->destSpace = QStringLiteral("Lab ");
    labOnly.newColor()->dest->loadLab(50, 1, 2);
    EXPECT_EQ(lines(text(labOnly))[4], QStringLiteral("SampleID\tSampleName\tLab_L\tLab_a\tLab_b"));
    EXPECT_EQ(lines(text(labOnly))[8], QStringLiteral("A0\t\"\"\t50.00\t1.00\t2.00"));
}

TEST(MeasurementWriter, rowLengthAndInstrumentLines)
{
    auto list = cmykLabList();
    // With 1485 patches and monacoSource set, the writer emits "LGOROWLENGTH 45"; the second block
    // shows that 1484 patches get no such line.
    for (int i = 0; i < 1485; ++i)
        addPatch(*list, QStringLiteral("p"), {0, 0, 0, 0}, {50, 0, 0});
    list->monacoSource = true;
    // The double quote in the serial number is written as a single quote and the newline in the
    // model as a blank, so each value stays inside one quoted header line.
    list->instrumentSerialNum = QStringLiteral("12\"34");
    list->instrumentModel = QStringLiteral("i1\nPro");
    list->rowLength = 27;
    // Both row lengths are written: the chosen "LGOROWLENGTH 45" first, then the list's own
    // rowLength of 27 as QVROWLENGTH and again as LGOROWLENGTH.
    const QStringList head = lines(text(*list)).mid(0, 8);
    EXPECT_EQ(head, (QStringList{QStringLiteral("CGATS.17"), QStringLiteral("ORIGINATOR\t\"Tonvale2\""),
                                 QStringLiteral("instrumentSerialNum=\"12'34\""),
                                 QStringLiteral("instrumentModel=\"i1 Pro\""),
                                 QStringLiteral("LGOROWLENGTH 45"), QStringLiteral("QVROWLENGTH=27"),
                                 QStringLiteral("LGOROWLENGTH 27"), QStringLiteral("NUMBER_OF_FIELDS 9")}));
    // The writer also stores the chosen row-length line on the list.
    EXPECT_EQ(list->LGOROWLENGTH, QStringLiteral("LGOROWLENGTH 45"));

    // 1484 patches from a vendor dialect get no chosen row length.
    auto other = cmykLabList();
    for (int i = 0; i < 1484; ++i)
        addPatch(*other, QStringLiteral("p"), {0, 0, 0, 0}, {50, 0, 0});
    other->monacoSource = true;
    EXPECT_EQ(lines(text(*other))[2], QStringLiteral("NUMBER_OF_FIELDS 9"));
}

TEST(MeasurementWriter, readerGetsBackWhatWasWritten)
{
    auto list = cmykLabList();
    list->savingPrecision = 4;
    // These names cover embedded quotes, a tab, single quotes, a leading '#', an empty name and
    // edge blanks; each must come back unchanged.
    const QStringList names{QStringLiteral("12\" x 18\" \"big\""),
                            QStringLiteral("tab\there"),
                            QStringLiteral("both \" and 'quotes' "),
                            QStringLiteral("O'Brien"),
                            QStringLiteral("#not a comment"),
                            QString(),
                            QStringLiteral("  blanks  ")};
    for (int i = 0; i < names.size(); ++i) {
        // At precision 4, 99.99994 is written as 99.9999 and 0.00004 as .0000, both within half a
        // unit of the fourth decimal.
        const auto p = addPatch(*list, names[i], {i * 12.3456, 7.25, 99.99994, 0.00004},
                                {50.0 + i * 1.23456, -i * 7.77777, 0.5});
        p->spec = std::make_shared<cCurve>();
        for (int b = 0; b < 36; ++b)
            p->spec->curveArray1D.push_back(0.01 * (b + i) + 1.0 / 3.0);
    }
    // Sample ids with a blank, a leading '#' and the keyword END_DATA must not end the row or the
    // data block when read back.
    list->colorN(1)->sampleID = QStringLiteral("id with blank");
    list->colorN(2)->sampleID = QStringLiteral("#7");
    list->colorN(3)->sampleID = QStringLiteral("END_DATA");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run1.txt"));
    QString error;
    ASSERT_TRUE(
        list->saveToDisk(path, true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), true, &error))
        << error.toStdString();
    // A successful save names the list after the file name alone, without the folder.
    EXPECT_EQ(list->name, QStringLiteral("run1.txt"));

    QVcolorList back;
    ASSERT_TRUE(back.readFile(path, &error)) << error.toStdString();
    ASSERT_EQ(back.colorCount0(), list->colorCount0());
    EXPECT_EQ(back.myCDR->sourceSpace, QStringLiteral("CMYK"));
    // colorCount0 is used as the last index, so the loop includes it.
    for (int i = 0; i <= list->colorCount0(); ++i) {
        SCOPED_TRACE(i);
        const QVcolor& a = *list->colorN(i);
        const QVcolor& b = *back.colorN(i);
        EXPECT_EQ(b.name, a.name);
        // Patches without an id come back with the id the writer filled in, "A" followed by the
        // index.
        EXPECT_EQ(b.sampleID, a.sampleID.isEmpty() ? QStringLiteral("A%1").arg(i) : a.sampleID);
        for (int ch = 1; ch <= 4; ++ch)
            EXPECT_NEAR(b.c(0, ch), a.c(0, ch), 0.5e-4 + 1e-12);
        ASSERT_TRUE(b.spec);
        for (std::size_t s = 0; s < 36; ++s)
            EXPECT_NEAR(b.spec->curveArray1D[s], a.spec->curveArray1D[s], 0.5e-6 + 1e-12);
    }

    // Without spectra the L*a*b* columns come back to the written precision.
    ASSERT_TRUE(
        list->saveToDisk(path, true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), false, &error));
    // The list that is read into is reused. The check below shows that the earlier spectra do not
    // survive a read of text without spectral columns.
    ASSERT_TRUE(back.readFile(path, &error));
    for (int i = 0; i <= list->colorCount0(); ++i) {
        EXPECT_FALSE(back.colorN(i)->spec);
        EXPECT_NEAR(back.colorN(i)->L(), list->colorN(i)->L(), 0.5e-4 + 1e-12);
        EXPECT_NEAR(back.colorN(i)->a(), list->colorN(i)->a(), 0.5e-4 + 1e-12);
    }
}

TEST(MeasurementWriter, xyzAndMixedSpectra)
{
    auto list = std::make_shared<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QStringLiteral("XYZ ");
    // Values are on the 0..1 scale; the writer multiplies them by 100 and the reader divides back,
    // so 0.2346 is written as 23.46.
    const std::array<std::array<double, 3>, 2> xyz{{{0.8663, 0.8986, 0.7318}, {0.1518, 0.2346, 0.5356}}};
    for (const auto& v : xyz) {
        const auto p = list->newColor();
        p->dest->setX(v[0]);
        p->dest->setY(v[1]);
        p->dest->setZ(v[2]);
        p->setupLabRef();
    }
    // Only the first patch has a spectrum: no spectral columns at all, so
    // the second does not come back black.
    list->colorN(0)->spec = std::make_shared<cCurve>();
    list->colorN(0)->spec->curveArray1D.assign(36, 0.5);
    // XYZ are written on the 0..100 scale and read back on the 0..1 scale.
    EXPECT_EQ(lines(text(*list, true, true, true, QStringLiteral("XYZ ")))[8],
              QStringLiteral("A0\t\"\"\t.00\t.00\t.00\t.00\t86.63\t89.86\t73.18"));
    QVcolorList back;
    ASSERT_TRUE(back.readText(
        *list->measurementText(true, QStringLiteral("CMYK"), true, QStringLiteral("XYZ "), true),
        QStringLiteral("t"), nullptr));
    EXPECT_FALSE(back.colorN(0)->spec);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which covers the division by 100 on
    // reading.
    EXPECT_DOUBLE_EQ(back.colorN(1)->Y(), 0.2346);
    EXPECT_DOUBLE_EQ(back.colorN(0)->Z(), 0.7318);
}

TEST(MeasurementWriter, spectraBelowZeroKeepTheirSign)
{
    // Instruments report small negative reflectances in the violet for dark
    // patches; a copy written without the sign would brighten the patch.
    auto list = cmykLabList();
    const auto p = addPatch(*list, QStringLiteral("black"), {0, 0, 0, 100}, {16, 0, 0});
    p->spec = std::make_shared<cCurve>();
    p->spec->curveArray1D.assign(36, 0.02);
    p->spec->curveArray1D[0] = -0.0012;
    // At six decimals this value rounds to zero, and the writer prints it as "0.0" with no minus
    // sign.
    p->spec->curveArray1D[1] = -0.0000004;
    const QStringList row = lines(text(*list, true, true, true))[8].split(u'\t');
    // 2 label columns, 4 device, 3 L*a*b* and 36 spectral bands; the first band is at index 9.
    ASSERT_EQ(row.size(), 2 + 4 + 3 + 36);
    EXPECT_EQ(row[9].toStdString(), "-0.0012");
    EXPECT_EQ(row[10].toStdString(), "0.0"); // rounds to zero: no sign

    QVcolorList back;
    ASSERT_TRUE(back.readText(
        *list->measurementText(true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), true),
        QStringLiteral("t"), nullptr));
    ASSERT_TRUE(back.colorN(0)->spec);
    EXPECT_DOUBLE_EQ(back.colorN(0)->spec->curveArray1D[0], -0.0012);
    // Band 2 shows that the neighbouring bands keep their value after the two altered ones.
    EXPECT_DOUBLE_EQ(back.colorN(0)->spec->curveArray1D[2], 0.02);
}

TEST(MeasurementWriter, nothingToWriteAndFailedWrites)
{
    RecordingUserMessages messages;
    // Every user message raised while the scope lives goes into messages, so the test can check
    // that the writer stays silent.
    ScopedUserMessages scope(messages);
    QTemporaryDir dir;
    auto empty = cmykLabList();
    QString error;
    // A list with no patches gives a failed save. No file is left behind and the name keeps its
    // untitled default.
    EXPECT_FALSE(empty->saveToDisk(dir.filePath(QStringLiteral("e.txt")), true, QStringLiteral("CMYK"), true,
                                   QStringLiteral("Lab "), false, &error));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("e.txt"))));
    EXPECT_EQ(empty->name, QStringLiteral("<untitled list>"));

    auto list = cmykLabList();
    addPatch(*list, QStringLiteral("paper"), {0, 0, 0, 0}, {95, 0, 0});
    // With "Yxy " as the requested source space, no text is produced at all.
    EXPECT_FALSE(list->measurementText(true, QStringLiteral("Yxy "), true, QStringLiteral("Lab "), false));

    // A folder that is a file: nothing can be written there; the reason
    // comes back to the caller, and the writer itself says nothing.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(list->saveToDisk(dir.filePath(QStringLiteral("file/m.txt")), true, QStringLiteral("CMYK"),
                                  true, QStringLiteral("Lab "), false, &error));
    EXPECT_TRUE(messages.messageTexts().isEmpty());
    // The error names the file by its bare name, "m.txt", not by its full path.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error: the measurement file \"m.txt\" could "
                                                "not be written")));
    EXPECT_EQ(list->name, QStringLiteral("<untitled list>"));

    // An existing file in a folder that cannot be written keeps its bytes.
    const QString old = dir.filePath(QStringLiteral("old.txt"));
    QFile oldFile(old);
    ASSERT_TRUE(oldFile.open(QIODevice::WriteOnly));
    oldFile.write("old bytes");
    oldFile.close();
    // The folder keeps read and search permission but loses write permission; old.txt itself is
    // left as it is.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        ScopedFilePermissionsApply apply;
        // Where the folder still accepts new files despite its permissions, the failure cannot be
        // provoked, so the check is skipped.
        if (!ScopedFilePermissionsApply::canCreateIn(dir.path())) {
            EXPECT_FALSE(list->saveToDisk(old, true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "),
                                          false, &error));
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // Write permission is restored so the file can be read back and QTemporaryDir can remove the
    // folder afterwards.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(oldFile.readAll(), QByteArray("old bytes"));
}
