// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/DeviceLinkWriter.h"
#include "export/ProfileFrame.h"

#include "ExportTestSupport.h"
#include "support/TestWait.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cmath>
#include <map>
#include <string>

using namespace ExportTest;

namespace {

// ICC files store numbers big-endian, so both readers convert from that order; the caller must
// keep offset plus the width inside the bytes.
std::uint32_t get32(const QByteArray& bytes, qsizetype offset)
{
    return qFromBigEndian<std::uint32_t>(bytes.constData() + offset);
}
std::uint16_t get16(const QByteArray& bytes, qsizetype offset)
{
    return qFromBigEndian<std::uint16_t>(bytes.constData() + offset);
}

// One row of an ICC tag table: a four-character signature, then the tag's byte offset from the
// start of the file and its size in bytes.
struct TagEntry
{
    std::string sig;
    std::uint32_t offset;
    std::uint32_t size;
};

// The tag table read straight from the bytes.
std::vector<TagEntry> tagTable(const QByteArray& icc)
{
    std::vector<TagEntry> out;
    // ICC layout: the header fills bytes 0 to 127, the tag count sits at 128, and the 12-byte
    // table rows start at 132.
    const std::uint32_t n = get32(icc, 128);
    for (std::uint32_t k = 0; k < n; ++k) {
        const qsizetype at = 132 + 12 * static_cast<qsizetype>(k);
        out.push_back({icc.mid(at, 4).toStdString(), get32(icc, at + 4), get32(icc, at + 8)});
    }
    return out;
}

// Curves with bends, a curve through 256 points and one that passes the
// ink range at both ends.
cCurveExportInput bentRun()
{
    cCurveExportInput in;
    in.cyan = curve({{0, 0}, {64, 80.5}, {128, 150.25}, {192, 215}, {255, 255}});
    in.magenta = curve({{0, 0}, {255, 204}});
    // Yellow gets one control point per input level, so the curve passes through all 256 points;
    // level 128, for instance, maps to 255 × 0.502^0.8, about 146.9.
    auto yellow = std::make_shared<cCurve>();
    for (int i = 0; i < 256; ++i)
        yellow->appendControlPoint(i, 255.0 * std::pow(i / 255.0, 0.8));
    in.yellow = yellow;
    in.black = curve({{0, -20}, {255, 280}});
    return in;
}

// Deleter that closes the library handle when a Profile leaves scope, including when an ASSERT
// returns from a test early.
struct ProfileCloser
{
    void operator()(void* p) const { cmsCloseProfile(static_cast<cmsHPROFILE>(p)); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

Profile openProfile(const QByteArray& icc)
{
    // The library returns a null handle for bytes it cannot parse, so the resulting Profile then
    // tests false.
    return Profile(cmsOpenProfileFromMem(icc.constData(), static_cast<cmsUInt32Number>(icc.size())));
}

// Returns an empty string when the bytes do not open as a profile or have no description tag.
QString descriptionOf(const QByteArray& icc)
{
    Profile p = openProfile(icc);
    if (!p)
        return {};
    const auto* mlu = static_cast<const cmsMLU*>(cmsReadTag(p.get(), cmsSigProfileDescriptionTag));
    if (!mlu)
        return {};
    wchar_t buf[1024] = {};
    // The size argument is counted in bytes, which is what sizeof gives for the zeroed wide
    // buffer.
    cmsMLUgetWide(mlu, cmsNoLanguage, cmsNoCountry, buf, sizeof buf);
    return QString::fromWCharArray(buf);
}

} // namespace

TEST(DeviceLinkTables, IdentityCurvesGiveTheKnownEntries)
{
    cCurveExportInput in;
    in.cyan = identity();
    in.magenta = identity();
    in.yellow = identity();
    in.black = identity();
    // trunc(i / 2.55 / 100 * 65535) in double arithmetic: 257 i, except where
    // the quotient falls a hair below the whole number.
    const std::map<int, int> oneLess = {{41, 10536}, {82, 21073}, {164, 42147}, {165, 42404}};
    for (bool delta : {false, true}) {
        SCOPED_TRACE(delta ? "delta on" : "delta off");
        in.outputCurvesAsDelta = delta; // the link always holds output values
        // The second argument is passed as null here and in every call below; the result is tested
        // as a boolean and then indexed as four channels of 256 sixteen-bit entries. For example,
        // level 41 gives 41 / 2.55 = 16.0784..., times 655.35 = 10536.99..., which truncates to
        // 10536 rather than 257 × 41 = 10537.
        const auto tables = DeviceLinkWriter::toneTables(in, nullptr);
        ASSERT_TRUE(tables);
        for (int ch = 0; ch < 4; ++ch) {
            for (int i = 0; i < 256; ++i) {
                const auto it = oneLess.find(i);
                EXPECT_EQ((*tables)[ch][i], it == oneLess.end() ? 257 * i : it->second) << ch << " " << i;
            }
        }
    }
}

TEST(DeviceLinkTables, GrayBalanceOffAndClampingToSixteenBits)
{
    cCurveExportInput in = bentRun();
    auto tables = DeviceLinkWriter::toneTables(in, nullptr);
    ASSERT_TRUE(tables);
    // Black runs from -20 to 280: the table stays at 0 and 65535 where the
    // curve leaves the ink range, instead of wrapping.
    EXPECT_EQ((*tables)[3][0], 0);
    EXPECT_EQ((*tables)[3][17], 0); // -20 + 300 * 17 / 255 = 0 exactly or a hair off
    EXPECT_EQ((*tables)[3][255], 65535);
    EXPECT_EQ((*tables)[3][240], 65535); // 262.35 before clamping
    // With gray balance on, the default here, magenta keeps its own curve, so its table differs
    // from cyan's.
    EXPECT_NE((*tables)[1], (*tables)[0]);

    in.doGrayBalance = false;
    // With gray balance off, magenta is set to null to show it is not read: channels 1 and 2 come
    // out equal to cyan's table.
    in.magenta = nullptr;
    tables = DeviceLinkWriter::toneTables(in, nullptr);
    ASSERT_TRUE(tables);
    EXPECT_EQ((*tables)[1], (*tables)[0]);
    EXPECT_EQ((*tables)[2], (*tables)[0]);
}

TEST(DeviceLinkTables, Lut16Layout)
{
    // Each entry is set to 1000 × channel + index, so any misplaced entry shows up at a known
    // position.
    DeviceLinkWriter::ToneTables tables{};
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 256; ++i)
            tables[ch][i] = static_cast<std::uint16_t>(1000 * ch + i);
    const QByteArray lut = DeviceLinkWriter::createMFT2LUT(tables);
    // 2244 bytes = 52 fixed bytes (12 header, 36 matrix, 4 counts) + 4 × 256 × 2 input tables
    // (2048) + 2^4 grid points × 4 outputs × 2 (128) + 4 × 2 × 2 output tables (16); this also
    // puts the grid at 2100 and the output tables at 2228.
    ASSERT_EQ(lut.size(), 2244);
    // Signature, four reserved zero bytes, 4 inputs, 4 outputs, 2 grid points per input and a
    // padding byte.
    EXPECT_EQ(lut.left(12), QByteArray("mft2\0\0\0\0\x04\x04\x02\0", 12));
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(get32(lut, 12 + 4 * k), k == 0 || k == 4 || k == 8 ? 0x00010000u : 0u) << k;
    EXPECT_EQ(get16(lut, 48), 256);
    EXPECT_EQ(get16(lut, 50), 2);
    for (int ch = 0; ch < 4; ++ch) {
        // Each input table takes 512 bytes (256 entries × 2), so channel ch starts at 52 + 512 ×
        // ch.
        EXPECT_EQ(get16(lut, 52 + 512 * ch), 1000 * ch);
        EXPECT_EQ(get16(lut, 52 + 512 * ch + 2 * 255), 1000 * ch + 255);
    }
    // Grid points (c, m, y, k) in ICC order, first input slowest.
    const std::map<int, std::array<int, 4>> grid = {{0, {0, 0, 0, 0}},
                                                    {1, {0, 0, 0, 65535}},
                                                    {6, {0, 65535, 65535, 0}},
                                                    {8, {65535, 0, 0, 0}},
                                                    {15, {65535, 65535, 65535, 65535}}};
    for (const auto& [point, outputs] : grid)
        for (int o = 0; o < 4; ++o)
            EXPECT_EQ(get16(lut, 2100 + 8 * point + 2 * o), outputs[static_cast<std::size_t>(o)]) << point;
    // Each two-entry output table runs from 0 to 65535, an identity, and takes 4 bytes.
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(get16(lut, 2228 + 4 * ch), 0);
        EXPECT_EQ(get16(lut, 2230 + 4 * ch), 65535);
    }
}

