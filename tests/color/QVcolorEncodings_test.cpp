// SPDX-License-Identifier: GPL-3.0-or-later
// 16-bit colour-management encodings, lookup-table entries and s15Fixed16 XYZ.
#include "color/ColorDefRecord.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "foundation/MemoryBlock.h"
#include "measurement/QVcolorList.h"
#include "support/RecordingUserMessages.h"

#include <QDataStream>

#include <gtest/gtest.h>

// The legacy Lab encoding maps L* 100 to 0xFF00 and a*, b* of 0 to 0x8000.
TEST(Encodings, legacyPcsLab)
{
    MemoryBlock block(16);
    QVcolor white(100, 0, 0);
    // Form 2 packs the Lab values as three 16-bit words starting at the given byte offset.
    ASSERT_TRUE(white.pack4CM(2, block, 0));
    EXPECT_EQ(block.uint16(0), 0xFF00);
    EXPECT_EQ(block.uint16(2), 0x8000);
    EXPECT_EQ(block.uint16(4), 0x8000);

    // Lookup-table entries read the L*, a*, b* accessors, also when the value
    // holds XYZ and its stored L* is the stale mark.
    QVcolor mid(QStringLiteral("CMYK"), QStringLiteral("XYZ "));
    // These values make Y equal (66/116)³, so L* = 116 · 66/116 − 16 = 50. X and Z are scaled by
    // the D50 white so that a* and b* come out 0.
    mid.defineAsXYZ(0.9642944 * std::pow(66.0 / 116, 3), std::pow(66.0 / 116, 3),
                    0.8251038 * std::pow(66.0 / 116, 3));
    // The stored L* is -1 here, which is the stale mark the lookup-table entry must look past.
    ASSERT_EQ(mid.getLabRef()->c1, -1.0);
    // The last argument is the byte step between entries, so L*, a* and b* land at offsets 4, 6
    // and 8. L* 50 times 652.8 gives 32640.
    ASSERT_TRUE(mid.encodeIntoLUT(2, block, 4, 2));
    EXPECT_EQ(block.uint16(4), 32640); // L* 50
    EXPECT_EQ(block.uint16(6), 32768);
    EXPECT_EQ(block.uint16(8), 32768);

    // a*, b* beyond the encoding's range are clamped there, not in the model.
    QVcolor vivid(60, 150, -140);
    ASSERT_TRUE(vivid.pack4CM(2, block, 0));
    // a* 150 saturates at 65280, the top of the encoding's range, and b* -140 saturates at 0.
    EXPECT_EQ(block.uint16(2), 65280);
    EXPECT_EQ(block.uint16(4), 0);
    EXPECT_EQ(vivid.a(), 150.0);
}

TEST(Encodings, packAndUnpackRoundTrip)
{
    QVcolorList list;
    list.myCDR->sourceSpace = QStringLiteral("CMYK");
    list.myCDR->destSpace = QStringLiteral("XYZ ");
    auto p = list.newColor();
    p->defineAsDeviceString(u"12.5 50 87.5 100");
    p->dest->loadXYZ(0.3, 0.4, 0.5);
    MemoryBlock block(32);
    // Both pack and unpack use the same little-endian block, so the byte order cancels out in the
    // round trip.
    block.setLittleEndian(true);
    ASSERT_TRUE(p->pack4CM(0, block, 0));
    // Form 0 writes the device values at offset 0, and form 1 writes XYZ at offset 8, after the
    // four device words.
    ASSERT_TRUE(p->pack4CM(1, block, 8));
    auto q = list.newColor();
    ASSERT_TRUE(q->unpack4CM(0, block, 0));
    ASSERT_TRUE(q->unpack4CM(1, block, 8));
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(q->c(0, i), p->c(0, i), 100.0 / 65535);
    EXPECT_NEAR(q->X(), 0.3, 1.0 / 65535);
    EXPECT_NEAR(q->Z(), 0.5, 1.0 / 65535);

    QVcolor lab(42.4, -20.7, 33.1);
    ASSERT_TRUE(lab.pack4CM(2, block, 20));
    QVcolor back(QStringLiteral("CMYK"), QString());
    ASSERT_TRUE(back.unpack4CM(2, block, 20));
    // Tolerances are one encoding step: 100/65280 for L* and 255/65280 for b*.
    EXPECT_NEAR(back.L(), 42.4, 100.0 / 65280);
    EXPECT_NEAR(back.b(), 33.1, 255.0 / 65280);

    // Offset 30 leaves only 2 of the 32 bytes, which is too few for the device values.
    EXPECT_FALSE(p->pack4CM(0, block, 30)); // does not fit: nothing written
    EXPECT_FALSE(q->unpack4CM(1, block, -2));
}

