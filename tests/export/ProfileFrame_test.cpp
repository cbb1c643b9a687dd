// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ProfileFrame.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <functional>

namespace {

// Tag signatures built from four-character codes by cTagFrame::signature; the tests put them into
// tag tables and compare them with the signatures the writer emits.
constexpr std::uint32_t kDesc = cTagFrame::signature("desc");
constexpr std::uint32_t kCprt = cTagFrame::signature("cprt");

// Stores value as four big-endian bytes starting at offset; QByteArray::data gives no bounds
// check, so the caller must keep offset + 4 within the array.
void put32(QByteArray& bytes, int offset, std::uint32_t value)
{
    qToBigEndian(value, bytes.data() + offset);
}

// Reads four big-endian bytes starting at offset; the same bound applies as for put32.
std::uint32_t get32(const QByteArray& bytes, int offset)
{
    return qFromBigEndian<std::uint32_t>(bytes.constData() + offset);
}

// A header whose bytes 4..127 are 4, 5, ... 127 (so any shift shows), the
// given size, and a table of (signature, offset, size) entries; `size` bytes
// in all, data left zero.
QByteArray profile(std::uint32_t size, const std::vector<std::array<std::uint32_t, 3>>& entries)
{
    // Bytes 0..3 are skipped by the loop below because put32 then overwrites them with the size,
    // so the header's size field always equals the buffer length.
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    // The size check stops a buffer shorter than the header from being written past its end.
    for (int i = 4; i < 128 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i);
    put32(bytes, 0, size);
    // The tag count sits at 128, right after the 128-byte header; each 12-byte entry follows from
    // 132. For example, entry 1, field 2 (its size) lands at 132 + 12 + 8 = 152.
    put32(bytes, 128, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t k = 0; k < entries.size(); ++k)
        for (int f = 0; f < 3; ++f)
            put32(bytes, 132 + 12 * static_cast<int>(k) + 4 * f, entries[k][static_cast<std::size_t>(f)]);
    return bytes;
}

// Takes ownership of h and closes it in every case; a null handle or a failed size query returns
// an empty array, which the caller's size check then rejects.
QByteArray lcmsSaved(cmsHPROFILE h)
{
    cmsUInt32Number n = 0;
    QByteArray out;
    // The first call, with a null buffer, only reports the needed size in n; the second call fills
    // the buffer that was resized to it.
    if (h && cmsSaveProfileToMem(h, nullptr, &n)) {
        out.resize(static_cast<qsizetype>(n));
        cmsSaveProfileToMem(h, out.data(), &n);
    }
    if (h)
        cmsCloseProfile(h);
    return out;
}

} // namespace

TEST(ProfileFrame, EmptyAndOneTagProfilesHaveTheTableLayout)
{
    cProfileFrame frame;
    // A profile with no tags is the 128-byte header plus the four-byte zero count: 132 bytes.
    ASSERT_TRUE(frame.readProfile(profile(132, {})));
    EXPECT_EQ(frame.profileSizeFromHeader, 132u);
    QByteArray out = frame.writeProfile();
    ASSERT_EQ(out.size(), 132);
    // The round trip must reproduce the input byte for byte, including the 4..127 pattern in the
    // header.
    EXPECT_EQ(out, profile(132, {}));

    // 5 data bytes: entry (sig, 144, 5), the bytes, then 3 zero bytes.
    frame.tags.emplace_back(kDesc, QByteArray("abcde"));
    // The table ends at 132 + 12 = 144, where the data starts; five data bytes padded to eight
    // give 144 + 8 = 152.
    out = frame.writeProfile();
    ASSERT_EQ(out.size(), 152);
    EXPECT_EQ(get32(out, 0), 152u);
    // Every header byte except the size field carries over unchanged.
    EXPECT_EQ(out.mid(4, 124), profile(132, {}).mid(4, 124));
    EXPECT_EQ(get32(out, 128), 1u);
    EXPECT_EQ(get32(out, 132), kDesc);
    EXPECT_EQ(get32(out, 136), 144u);
    EXPECT_EQ(get32(out, 140), 5u);
    EXPECT_EQ(out.mid(144), QByteArray("abcde\0\0\0", 8));
}

