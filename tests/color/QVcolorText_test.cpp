// SPDX-License-Identifier: GPL-3.0-or-later
// Text forms of a patch: writing, reading back, and malformed input.
#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "measurement/QVcolorList.h"
#include "support/RecordingUserMessages.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// Test double for iListBoxCells that ignores the row and keeps each cell's text by column, so a
// test can check what populateListBox wrote and where it put the right border.
struct Cells final : iListBoxCells
{
    // Keyed by column only, so a later write to the same column replaces the earlier text.
    QMap<int, QString> cells;
    // Stays -1 until setRightBorder is called, so a test can tell whether any border was set.
    int border = -1;
    void setCell(int, int column, const QString& text) override { cells[column] = text; }
    void setRightBorder(int, int column) override { border = column; }
};

// Every patch that newColor makes from this list shares the record set up here, with a CMYK source
// and the given destination space.
std::shared_ptr<QVcolorList> cmykList(const char16_t* dest = u"XYZ ")
{
    auto list = std::make_shared<QVcolorList>();
    list->myCDR->sourceSpace = QStringLiteral("CMYK");
    list->myCDR->destSpace = QString::fromUtf16(dest);
    return list;
}

// Puts a name and one more field before the values, so the values begin at field 3, the
// first-field argument the tests pass; {0.5, 1} gives "A1\tx\t0.5\t1".
QString spectrumLine(const std::vector<double>& values)
{
    QStringList fields{QStringLiteral("A1"), QStringLiteral("x")};
    for (double v : values)
        fields << QString::number(v);
    return fields.join(u'\t');
}

} // namespace

// An empty separator gives ", ", as the first three checks show; mode 0 formats the device side
// and mode 2 the CIE side.
TEST(PatchText, formatBySpace)
{
    auto list = cmykList();
    auto p = list->newColor();
    p->defineAsDeviceString(u"100 0 50 10");
    // Loading the D50 white makes the L*a*b* and LCH forms come out as 100, 0, 0.
    p->dest->loadXYZ(0.9642944, 1, 0.8251038);
    EXPECT_EQ(p->format(0, u"CMYK", u"", u""), QStringLiteral("100.0, 0.0, 50.0, 10.0"));
    EXPECT_EQ(p->asString(0), QStringLiteral("100.0, 0.0, 50.0, 10.0"));
    EXPECT_EQ(p->asKey(u"cmyk"), QStringLiteral("100.0, 0.0, 50.0, 10.0"));
    EXPECT_EQ(p->format(2, u"XYZ ", u"", u"\t"), QStringLiteral("0.9642944\t1.000\t0.8251038"));
    EXPECT_EQ(p->format(2, u"XYZ ", u"-#0.00", u""), QStringLiteral("0.96, 1.00, 0.83"));
    EXPECT_EQ(p->asKey(u"lab "), QStringLiteral("100.0, 0.0, 0.0"));
    EXPECT_EQ(p->format(2, u"LCH ", u"", u" "), QStringLiteral("100.0 0.0 0.0"));
    EXPECT_EQ(p->format(1, u"", u"", u""), QStringLiteral("100.0, 0.0, 0.0")); // displayed as L*a*b*
    // A patch without a spectrum has no specLD text.
    EXPECT_EQ(p->format(2, u"specLD", u"", u""), QString());
    EXPECT_EQ(p->format(0, u"CMC 1:1", u"", u""), QStringLiteral("100.0, 0.0, 50.0, 10.0"));
    // With TAC as the device display space, a fifth value follows the channels, their sum: 100 + 0
    // + 50 + 10 = 160.0.
    list->myCDR->setDeviceDisplaySpace(u"TAC");
    EXPECT_EQ(p->format(0, u"CMYK", u"", u""), QStringLiteral("100.0, 0.0, 50.0, 10.0, 160.0"));

    RecordingUserMessages messages;
    ScopedUserMessages guard(messages);
    // Mode 3 is out of range and gives an empty string.
    EXPECT_EQ(p->format(3, u"", u"", u""), QString());
    EXPECT_TRUE(messages.messageTexts().isEmpty()); // a caller's mistake, for the debug log only
}