TEST(Encodings, lookupTableSpaces)
{
    // The recorder stays installed for the scope of the guard, so the check at the end sees any
    // message shown to the user.
    RecordingUserMessages messages;
    ScopedUserMessages guard(messages);
    MemoryBlock block(16);
    QVcolorList list;
    list.myCDR->sourceSpace = QStringLiteral("CMYK");
    auto p = list.newColor();
    p->defineAsDeviceString(u"100 50 0 25");
    // CMYK percentages map onto 0..65535 with the fraction dropped. 50 % gives 32767.5, which is
    // written as 32767, and 25 % gives 16383.75, written as 16383. With a step of 4, the entries
    // sit at offsets 0, 4, 8 and 12.
    ASSERT_TRUE(p->encodeIntoLUT(0, block, 0, 4));
    EXPECT_EQ(block.uint16(0), 65535);
    EXPECT_EQ(block.uint16(4), 32767);
    EXPECT_EQ(block.uint16(12), 16383);
    // From offset 8 with a step of 4, the fourth entry would need bytes 20–21 of a 16-byte block.
    EXPECT_FALSE(p->encodeIntoLUT(0, block, 8, 4)); // the fourth value would not fit

    QVcolor noCIE(QStringLiteral("CMYK"), QString());
    // Without a CIE destination, the Lab form has nothing to encode.
    EXPECT_FALSE(noCIE.encodeIntoLUT(2, block, 0, 2));

    QVcolorList xyz;
    xyz.myCDR->sourceSpace = QStringLiteral("XYZ ");
    xyz.myCDR->CIEdisplaySpace = QStringLiteral("XYZ ");
    QString error;
    // The failure reason is returned through the error text, not shown to the user, as the
    // following check confirms.
    EXPECT_FALSE(xyz.newColor()->encodeIntoLUT(0, block, 0, 2, &error));
    EXPECT_EQ(error, QStringLiteral("QVcolor not coded to encode XYZ into LUT"));
    EXPECT_TRUE(messages.messageTexts().isEmpty());

    // Values outside 0..1 are clamped by the encoder; the program carries on.
    QVcolor raw(QStringLiteral("CMYK"), QString());
    raw.defineAsRawCMYK(1.5, 0.5, 0, 1);
    // The values 1.5 and 0.5 become 65535 and 32767.
    ASSERT_TRUE(raw.encodeIntoLUTnorm(block, 0, 2, u"CMYK"));
    EXPECT_EQ(block.uint16(0), 65535);
    EXPECT_EQ(block.uint16(2), 32767);
    // HSV is not an accepted space for the normalised encoder.
    EXPECT_FALSE(raw.encodeIntoLUTnorm(block, 0, 2, u"HSV "));
}

TEST(Encodings, signedFixedPointXYZ)
{
    // 0x0000F6D6, 0x00010000, 0x0000D32D: the ICC D50 (0.9642, 1.0, 0.8249).
    QByteArray bytes = QByteArray::fromHex("0000F6D6000100000000D32D");
    QDataStream in(bytes);
    QVcolor p(QStringLiteral("CMYK"), QStringLiteral("XYZ "));
    // readXYZ reads three 32-bit signed 16.16 fixed-point words in QDataStream's default
    // big-endian order. For example, 0x00010000 / 65536 is exactly 1.0.
    ASSERT_TRUE(p.readXYZ(in));
    EXPECT_NEAR(p.X(), 0.9642, 5e-5);
    EXPECT_EQ(p.Y(), 1.0);
    EXPECT_NEAR(p.Z(), 0.8249, 5e-5);

    // Negative values (s15Fixed16Number): 0xFFFF8000 is -0.5.
    MemoryBlock block(12);
    // Read as signed, this word is -32768, and -32768 / 65536 gives -0.5. The next two words,
    // 0x8000 and 0x4000, give 0.5 and 0.25.
    block.setUint32(0, 0xFFFF8000u);
    block.setUint32(4, 0x00008000u);
    block.setUint32(8, 0x00004000u);
    ASSERT_TRUE(p.stream2XYZ(block));
    EXPECT_EQ(p.X(), -0.5);
    EXPECT_EQ(p.Y(), 0.5);
    EXPECT_EQ(p.Z(), 0.25);
    // An 8-byte block cannot hold three 4-byte values.
    EXPECT_FALSE(p.stream2XYZ(MemoryBlock(8)));

    QByteArray shortBytes = QByteArray::fromHex("00000001");
    QDataStream truncated(shortBytes);
    // The stream holds only one word, so reading fails; X still holds the earlier -0.5, so nothing
    // was overwritten.
    EXPECT_FALSE(p.readXYZ(truncated));
    EXPECT_EQ(p.X(), -0.5);
}
