// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/StringWorks.h"

#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace StringWorks;

TEST(StringWorks, prefixSuffixAndSearch)
{
    // beginsWith and endsWith ignore case ("Crv:" matches "crv:"), an empty prefix or suffix
    // always matches, and a prefix longer than the text never does.
    EXPECT_TRUE(beginsWith(u"Crv:abc", u"crv:"));
    EXPECT_TRUE(beginsWith(u"abc", u""));
    EXPECT_FALSE(beginsWith(u"ab", u"abc"));
    EXPECT_TRUE(endsWith(u"Job.SESS2", u".sess2"));
    EXPECT_TRUE(endsWith(u"abc", u""));
    EXPECT_TRUE(contains(u"File Upload Successful", u"Upload"));
    // contains, unlike the prefix and suffix checks, keeps case, so "upload" is not found in
    // "Upload".
    EXPECT_FALSE(contains(u"File Upload Successful", u"upload"));
    // inStrCount keeps case and counts matches that do not overlap: "aaa" holds "aa" once, because
    // a second match would reuse the middle "a", and "aaaa" holds it twice.
    EXPECT_EQ(inStrCount(u"nm380\tnm390 spectral", u"SPECTRAL"), 0);
    EXPECT_EQ(inStrCount(u"aaa", u"aa"), 1);
    EXPECT_EQ(inStrCount(u"aaaa", u"aa"), 2);
    EXPECT_EQ(inStrCount(u"x nm y nm", u"nm"), 2);
}

TEST(StringWorks, carriageReturnEscapes)
{
    // Only a carriage return is escaped, as backslash and "r"; a line feed passes through
    // unchanged.
    EXPECT_EQ(encodeCRs(u"a\rb\nc"), QStringLiteral("a\\rb\nc"));
    // decodeCRs takes both "\r" and "\R" as the escape.
    EXPECT_EQ(decodeCRs(u"a\\rb\\Rc"), QStringLiteral("a\rb\rc"));
    // A backslash before a backslash is kept as it is, and the second one still starts an escape,
    // so there is no escape for the backslash itself.
    EXPECT_EQ(decodeCRs(u"\\\\r"), QStringLiteral("\\\r"));
    // A lone backslash at the end of the text is kept.
    EXPECT_EQ(decodeCRs(u"end\\"), QStringLiteral("end\\"));
    EXPECT_EQ(decodeCRs(encodeCRs(u"one\rtwo\r")), QStringLiteral("one\rtwo\r"));
}

TEST(StringWorks, namesAndHtml)
{
    // stripSuffix cuts at the last dot, leaves a name without a dot unchanged, and empties a name
    // whose only dot is its first character.
    EXPECT_EQ(stripSuffix(u"a.b.txt"), QStringLiteral("a.b"));
    EXPECT_EQ(stripSuffix(u"plain"), QStringLiteral("plain"));
    EXPECT_EQ(stripSuffix(u".hidden"), QString());
    // Colons become hyphens and slashes become underscores.
    EXPECT_EQ(cleanForFilename(u"12:30 1/2/2026"), QStringLiteral("12-30 1_2_2026"));
    EXPECT_EQ(asSmartHTML(u"no breaks"), QStringLiteral("no breaks"));
    // CRLF, CR and LF each count as one break, and each becomes "<br>" followed by a CR.
    EXPECT_EQ(asSmartHTML(u"a\r\nb\rc\nd"), QStringLiteral("a<br>\rb<br>\rc<br>\rd"));
    // The record id is the part after the first colon, up to the next colon or the end. A text
    // without a colon gives an empty string.
    EXPECT_EQ(LdID_recIDonly(u"db:1234:x"), QStringLiteral("1234"));
    EXPECT_EQ(LdID_recIDonly(u"db:1234"), QStringLiteral("1234"));
    EXPECT_EQ(LdID_recIDonly(u"1234"), QString());
}