TEST(PatchText, listBoxCells)
{
    auto list = cmykList();
    auto p = list->newColor();
    p->defineAsDeviceString(u"100 0 50 10");
    p->dest->loadLab(50, -3.333, 20);
    Cells lab;
    // Lab goes into columns 5 to 7 with two decimals, so -3.333 shows as -3.33, and the border
    // falls on the last of them, 5 + 2 = 7.
    p->populateListBox(2, lab, 0, 5);
    EXPECT_EQ(lab.cells.value(5), QStringLiteral("50.00"));
    EXPECT_EQ(lab.cells.value(6), QStringLiteral("-3.33"));
    EXPECT_EQ(lab.border, 7);
    Cells device;
    list->myCDR->setDeviceDisplaySpace(u"TAC");
    // Four channels fill columns 0 to 3 and the TAC sum goes in column 4, which also takes the
    // border.
    p->populateListBox(0, device, 0, 0);
    EXPECT_EQ(device.cells.value(4), QStringLiteral("160.0"));
    EXPECT_EQ(device.border, 4);
}

TEST(PatchText, definingFromTextAndReadingBack)
{
    auto list = cmykList(u"");
    auto p = list->newColor();
    // A device string may be shorter than the channel count; the missing channels become 0.
    ASSERT_TRUE(p->defineAsDeviceString(u"100  0"));
    EXPECT_EQ(p->c(0, 1), 100.0);
    EXPECT_EQ(p->c(0, 2), 0.0);
    EXPECT_EQ(p->c(0, 3), 0.0);

    // With an empty destination space, defining Lab sets the shared record to "Lab ".
    ASSERT_TRUE(p->defineAsLab(u"52.5 -3.25 17"));
    EXPECT_EQ(list->myCDR->destSpace, QStringLiteral("Lab "));
    auto q = list->newColor();
    // Reading the formatted text back gives the same values.
    ASSERT_TRUE(q->defineAsLab(p->format(2, u"Lab ", u"", u" ")));
    EXPECT_EQ(q->L(), 52.5);
    EXPECT_EQ(q->a(), -3.25);

    // XYZ on either scale, as the list decided once for all its patches.
    ASSERT_TRUE(p->defineAsXYZ(u"96.42 100 82.51", 100));
    EXPECT_DOUBLE_EQ(p->X(), 0.9642);
    ASSERT_TRUE(p->defineAsXYZ(u"0.5 0.6 0.7", 1));
    EXPECT_EQ(p->Y(), 0.6);
    // A dark patch given in percent stays dark: the scale is not guessed per patch.
    ASSERT_TRUE(p->defineAsXYZ(u"0.9 1.0 1.2", 100));
    EXPECT_DOUBLE_EQ(p->Y(), 0.01);
}

TEST(PatchText, malformedTextChangesNothing)
{
    auto list = cmykList(u"XYZ ");
    auto p = list->newColor();
    p->dest->loadXYZ(0.2, 0.3, 0.4);
    // Too few fields, too many, a non-number, empty text and a doubled space each fail, both as
    // Lab and as XYZ.
    for (const char16_t* text : {u"50 10", u"50 10 10 10", u"50 abc 10", u"", u"50  10"}) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_FALSE(p->defineAsLab(text));
        EXPECT_FALSE(p->defineAsXYZ(text, 1));
        EXPECT_EQ(list->myCDR->destSpace, QStringLiteral("XYZ ")); // the shared record is untouched
        EXPECT_EQ(p->Y(), 0.3);
    }
    // A scale of 0 is rejected.
    EXPECT_FALSE(p->defineAsXYZ(u"1 2 3", 0));
    EXPECT_FALSE(p->defineAsDeviceString(u"10 x 20"));
    EXPECT_EQ(p->c(0, 1), 0.0);

    // This list's record has no source space set, so its patches take no device string.
    QVcolorList noDevice;
    EXPECT_FALSE(noDevice.newColor()->defineAsDeviceString(u"10 20"));
}