TEST(DeviceLinkExport, FileLayoutHeaderAndTags)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("untitled link.icc"));
    cCurveExportInput in = bentRun();
    in.exportTime = QDateTime(QDate(2011, 3, 7), QTime(14, 5, 9));
    const ExportResult result = DeviceLinkWriter::exportOutputCurvesAsDevLink(in, path);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    const QByteArray icc = readFile(path);

    ASSERT_GT(icc.size(), 132 + 2244);
    // Byte 0 of the header holds the whole file size.
    EXPECT_EQ(get32(icc, 0), static_cast<std::uint32_t>(icc.size()));
    EXPECT_EQ(icc.mid(4, 4), QByteArray("APPL"));
    EXPECT_EQ(icc.mid(40, 4), QByteArray("APPL"));
    EXPECT_EQ(icc.mid(48, 4), QByteArray("Qvex"));
    EXPECT_EQ(icc.mid(80, 4), QByteArray("Qvex"));
    // Device class link, with CMYK as both the data space and the connection space.
    EXPECT_EQ(icc.mid(12, 4), QByteArray("link"));
    EXPECT_EQ(icc.mid(16, 4), QByteArray("CMYK"));
    EXPECT_EQ(icc.mid(20, 4), QByteArray("CMYK"));
    EXPECT_EQ(icc.mid(36, 4), QByteArray("acsp"));
    // The 16-byte profile ID at 84 is left all zero.
    EXPECT_EQ(icc.mid(84, 16), QByteArray(16, '\0'));

    const std::vector<TagEntry> tags = tagTable(icc);
    ASSERT_FALSE(tags.empty());
    // Tag data must follow the table back to back, in table order, each tag padded to a multiple
    // of 4 bytes: a 70-byte tag, for example, moves the next offset on by 72.
    std::uint32_t expectedOffset = 132 + 12 * static_cast<std::uint32_t>(tags.size());
    int a2b0 = 0;
    for (const TagEntry& t : tags) {
        EXPECT_EQ(t.offset, expectedOffset) << t.sig;
        expectedOffset += (t.size + 3) / 4 * 4;
        a2b0 += t.sig == "A2B0";
    }
    // The last padded tag ends exactly at the end of the file, so there is no gap and no trailing
    // byte.
    EXPECT_EQ(expectedOffset, static_cast<std::uint32_t>(icc.size()));
    EXPECT_EQ(a2b0, 1);
    const TagEntry& last = tags.back();
    EXPECT_EQ(last.sig, "A2B0");
    EXPECT_EQ(last.size, 2244u);
    EXPECT_EQ(last.offset % 4, 0u);
    EXPECT_EQ(icc.mid(last.offset, 12), QByteArray("mft2\0\0\0\0\x04\x04\x02\0", 12));
    const auto tables = DeviceLinkWriter::toneTables(in, nullptr);
    ASSERT_TRUE(tables);
    // The stored A2B0 bytes must equal the table builders' output for the same input, tying the
    // file export to toneTables and createMFT2LUT.
    EXPECT_EQ(icc.mid(last.offset, 2244), DeviceLinkWriter::createMFT2LUT(*tables));

    // The description: the file's name and one zero byte in the ASCII part.
    for (const TagEntry& t : tags) {
        if (t.sig == "desc") {
            EXPECT_EQ(icc.mid(t.offset, 4), QByteArray("desc"));
            // In textDescriptionType the ASCII count at +8 includes the closing zero: 17
            // characters plus 1 gives 18.
            EXPECT_EQ(get32(icc, t.offset + 8), 18u);
            EXPECT_EQ(icc.mid(t.offset + 12, 18), QByteArray("untitled link.icc\0", 18));
        }
    }
    Profile p = openProfile(icc);
    ASSERT_TRUE(p);
    const auto* cprt = static_cast<const cmsMLU*>(cmsReadTag(p.get(), cmsSigCopyrightTag));
    ASSERT_TRUE(cprt);
    // The file is the user's: the notice names the program that made it and
    // the year, and claims no rights for the program's makers.
    char notice[256] = {};
    cmsMLUgetASCII(cprt, cmsNoLanguage, cmsNoCountry, notice, sizeof notice);
    EXPECT_STREQ(notice, "Made with Tonvale2 in 2011");
    // The sequence tag holds one entry, whose model text states that no profiles were linked.
    const auto* seq = static_cast<const cmsSEQ*>(cmsReadTag(p.get(), cmsSigProfileSequenceDescTag));
    ASSERT_TRUE(seq);
    ASSERT_EQ(seq->n, 1u);
    char model[256] = {};
    cmsMLUgetASCII(seq->seq[0].Model, cmsNoLanguage, cmsNoCountry, model, sizeof model);
    EXPECT_STREQ(model, "No profiles in sequence. Linearization curves only.");
}