TEST(ProfileFrame, PaddingEmptyTagsAndRemoval)
{
    cProfileFrame frame;
    frame.tags.emplace_back(kDesc, QByteArray("abcd"));   // multiple of 4: no fill
    frame.tags.emplace_back(kCprt, QByteArray());         // takes no room
    frame.tags.emplace_back(kDesc, QByteArray("xyzzy1")); // second tag with the same signature
    QByteArray out = frame.writeProfile();
    // Three entries end the table at 132 + 3 × 12 = 168, where the first tag's data starts.
    const std::uint32_t first = 132 + 36;
    EXPECT_EQ(get32(out, 136), first);
    EXPECT_EQ(get32(out, 148), first + 4);
    EXPECT_EQ(get32(out, 152), 0u);
    EXPECT_EQ(get32(out, 160), first + 4); // the empty tag's offset is the next tag's
    EXPECT_EQ(get32(out, 164), 6u);
    // Total: 168 + 4 ("abcd", no fill) + 0 (empty tag) + 6 bytes padded to 8 = 180.
    EXPECT_EQ(out.size(), static_cast<qsizetype>(first + 4 + 8));

    // Removing a signature that no tag has returns false and leaves all three tags in place.
    EXPECT_FALSE(frame.removeTag(cTagFrame::signature("A2B0")));
    EXPECT_EQ(frame.tags.size(), 3u);
    EXPECT_TRUE(frame.removeTag(kDesc)); // only the first one goes
    ASSERT_EQ(frame.tags.size(), 2u);
    // The remaining tags keep their order.
    EXPECT_EQ(frame.tags[0].tagSig, kCprt);
    EXPECT_EQ(frame.tags[1].tagSig, kDesc);
    EXPECT_EQ(frame.tags[1].tagBody.size(), 6u);
}

TEST(ProfileFrame, SharedDataBecomesTwoCopies)
{
    // Two entries point at one 8-byte block at 156.
    QByteArray in = profile(164, {{kDesc, 156, 8}, {kCprt, 156, 8}});
    // 156 is where the data starts after two entries (132 + 2 × 12); both entries point at the
    // same eight bytes.
    in.replace(156, 8, "12345678");
    cProfileFrame frame;
    ASSERT_TRUE(frame.readProfile(in));
    ASSERT_EQ(frame.tags.size(), 2u);
    // The reader keeps each tag's offset as it was read, even when two tags share one block.
    EXPECT_EQ(frame.tags[1].tagOffset, 156u);
    const QByteArray out = frame.writeProfile();
    // The writer emits the data once per tag: 156 + 8 + 8 = 172, with the first copy at 156 and
    // the second at 164.
    ASSERT_EQ(out.size(), 172);
    EXPECT_EQ(get32(out, 136), 156u);
    EXPECT_EQ(get32(out, 148), 164u);
    EXPECT_EQ(out.mid(156, 8), QByteArray("12345678"));
    EXPECT_EQ(out.mid(164, 8), QByteArray("12345678"));
}

TEST(ProfileFrame, ProfilesMadeByLcmsComeBackByteForByte)
{
    // One gamma curve serves all four CMYK channels; it is freed only after the loop, because the
    // first maker's lambda reads the curves through a reference.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[4] = {gamma, gamma, gamma, gamma};
    const std::pair<const char*, std::function<cmsHPROFILE()>> makers[] = {
        {"CMYK linearisation link", [&] { return cmsCreateLinearizationDeviceLink(cmsSigCmykData, curves); }},
        {"Lab v4", [] { return cmsCreateLab4Profile(nullptr); }},
        {"Lab v2", [] { return cmsCreateLab2Profile(nullptr); }},
    };
    for (const auto& [what, make] : makers) {
        SCOPED_TRACE(what);
        // The bytes LittleCMS saves are the reference here, so any difference the frame makes in
        // offsets, padding or data order shows up.
        const QByteArray original = lcmsSaved(make());
        ASSERT_GT(original.size(), 132);
        cProfileFrame frame;
        QString error;
        ASSERT_TRUE(frame.readProfile(original, &error)) << error.toStdString();
        EXPECT_GE(frame.tags.size(), 2u);
        // Comparing hex strings makes a mismatch readable in the gtest output.
        EXPECT_EQ(frame.writeProfile().toHex().toStdString(), original.toHex().toStdString());
    }
    cmsFreeToneCurve(gamma);
}