TEST(StringWorks, hexColours)
{
    EXPECT_EQ(Serializing::hex2(10), QStringLiteral("0A"));
    EXPECT_EQ(Serializing::hex2(255), QStringLiteral("FF"));
    EXPECT_EQ(asHex(RGBColor{10, 0, 255}), QStringLiteral("0A00FF"));
    EXPECT_EQ(asHex(RGBColor{255, 255, 255}), QStringLiteral("FFFFFF"));
    EXPECT_EQ(colorFromHex(u"FF8001"), (RGBColor{255, 128, 1}));
    // A "#" is not a prefix: it spoils the red pair and shifts the others.
    EXPECT_EQ(colorFromHex(u"#FF8001"), (RGBColor{0, 0xF8, 0x00}));
    // A single digit is taken as the whole red value (15), and the missing pairs read as 0.
    EXPECT_EQ(colorFromHex(u"F"), (RGBColor{15, 0, 0}));
}

TEST(StringWorks, cgatsFieldNamesHaveOneNamePerChannel)
{
    // A trailing blank is dropped and "LAB" is written as "Lab". Each channel gets its own
    // tab-separated field named after the space.
    EXPECT_EQ(spaceToCGATSspace(u"Lab "), QStringLiteral("Lab_L\tLab_a\tLab_b"));
    EXPECT_EQ(spaceToCGATSspace(u"LAB "), QStringLiteral("Lab_L\tLab_a\tLab_b"));
    EXPECT_EQ(spaceToCGATSspace(u"LCH"), QStringLiteral("LCH_L\tLCH_C\tLCH_H"));
    EXPECT_EQ(spaceToCGATSspace(u"LCH "), QStringLiteral("LCH_L\tLCH_C\tLCH_H"));
    EXPECT_EQ(spaceToCGATSspace(u"Yxy "), QStringLiteral("Yxy_Y\tYxy_x\tYxy_y"));
    EXPECT_EQ(spaceToCGATSspace(u"CMYK"), QStringLiteral("CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K"));
    EXPECT_EQ(spaceToCGATSspace(u"CMY "), QStringLiteral("CMY_C\tCMY_M\tCMY_Y"));
    // GRAY stays a single field.
    EXPECT_EQ(spaceToCGATSspace(u"GRAY"), QStringLiteral("GRAY"));
    EXPECT_EQ(spaceToCGATSspace(u"6clr"), QStringLiteral("6CLR_1\t6CLR_2\t6CLR_3\t6CLR_4\t6CLR_5\t6CLR_6"));
    EXPECT_EQ(spaceToCGATSspace(u"ACLR").count(u'\t'), 9);
    EXPECT_EQ(spaceToCGATSspace(u"dLCH"), QStringLiteral("dLCH_dL\tdLCH_dC\tdLCH_dH"));
    // Without its trailing blank, "Lab" is not expanded, although "LCH" is.
    EXPECT_EQ(spaceToCGATSspace(u"Lab"), QStringLiteral("Lab"));
    EXPECT_EQ(spaceToCGATSspace(u""), QString());
    // Spectral fields run from 380 to 730 nm in steps of 10, so 35 steps give 36 fields and 35
    // tabs.
    const QString spectral = specToCGATSspace();
    EXPECT_EQ(spectral.count(u'\t'), 35);
    EXPECT_TRUE(spectral.startsWith(QStringLiteral("nm380\tnm390")));
    EXPECT_TRUE(spectral.endsWith(QStringLiteral("\tnm730")));
}

TEST(StringWorks, tempFileHoldsTheContentsExactly)
{
    // The text is written byte for byte, with the CR kept, and the extension is appended after a
    // dot.
    const QString path = asTempFile(QStringLiteral("line one\rline two"), QStringLiteral("txt"));
    ASSERT_FALSE(path.isEmpty());
    // The guard removes the file even when a later ASSERT ends the test early.
    const auto removeIt = qScopeGuard([&path] { QFile::remove(path); });
    EXPECT_TRUE(path.endsWith(QStringLiteral(".txt")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("line one\rline two"));
    f.close();
}