TEST(DeviceLinkExport, LongAndAccentedFileNamesArriveWhole)
{
    QTemporaryDir dir;
    struct Case
    {
        QString name;
        QString ascii;
    };
    // The ASCII part turns each non-ASCII character into one '?'. The printer symbol is a single
    // code point stored as two UTF-16 units, yet it yields one '?'. The third name is 200
    // characters and must arrive untruncated.
    const Case cases[] = {
        {QStringLiteral("Presse \u00e9t\u00e9 Z\u00fcrich.icc"), QStringLiteral("Presse ?t? Z?rich.icc")},
        {QStringLiteral("\u0141\u00f3d\u017a \U0001F5A8.icc"), QStringLiteral("??d? ?.icc")},
        {QString(196, u'x') + QStringLiteral(".icc"), QString(196, u'x') + QStringLiteral(".icc")},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(DeviceLinkWriter::exportOutputCurvesAsDevLink(bentRun(), path).ok);
        const QByteArray icc = readFile(path);
        // lcms2 reads the ASCII part.
        EXPECT_EQ(descriptionOf(icc).toStdString(), c.ascii.toStdString());
        // The Unicode part, read by the layout of textDescriptionType.
        for (const TagEntry& t : tagTable(icc)) {
            if (t.sig != "desc")
                continue;
            const std::uint32_t asciiCount = get32(icc, t.offset + 8);
            // Past the ASCII characters come a 4-byte language code and a 4-byte count of UTF-16
            // units, then the units themselves.
            const qsizetype unicodeAt = t.offset + 12 + asciiCount;
            const std::uint32_t units = get32(icc, unicodeAt + 4);
            // QString::size counts UTF-16 units, so the surrogate pair counts twice; the +1 is the
            // closing zero unit.
            ASSERT_EQ(units, static_cast<std::uint32_t>(c.name.size() + 1));
            QString text;
            for (std::uint32_t k = 0; k + 1 < units; ++k)
                text += QChar(get16(icc, unicodeAt + 8 + 2 * k));
            EXPECT_EQ(text.toStdString(), c.name.toStdString());
            EXPECT_EQ(get16(icc, unicodeAt + 8 + 2 * (units - 1)), 0);
            // Tag size = 12 (signature, reserved, ASCII count) + ASCII bytes + 8 (language code,
            // unit count) + 2 bytes per unit + 3 (script code and its count) + 67 script-code
            // bytes.
            EXPECT_EQ(t.size, 12 + asciiCount + 8 + 2 * units + 3 + 67);
        }
    }
}

