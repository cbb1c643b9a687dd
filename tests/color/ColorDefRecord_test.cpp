// SPDX-License-Identifier: GPL-3.0-or-later
// Colour spaces, channel counts and the observer and white of a record.
#include "color/CMS.h"
#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/Illuminant.h"
#include "support/RecordingUserMessages.h"

#include <gtest/gtest.h>

// The expected counts for "3CLR", "9clr", "ACLR" and "FCLR" (3, 9, 10, 15) match reading the first
// character as a hexadecimal digit. Names with a trailing blank are four characters long.
TEST(ColorGlobals, channelCountsAndDeviceSpaces)
{
    RecordingUserMessages messages;
    // The checks after each loop expect nothing to have been recorded by this recorder.
    ScopedUserMessages guard(messages);
    struct Case
    {
        const char16_t* name;
        int channels;
        bool device;
    };
    // The empty name gives 0 channels, is not a device space, and still raises no message.
    const Case cases[] = {
        {u"", 0, false},     {u"cmyk", 4, true},   {u"CMY ", 3, true},    {u"RGB ", 3, true},
        {u"gray", 1, true},  {u"3CLR", 3, true},   {u"9clr", 9, true},    {u"ACLR", 10, true},
        {u"FCLR", 15, true}, {u"Lab ", 3, false},  {u"XYZ ", 3, false},   {u"LCH ", 3, false},
        {u"HSV ", 3, false}, {u"YCbr", 3, false},  {u"de2000", 1, false}, {u"CMC 1:2", 1, false},
        {u"dLab", 3, false}, {u"gamut", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(ColorGlobals::channelNum(c.name), c.channels);
        EXPECT_EQ(ColorGlobals::isDeviceSpace(c.name), c.device);
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty());

    // "Lab" without its trailing blank is refused while "Lab " is accepted, so the exact spelling
    // matters. "GCLR" lies past the hexadecimal digits and is refused too.
    const std::pair<const char16_t*, QString> refused[] = {
        {u"Lab", QStringLiteral("Error: column number not defined for space: Lab")},
        {u"TAC", QStringLiteral("Error, TAC no longer defined as color space")},
        {u"GCLR", QStringLiteral("Error: column number not defined for space: GCLR")},
    };
    for (const auto& [name, why] : refused) {
        QString error;
        // The refusal is reported only through the error text, with 0 as the return value.
        EXPECT_EQ(ColorGlobals::channelNum(name, &error), 0);
        EXPECT_EQ(error, why);
    }
    EXPECT_TRUE(messages.messageTexts().isEmpty()); // the caller decides what the user hears
}

TEST(ColorDefRecord, spacesAndCachedCounts)
{
    RecordingUserMessages messages;
    ScopedUserMessages guard(messages);
    cColorDefRecord r;
    EXPECT_EQ(r.sourceChannelNum(), 0);
    // The device count starts at -1 before any device space has been found, while the source count
    // is already 0.
    EXPECT_EQ(r.devChannelNum(), -1);
    EXPECT_TRUE(r.destTypeIS(u"device"));
    EXPECT_FALSE(r.destTypeIS(u"CIE"));
    EXPECT_EQ(r.sourceDisplaySpace(), QString());

    r.sourceSpace = QStringLiteral("CMYK");
    r.destSpace = QStringLiteral("XYZ ");
    EXPECT_EQ(r.sourceChannelNum(), 4);
    EXPECT_EQ(r.destChannelNum(), 3);
    EXPECT_EQ(r.devChannelNum(), 4);
    EXPECT_EQ(r.deviceSpace(), QStringLiteral("CMYK"));
    EXPECT_EQ(r.sourceDisplaySpace(), QStringLiteral("CMYK"));
    // A CIE destination such as "XYZ " is expected to be shown as "Lab ".
    EXPECT_EQ(r.destDisplaySpace(), QStringLiteral("Lab "));
    EXPECT_EQ(r.sourceDisplayChannelNum(), 4);
    EXPECT_EQ(r.destDisplayChannelNum(), 3);
    // Marking TAC for display is expected to add one channel to the source side (4 to 5) and leave
    // the destination at 3.
    r.setDeviceDisplaySpace(u"TAC");
    EXPECT_EQ(r.sourceDisplayChannelNum(), 5);
    EXPECT_EQ(r.destDisplayChannelNum(), 3);

    r.sourceSpace = QStringLiteral("CMY ");
    // The source count follows the new space at once, unlike devChannelNum below.
    EXPECT_EQ(r.sourceChannelNum(), 3);
    EXPECT_EQ(r.devChannelNum(), 4); // fixed once found

    r.destSpace = QStringLiteral("LCH ");
    EXPECT_TRUE(r.destTypeIS(u"device")); // not a device space, still not "CIE"
    EXPECT_EQ(r.deviceSpace(), QStringLiteral("CMY "));

    cColorDefRecord both;
    both.sourceSpace = QStringLiteral("RGB ");
    both.destSpace = QStringLiteral("CMYK");
    // With two device spaces, both sides are expected to show the destination's "CMYK".
    EXPECT_EQ(both.sourceDisplaySpace(), QStringLiteral("CMYK"));
    EXPECT_EQ(both.destDisplaySpace(), QStringLiteral("CMYK"));

    // An unknown space has no channels; the user hears nothing of it here.
    cColorDefRecord odd;
    odd.sourceSpace = QStringLiteral("WXYZ");
    EXPECT_EQ(odd.sourceChannelNum(), 0);
    // A second query is expected to give the same 0 and still produce no user message.
    EXPECT_EQ(odd.sourceChannelNum(), 0);
    EXPECT_TRUE(messages.messageTexts().isEmpty());
}

TEST(ColorDefRecord, observerWhiteAndClones)
{
    cCMS& cms = ColorGlobals::gCMS();
    cColorDefRecord r;
    EXPECT_EQ(r.ObsName, QStringLiteral("2°"));
    EXPECT_EQ(r.ObsY, cms.stdObs2y());
    r.setObserver(u"10");
    EXPECT_EQ(r.ObsName, QStringLiteral("10°"));
    EXPECT_EQ(r.ObsZ, cms.stdObs10z());
    // An observer other than "10" is expected to leave the 10° observer in place.
    r.setObserver(u"5");
    EXPECT_EQ(r.ObsName, QStringLiteral("10°"));

    EXPECT_EQ(r.wtpt->name, QStringLiteral("D50"));
    // The default white compares exactly with the D50 value 0.9642944, and its curve is the CMS's
    // own D50 curve object.
    EXPECT_EQ(r.wtpt->XYZ.X(), 0.9642944);
    EXPECT_EQ(r.wtpt->spectralCurve, cms.D50curve());
    // The name is matched ignoring case and stored in upper case.
    r.setIlluminant(u"d65");
    EXPECT_EQ(r.wtpt->name, QStringLiteral("D65"));
    EXPECT_EQ(r.wtpt->spectralCurve, cms.D65curve());
    EXPECT_NEAR(r.wtpt->XYZ.Y(), 1.0, 1e-12);
    EXPECT_NEAR(r.wtpt->XYZ.X(), 0.9504, 5e-4); // CIE D65 white, 2 degree observer
    // "A" is not accepted, so the white stays D65.
    r.setIlluminant(u"A");
    EXPECT_EQ(r.wtpt->name, QStringLiteral("D65"));

    r.colorType = 2;
    r.showTAC = true;
    r.sourceSpace = QStringLiteral("CMYK");
    // The clone is expected to copy the spaces and the observer but give the white and its curve
    // new objects holding the same data.
    const std::shared_ptr<cColorDefRecord> copy = r.clone();
    EXPECT_EQ(copy->sourceSpace, QStringLiteral("CMYK"));
    EXPECT_EQ(copy->ObsX, r.ObsX);
    EXPECT_NE(copy->wtpt, r.wtpt);
    EXPECT_NE(copy->wtpt->spectralCurve, r.wtpt->spectralCurve);
    EXPECT_EQ(copy->wtpt->spectralCurve->curveArray1D, cms.D65curve()->curveArray1D);
    EXPECT_EQ(copy->wtpt->name, QStringLiteral("D65"));
    // colorType and showTAC are expected to return to 0 and false in the copy.
    EXPECT_EQ(copy->colorType, 0);
    EXPECT_FALSE(copy->showTAC);
}