TEST(PatchText, spectraFromLinesAndTheirTextForms)
{
    auto list = cmykList();
    auto p = list->newColor();
    // 34 fields from 400 nm, in percent: two leading zeros, then /100.
    std::vector<double> percent;
    for (int i = 0; i < 34; ++i)
        percent.push_back(2.5 * i);
    // Arguments are the line, first field, value count, start wavelength and scale; starting at
    // 400 nm pads 380 and 390 nm with zeros to 36 values, and the last is 2.5 × 33 / 100 = 0.825.
    ASSERT_TRUE(p->defineAsSpecString(spectrumLine(percent), 3, 34, 400, 100));
    ASSERT_EQ(p->spec->curveArray1D.size(), 36u);
    EXPECT_EQ(p->spec->curveArray1D[0], 0.0);
    EXPECT_EQ(p->spec->curveArray1D[1], 0.0);
    EXPECT_DOUBLE_EQ(p->spec->curveArray1D[35], 0.825);
    EXPECT_GT(p->Y(), 0.0);

    // A very dark sample in percent keeps its scale (no per-line guess).
    std::vector<double> dark(36, 1.2);
    // Every value is 1.2 / 100 = 0.012, and a flat reflectance gives that same Y.
    ASSERT_TRUE(p->defineAsSpecString(spectrumLine(dark), 3, 36, 380, 100));
    EXPECT_DOUBLE_EQ(p->spec->curveArray1D[10], 0.012);
    EXPECT_NEAR(p->Y(), 0.012, 1e-12);

    // The "specLD" form writes the real count and reads back the same values.
    std::vector<double> values;
    for (int i = 0; i < 41; ++i)
        values.push_back(0.01 * i + 0.00123456);
    p->spec->curveArray1D = values;
    const QString specLD = p->format(2, u"specLD", u"", u", ");
    // The specLD header holds the value count, the start wavelength and the step, then the values
    // with six decimals: 0.00123456 is written as 0.001235.
    EXPECT_TRUE(specLD.startsWith(QStringLiteral("41\t380\t10\t0.001235\t")));
    auto q = list->newColor();
    // The one-argument form reads the header, so no first field, count or scale is passed.
    ASSERT_TRUE(q->defineAsSpecString(specLD));
    ASSERT_EQ(q->spec->curveArray1D.size(), 41u);
    for (int i = 0; i < 41; ++i)
        EXPECT_NEAR(q->spec->curveArray1D[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)],
                    5e-7);
    // One tab per value for the 41 values; a patch without a spectrum gives empty text.
    EXPECT_EQ(q->asSpectral().count(u'\t'), 41);
    EXPECT_EQ(list->newColor()->asSpectral(), QString());
}

TEST(PatchText, malformedSpectraLeaveThePatchAlone)
{
    auto list = cmykList();
    auto p = list->newColor();
    std::vector<double> ok(36, 0.5);
    ASSERT_TRUE(p->defineAsSpecString(spectrumLine(ok), 3, 36, 380, 1));
    const std::vector<double> before = p->spec->curveArray1D;
    const double y = p->Y();
    // A case with first set to 0 is read through the one-argument specLD form.
    struct Case
    {
        QString line;
        int first, count, start;
        double scale;
    };
    QString withText = spectrumLine(ok);
    // Puts text that is not a number into fields of an otherwise valid line.
    withText.replace(QStringLiteral("\t0.5\t0.5"), QStringLiteral("\tn/a\t0.5"));
    // The 600 nm case needs 600 + 35 × 10 = 950 nm, past the 780 nm end.
    const Case cases[] = {
        {spectrumLine(std::vector<double>(20, 0.5)), 3, 36, 380, 1}, // too few fields
        {withText, 3, 36, 380, 1},                                   // a field that is not a number
        {spectrumLine(ok), 3, 36, 385, 1},                           // not on the 10 nm grid
        {spectrumLine(ok), 3, 36, 600, 1},                           // would pass 780 nm
        {spectrumLine(ok), 3, 36, 380, 0},                           // no scale
        {QStringLiteral("36\t380\t5\t0.5"), 0, 0, 0, 0},             // specLD with a 5 nm step
        {QStringLiteral("900\t380\t10\t0.5"), 0, 0, 0, 0},           // specLD with a count beyond the tables
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.left(40).toStdString());
        const bool ok2 = c.first == 0 ? p->defineAsSpecString(c.line)
                                      : p->defineAsSpecString(c.line, c.first, c.count, c.start, c.scale);
        EXPECT_FALSE(ok2);
        EXPECT_EQ(p->spec->curveArray1D, before);
        EXPECT_EQ(p->Y(), y);
    }
}