TEST(DeviceLinkExport, AnLcmsTransformAppliesEveryCurve)
{
    for (bool delta : {false, true}) {
        SCOPED_TRACE(delta ? "delta on" : "delta off");
        cCurveExportInput in = bentRun();
        in.outputCurvesAsDelta = delta;
        QString error;
        // build returns the profile bytes, or empty bytes with the reason put in error.
        const QByteArray icc = DeviceLinkWriter::build(in, QStringLiteral("link.icc"), &error);
        ASSERT_FALSE(icc.isEmpty()) << error.toStdString();
        Profile link = openProfile(icc);
        ASSERT_TRUE(link);
        // The device link is used as the only profile, with no output profile; the flags make the
        // library evaluate the stored LUT for every pixel instead of an optimized or cached copy.
        cmsHTRANSFORM t = cmsCreateTransform(link.get(), TYPE_CMYK_16, nullptr, TYPE_CMYK_16,
                                             INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        ASSERT_TRUE(t);
        std::shared_ptr<cCurve> curves[4] = {in.cyan, in.magenta, in.yellow, in.black};
        int worst = 0;
        for (int i = 0; i < 256; ++i) {
            // Each channel gets a different level, so a mixed-up channel shows.
            const int level[4] = {i, 255 - i, (7 * i) % 256, (13 * i + 5) % 256};
            cmsUInt16Number src[4], dst[4];
            for (int ch = 0; ch < 4; ++ch)
                src[ch] = static_cast<cmsUInt16Number>(257 * level[ch]);
            cmsDoTransform(t, src, dst, 1);
            for (int ch = 0; ch < 4; ++ch) {
                // The curve is clamped to the ink range before scaling, so black at level 0, where
                // it reads -20, is expected to give 0.
                const double wanted = std::clamp(curves[ch]->lookup(level[ch]), 0.0, 255.0) * 257.0;
                // Adding 0.4999 before lround rounds the error up (0.3 gives 1, 0 stays 0); the
                // worst value is recorded only for information, and the check below allows one
                // unit.
                const int error16 = static_cast<int>(std::lround(std::fabs(dst[ch] - wanted) + 0.4999));
                worst = std::max(worst, error16);
                EXPECT_LE(std::fabs(dst[ch] - wanted), 1.0) << "channel " << ch << " level " << level[ch];
            }
        }
        cmsDeleteTransform(t);
        // The worst error goes into the test's recorded properties under a separate name for each
        // delta setting.
        RecordProperty(delta ? "worstDelta" : "worst", worst);
    }
}

TEST(DeviceLinkExport, IccdumpAcceptsTheLinkAndListsItsTags)
{
    const QString iccdump = QStandardPaths::findExecutable(QStringLiteral("iccdump"));
    // scripts/setup installs it: a missing checker is a broken set-up, not a pass.
    ASSERT_FALSE(iccdump.isEmpty()) << "iccdump (Debian package argyll) is not installed; run scripts/setup";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("untitled link.icc"));
    ASSERT_TRUE(DeviceLinkWriter::exportOutputCurvesAsDevLink(bentRun(), path).ok);

    QProcess process;
    // The checker runs at high verbosity; the wait fails the test if the process has not finished
    // within the hang limit.
    process.start(iccdump, {QStringLiteral("-v3"), path});
    ASSERT_TRUE(process.waitForFinished(TestWait::kHungMs));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    // Any of these words in either output stream fails the test, even when the exit code is 0.
    for (const char* complaint : {"Error", "Warning", "Unable to read"})
        EXPECT_FALSE(out.contains(QLatin1String(complaint)) || err.contains(QLatin1String(complaint)))
            << complaint << "\n"
            << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Device Class = Link"))) << out.left(2000).toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Color Space  = CMYK")));
    EXPECT_TRUE(out.contains(QStringLiteral("Conn. Space  = CMYK")));
    for (const char* tag : {"desc", "cprt", "pseq", "A2B0"})
        EXPECT_TRUE(out.contains(QStringLiteral("sig      '%1'").arg(QLatin1String(tag)))) << tag;
    EXPECT_TRUE(out.contains(QStringLiteral("type     'mft2'")));
    EXPECT_TRUE(out.contains(QStringLiteral("untitled link.icc")));
    EXPECT_TRUE(out.contains(QStringLiteral("No profiles in sequence. Linearization curves only.")));
}