TEST(ProfileFrame, DamagedProfilesAreRefusedWithAMessage)
{
    // One entry whose 16 data bytes fill 144..160 exactly; each case below breaks a single field
    // of this valid profile.
    const QByteArray good = profile(160, {{kDesc, 144, 16}});
    struct Case
    {
        const char* what;
        std::function<QByteArray()> bytes;
    };
    const Case cases[] = {
        {"empty", [] { return QByteArray(); }},
        {"shorter than a header", [&] { return good.left(100); }},
        {"truncated after the count", [&] { return good.left(140); }},
        {"size field past the end",
         [&] {
             QByteArray b = good;
             // The size field claims 4096 bytes, but only 160 are present.
             put32(b, 0, 4096);
             return b;
         }},
        {"size field below a header",
         [&] {
             QByteArray b = good;
             // A size of 64 is smaller than the 128-byte header.
             put32(b, 0, 64);
             return b;
         }},
        {"absurd tag count",
         [&] {
             QByteArray b = good;
             // A table of 0xFFFFFFFF entries would need 12 × 0xFFFFFFFF bytes, far more than the
             // 160 given.
             put32(b, 128, 0xFFFFFFFFu);
             return b;
         }},
        {"table past the end",
         [&] {
             QByteArray b = good;
             // Three entries need a table running to 132 + 36 = 168, past the end at 160.
             put32(b, 128, 3);
             return b;
         }},
        {"data past the end",
         [&] {
             QByteArray b = good;
             // Size 17 at offset 144 ends at 161, one byte past the end.
             put32(b, 140, 17);
             return b;
         }},
        {"data inside the header",
         [&] {
             QByteArray b = good;
             // Offset 8 points into the header.
             put32(b, 136, 8);
             return b;
         }},
        {"offset that wraps",
         [&] {
             QByteArray b = good;
             // 0xFFFFFFF0 + 0x20 does not fit in 32 bits; truncated to 32 bits, the end would be
             // 0x10, inside the buffer.
             put32(b, 136, 0xFFFFFFF0u);
             put32(b, 140, 0x20);
             return b;
         }},
        {"data beyond the size field",
         [&] {
             QByteArray b = good;
             // The buffer still holds 160 bytes, but the header now says 150 while the tag's data
             // runs to 160.
             put32(b, 0, 150);
             return b;
         }},
        {"many entries sharing a large block",
         [] {
             // Each of the 1000 entries fits on its own, but one copy of the 100000-byte block per
             // tag would come to 100 million bytes; the test expects this to be refused.
             std::vector<std::array<std::uint32_t, 3>> entries(1000, {kDesc, 132 + 12000, 100000});
             return profile(132 + 12000 + 100000, entries);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cProfileFrame frame;
        // A valid empty profile is loaded first, so the checks below can show that a refused read
        // left the frame untouched.
        ASSERT_TRUE(frame.readProfile(profile(132, {})));
        QString error;
        EXPECT_FALSE(frame.readProfile(c.bytes(), &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Error: the ICC profile is damaged")))
            << error.toStdString();
        // The frame keeps what it held.
        EXPECT_EQ(frame.header.size(), 128u);
        EXPECT_TRUE(frame.tags.empty());
        EXPECT_EQ(frame.profileSizeFromHeader, 132u);
    }
    cProfileFrame frame;
    // The undamaged base profile is accepted, so each refusal above comes from its one change.
    EXPECT_TRUE(frame.readProfile(good));
}
