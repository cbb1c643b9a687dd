// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/DeviceLinkWriter.h"

#include "export/OutputCurveSampler.h"
#include "export/ProfileFrame.h"

#include <QFileInfo>
#include <QtEndian>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

namespace {

// The library reports its errors through a callback; the first one of an
// export becomes part of the user's message.
void collectLibraryError(cmsContext context, cmsUInt32Number, const char* text)
{
    auto* sink = static_cast<QString*>(cmsGetContextUserData(context));
    if (sink && sink->isEmpty() && text)
        *sink = QString::fromUtf8(text);
}

struct ContextDeleter
{
    void operator()(cmsContext c) const { cmsDeleteContext(c); }
};
struct ProfileDeleter
{
    void operator()(void* p) const { cmsCloseProfile(static_cast<cmsHPROFILE>(p)); }
};
struct ToneCurveDeleter
{
    void operator()(cmsToneCurve* t) const { cmsFreeToneCurve(t); }
};
struct MluDeleter
{
    void operator()(cmsMLU* m) const { cmsMLUfree(m); }
};

using MluPtr = std::unique_ptr<cmsMLU, MluDeleter>;

// A text for the library to store in the tag type of the profile's version.
MluPtr makeText(cmsContext context, const QString& text)
{
    MluPtr mlu(cmsMLUalloc(context, 1));
    if (!mlu)
        return nullptr;
    const std::wstring wide = text.toStdWString();
    if (!cmsMLUsetWide(mlu.get(), "en", "US", wide.c_str()))
        return nullptr;
    return mlu;
}

bool writeText(cmsHPROFILE profile, cmsTagSignature sig, const QString& text)
{
    MluPtr mlu = makeText(cmsGetProfileContextID(profile), text);
    return mlu && cmsWriteTag(profile, sig, mlu.get());
}

// A version 2 textDescriptionType: the text in ASCII (other characters as
// "?") and in UTF-16, each ending in a zero, and an empty ScriptCode part.
QByteArray textDescriptionTag(const QString& text)
{
    QByteArray ascii;
    for (const QChar ch : text) {
        if (ch.isLowSurrogate())
            continue; // one "?" per character, not per UTF-16 unit
        ascii += (ch.unicode() >= 32 && ch.unicode() < 127) ? static_cast<char>(ch.unicode()) : '?';
    }
    ascii += '\0';
    const QString unicode = text + QChar(u'\0');

    QByteArray tag("desc\0\0\0\0", 8);
    char be[4];
    qToBigEndian(static_cast<std::uint32_t>(ascii.size()), be);
    tag.append(be, 4);
    tag += ascii;
    qToBigEndian(std::uint32_t{0}, be); // Unicode language code
    tag.append(be, 4);
    qToBigEndian(static_cast<std::uint32_t>(unicode.size()), be);
    tag.append(be, 4);
    for (const QChar ch : unicode) {
        qToBigEndian(ch.unicode(), be);
        tag.append(be, 2);
    }
    tag.append(3 + 67, '\0'); // ScriptCode code and count, then its 67 bytes
    return tag;
}

// A version 2 profile sequence of one entry with no device signatures, the
// program as its maker and the text as its model. Its two descriptions follow
// each other without fill, the layout that readers of version 2 sequences
// expect.
QByteArray sequenceTag(const QString& text)
{
    QByteArray tag("pseq\0\0\0\0", 8);
    char be[4];
    qToBigEndian(std::uint32_t{1}, be);
    tag.append(be, 4);
    tag.append(4 + 4 + 8 + 4, '\0'); // device maker, model, attributes, technology
    tag += textDescriptionTag(QStringLiteral("Tonvale2"));
    tag += textDescriptionTag(text);
    return tag;
}

void putAscii(QByteArray& bytes, int offset, const char (&text)[5])
{
    std::copy(text, text + 4, bytes.begin() + offset);
}

QString libraryFailure(const QString& what, const QString& detail)
{
    QString text = QStringLiteral("Error: the device link could not be made: %1").arg(what);
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return text + u'.';
}

} // namespace

std::optional<DeviceLinkWriter::ToneTables> DeviceLinkWriter::toneTables(const cCurveExportInput& input,
                                                                         QString* error)
{
    auto sampler = cOutputCurveSampler::make(input, cOutputCurveSampler::Source::Output, error);
    if (!sampler)
        return std::nullopt;
    ToneTables tables{};
    for (int i = 0; i < 256; ++i) {
        for (int channel = 0; channel < 4; ++channel) {
            const double p = sampler->percent(channel, i, false);
            const double e = (p / 100.0) * 65535.0;
            tables[channel][i] = static_cast<std::uint16_t>(std::trunc(std::clamp(e, 0.0, 65535.0)));
        }
    }
    if (sampler->failed(error))
        return std::nullopt;
    return tables;
}