TEST(DeviceLinkExport, RefusedWithoutCurvesAndWhenTheFileCannotBeWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.icc"));
    cCurveExportInput in = bentRun();
    in.yellow = nullptr;
    // With a curve missing, the export returns an error message starting with "Error: " and
    // creates no file.
    ExportResult result = DeviceLinkWriter::exportOutputCurvesAsDevLink(in, path);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Error: ")));
    EXPECT_FALSE(QFile::exists(path));

    // A folder at the target path cannot be opened as a file, so the export must report failure.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.icc")));
    result =
        DeviceLinkWriter::exportOutputCurvesAsDevLink(bentRun(), dir.filePath(QStringLiteral("folder.icc")));
    EXPECT_FALSE(result.ok);
    // An empty path counts as success.
    EXPECT_TRUE(DeviceLinkWriter::exportOutputCurvesAsDevLink(bentRun(), QString()).ok);
}

namespace {

// A tag plug-in for the library: the copyright tag of a version 2 profile
// gets a type the library has no handler for, so storing the program's own
// notice (written after the profile became version 2.4) fails, while the
// library's own version 4 texts of the base profile are stored as usual.
cmsTagTypeSignature copyrightTypeRefusedInVersion2(cmsFloat64Number version, const void*)
{
    return version < 4.0 ? static_cast<cmsTagTypeSignature>(0x7a7a7a7a) : cmsSigMultiLocalizedUnicodeType;
}

} // namespace

TEST(DeviceLinkExport, ACopyrightNoticeTheLibraryDoesNotStoreStopsTheExport)
{
    cmsPluginTag refuse{};
    // The library accepts the plug-in only with its magic number and the version it was built for;
    // Next is null because this is the only plug-in in the chain.
    refuse.base.Magic = cmsPluginMagicNumber;
    refuse.base.ExpectedVersion = LCMS_VERSION;
    refuse.base.Type = cmsPluginTagSig;
    refuse.base.Next = nullptr;
    refuse.Signature = cmsSigCopyrightTag;
    refuse.Descriptor.ElemCount = 1;
    refuse.Descriptor.nSupportedTypes = 2;
    refuse.Descriptor.SupportedTypes[0] = cmsSigMultiLocalizedUnicodeType;
    refuse.Descriptor.SupportedTypes[1] = cmsSigTextType;
    refuse.Descriptor.DecideType = copyrightTypeRefusedInVersion2;

    QString error;
    EXPECT_TRUE(DeviceLinkWriter::build(bentRun(), QStringLiteral("link.icc"), &error, &refuse).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("the copyright notice could not be stored"))) << qPrintable(error);

    // The same export without the plug-in stores the notice.
    error.clear();
    const QByteArray icc = DeviceLinkWriter::build(bentRun(), QStringLiteral("link.icc"), &error);
    ASSERT_FALSE(icc.isEmpty()) << qPrintable(error);
    const Profile profile = openProfile(icc);
    ASSERT_TRUE(profile);
    EXPECT_TRUE(cmsIsTag(profile.get(), cmsSigCopyrightTag));
}