QByteArray DeviceLinkWriter::createMFT2LUT(const ToneTables& tables)
{
    QByteArray lut(static_cast<qsizetype>(kLut16Size), '\0');
    char* p = lut.data();
    std::copy_n("mft2", 4, p);
    p[8] = 4;  // input channels
    p[9] = 4;  // output channels
    p[10] = 2; // grid points per input
    for (int k = 0; k < 9; ++k)
        qToBigEndian<std::int32_t>(k % 4 == 0 ? 65536 : 0, p + 12 + 4 * k);
    qToBigEndian<std::uint16_t>(256, p + 48);
    qToBigEndian<std::uint16_t>(2, p + 50);
    for (int channel = 0; channel < 4; ++channel)
        for (int i = 0; i < 256; ++i)
            qToBigEndian<std::uint16_t>(tables[channel][i], p + 52 + 512 * channel + 2 * i);
    // Grid point g = 8c + 4m + 2y + k (first input slowest) maps to itself.
    for (int g = 0; g < 16; ++g) {
        for (int out = 0; out < 4; ++out) {
            const bool on = (g >> (3 - out)) & 1;
            qToBigEndian<std::uint16_t>(on ? 65535 : 0, p + 2100 + 8 * g + 2 * out);
        }
    }
    for (int channel = 0; channel < 4; ++channel) {
        qToBigEndian<std::uint16_t>(0, p + 2228 + 4 * channel);
        qToBigEndian<std::uint16_t>(65535, p + 2230 + 4 * channel);
    }
    return lut;
}

QByteArray DeviceLinkWriter::build(const cCurveExportInput& input, const QString& description, QString* error,
                                   void* libraryPlugin)
{
    const auto tables = toneTables(input, error);
    if (!tables)
        return {};
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return QByteArray();
    };

    QString libraryError;
    std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter> context(
        cmsCreateContext(libraryPlugin, &libraryError));
    if (!context)
        return fail(libraryFailure(QStringLiteral("the colour-management library could not start"), {}));
    cmsSetLogErrorHandlerTHR(context.get(), collectLibraryError);

    std::unique_ptr<cmsToneCurve, ToneCurveDeleter> curves[4];
    cmsToneCurve* raw[4]{};
    for (int channel = 0; channel < 4; ++channel) {
        curves[channel].reset(cmsBuildTabulatedToneCurve16(context.get(), 256, (*tables)[channel].data()));
        raw[channel] = curves[channel].get();
        if (!raw[channel])
            return fail(libraryFailure(QStringLiteral("a tone table was refused"), libraryError));
    }
    std::unique_ptr<void, ProfileDeleter> link(
        cmsCreateLinearizationDeviceLinkTHR(context.get(), cmsSigCmykData, raw));
    if (!link)
        return fail(libraryFailure(QStringLiteral("the base profile could not be built"), libraryError));

    // Version 2.4: the link's texts become ASCII-with-Unicode descriptions
    // (the ASCII part ends in a zero byte) and the profile is read by RIPs
    // and tools that refuse version 4. Every tag whose type depends on the
    // version is written again below or replaced.
    cmsSetProfileVersion(link.get(), 2.4);

    // The profile is the user's work: the notice names the program that made
    // it and when, and claims nothing for the program's makers.
    const QString notice = QStringLiteral("Made with Tonvale2 in %1")
                               .arg(QString::number(CurveExportFiles::exportTime(input).date().year()));
    if (!writeText(link.get(), cmsSigCopyrightTag, notice))
        return fail(libraryFailure(QStringLiteral("the copyright notice could not be stored"), libraryError));

    cmsUInt32Number needed = 0;
    if (!cmsSaveProfileToMem(link.get(), nullptr, &needed) || needed < 132)
        return fail(libraryFailure(QStringLiteral("the base profile could not be saved"), libraryError));
    QByteArray base(static_cast<qsizetype>(needed), '\0');
    if (!cmsSaveProfileToMem(link.get(), base.data(), &needed))
        return fail(libraryFailure(QStringLiteral("the base profile could not be saved"), libraryError));
    base.truncate(static_cast<qsizetype>(needed));
    link.reset();

    // The format needs no value in these four fields (zero would do): the
    // links carry the same preferred CMM and platform ("APPL") and maker and
    // creator ("Qvex") as the program's earlier links, so nothing that reads
    // or compares their headers sees a change.
    putAscii(base, 4, "APPL");
    putAscii(base, 40, "APPL");
    putAscii(base, 48, "Qvex");
    putAscii(base, 80, "Qvex");
    // A profile ID no longer matches once bytes change; zero means "not computed".
    std::fill(base.begin() + 84, base.begin() + 100, '\0');

    cProfileFrame frame;
    QString frameError;
    if (!frame.readProfile(base, &frameError))
        return fail(libraryFailure(QStringLiteral("the base profile could not be read back"), frameError));
    // The descriptions are written here rather than by the library, which
    // puts the low byte of every character into the ASCII part, cuts
    // characters beyond 16 bits and pads the descriptions inside a sequence
    // so that other readers lose their place. Only texts the base profile
    // already has are replaced.
    for (cTagFrame& tag : frame.tags) {
        if (tag.tagSig == cTagFrame::signature("dmnd"))
            tag = cTagFrame(tag.tagSig, textDescriptionTag(QStringLiteral("linearization profile")));
        else if (tag.tagSig == cTagFrame::signature("desc"))
            tag = cTagFrame(tag.tagSig, textDescriptionTag(description));
        else if (tag.tagSig == cTagFrame::signature("pseq"))
            tag =
                cTagFrame(tag.tagSig,
                          sequenceTag(QStringLiteral("No profiles in sequence. Linearization curves only.")));
    }
    frame.removeTag(cTagFrame::signature("A2B0"));
    frame.tags.emplace_back(cTagFrame::signature("A2B0"), createMFT2LUT(*tables));
    return frame.writeProfile();
}

ExportResult DeviceLinkWriter::exportOutputCurvesAsDevLink(const cCurveExportInput& input,
                                                           const QString& path)
{
    return CurveExportFiles::buildAndWrite(
        path, [&](QString* e) { return build(input, QFileInfo(path).fileName(), e); });
}
