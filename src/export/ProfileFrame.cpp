// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ProfileFrame.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The header fills bytes 0..127, the tag count sits at 128, and the 12-byte table entries start at
// 132.
constexpr std::uint32_t kHeaderSize = 128;
constexpr std::uint32_t kTableStart = 132;
constexpr std::uint32_t kEntrySize = 12;

// Does no bounds check: callers must make sure that at + 4 does not pass the end of bytes.
std::uint32_t be32(const QByteArray& bytes, std::uint64_t at)
{
    return qFromBigEndian<std::uint32_t>(bytes.constData() + at);
}

void put32(QByteArray& out, std::uint32_t value)
{
    char be[4];
    qToBigEndian(value, be);
    out.append(be, 4);
}

} // namespace

// tagOffset stays 0, since writing computes offsets anew.
cTagFrame::cTagFrame(std::uint32_t sig, const QByteArray& data)
    : tagBody(static_cast<std::size_t>(data.size())), tagSize(static_cast<std::uint32_t>(data.size())),
      tagSig(sig)
{
    // No copy is made from an empty array.
    if (!data.isEmpty())
        std::memcpy(tagBody.bytes().data(), data.constData(), static_cast<std::size_t>(data.size()));
}

std::uint64_t cTagFrame::tagSize32BitPadded() const
{
    const std::uint64_t s = tagBody.size();
    // Example: 13 bytes round up to 16, and 16 stays 16.
    return s % 4 == 0 ? s : s - s % 4 + 4;
}

bool cTagFrame::readTag(const QByteArray& profile, std::uint32_t entry, std::uint64_t dataStart,
                        std::uint64_t dataEnd, QString* error)
{
    // Entry k starts at 132 + 12k; readProfile has already checked dataStart <= declared <=
    // length, so the entry's 12 bytes lie inside the profile.
    const std::uint64_t at = kTableStart + static_cast<std::uint64_t>(entry) * kEntrySize;
    const std::uint32_t sig = be32(profile, at);
    const std::uint32_t offset = be32(profile, at + 4);
    const std::uint32_t size = be32(profile, at + 8);
    // The sum is taken in 64 bits, so offset + size cannot wrap; entries may overlap or share one
    // data block, and a zero-size tag that ends exactly at dataEnd passes.
    if (offset < dataStart || static_cast<std::uint64_t>(offset) + size > dataEnd) {
        if (error) {
            *error = cProfileFrame::damagedMessage(
                QStringLiteral("tag %1 points outside the profile").arg(QString::number(entry + 1)));
        }
        return false;
    }
    // The fields are set only after the bounds check, so a refused entry leaves this tag as it
    // was.
    tagSig = sig;
    tagOffset = offset;
    tagSize = size;
    tagBody = MemoryBlock(size);
    if (size > 0)
        std::memcpy(tagBody.bytes().data(), profile.constData() + offset, size);
    return true;
}

bool cProfileFrame::readProfile(const QByteArray& bytes, QString* error)
{
    auto refuse = [&](const QString& reason) {
        if (error)
            *error = damagedMessage(reason);
        return false;
    };
    const auto length = static_cast<std::uint64_t>(bytes.size());
    // At least 132 bytes are needed to read the size field and the tag count.
    if (length < kTableStart)
        return refuse(QStringLiteral("it is shorter than a profile header"));
    const std::uint32_t declared = be32(bytes, 0);
    if (declared < kTableStart)
        return refuse(QStringLiteral("its size field is too small"));
    // Bytes past the declared size are ignored; all later bounds use declared, not the array
    // length.
    if (declared > length)
        return refuse(QStringLiteral("it is shorter than its size field says; the file may be truncated"));
    const std::uint32_t count = be32(bytes, kHeaderSize);
    // The cap keeps the table small: 1024 tags put dataStart at no more than 132 + 12288 = 12420.
    if (count > kMaxTags)
        return refuse(QStringLiteral("it claims %1 tags").arg(QString::number(count)));
    const std::uint64_t dataStart = kTableStart + static_cast<std::uint64_t>(count) * kEntrySize;
    if (dataStart > declared)
        return refuse(QStringLiteral("its tag table runs past the end of the profile"));

    std::vector<cTagFrame> read;
    read.reserve(count);
    // The running total counts shared data once per entry; the 64 MiB cap (64 << 20 = 67108864
    // bytes) stops a short file with many entries that point at one large block from multiplying
    // memory.
    std::uint64_t copied = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        cTagFrame tag;
        if (!tag.readTag(bytes, k, dataStart, declared, error))
            return false;
        copied += tag.tagSize;
        if (copied > kMaxTagBytes)
            return refuse(QStringLiteral("its tags hold more data than a profile can"));
        read.push_back(std::move(tag));
    }

    // The header and tags are replaced only after every entry has passed, which keeps a refused
    // profile from changing the frame.
    MemoryBlock head(kHeaderSize);
    std::memcpy(head.bytes().data(), bytes.constData(), kHeaderSize);
    header = std::move(head);
    profileSizeFromHeader = declared;
    tags = std::move(read);
    return true;
}

bool cProfileFrame::removeTag(std::uint32_t signature)
{
    const auto it =
        std::find_if(tags.begin(), tags.end(), [&](const cTagFrame& t) { return t.tagSig == signature; });
    if (it == tags.end())
        return false;
    tags.erase(it);
    return true;
}

QByteArray cProfileFrame::writeProfile() const
{
    const std::uint64_t n = tags.size();
    // Example: tags of 13 and 8 bytes give 132 + 24 + 16 + 8 = 180 bytes.
    std::uint64_t total = kTableStart + kEntrySize * n;
    for (const cTagFrame& tag : tags)
        total += tag.tagSize32BitPadded();
    // The size and offsets are 32-bit fields, so an empty array marks a profile too large to
    // describe.
    if (total > std::numeric_limits<std::uint32_t>::max())
        return {};

    QByteArray out;
    out.reserve(static_cast<qsizetype>(total));
    put32(out, static_cast<std::uint32_t>(total));
    // Header bytes 4..127 are copied as they are, and the computed total replaces the size field;
    // a header that is not exactly 128 bytes is written as zeros.
    if (header.size() == kHeaderSize)
        out.append(reinterpret_cast<const char*>(header.bytes().data()) + 4, kHeaderSize - 4);
    else
        out.append(static_cast<qsizetype>(kHeaderSize - 4), '\0');
    put32(out, static_cast<std::uint32_t>(n));
    std::uint64_t offset = kTableStart + kEntrySize * n;
    for (const cTagFrame& tag : tags) {
        put32(out, tag.tagSig);
        // Offsets advance in the same order as the data is appended below, so each entry points at
        // its own padded block; data that entries shared when read is written once for each entry.
        put32(out, static_cast<std::uint32_t>(offset));
        // The recorded size is the unpadded body size; the padding is not counted.
        put32(out, static_cast<std::uint32_t>(tag.tagBody.size()));
        offset += tag.tagSize32BitPadded();
    }
    for (const cTagFrame& tag : tags) {
        out.append(reinterpret_cast<const char*>(tag.tagBody.bytes().data()),
                   static_cast<qsizetype>(tag.tagBody.size()));
        // Zero bytes fill the body out to the 4-byte boundary that the offsets above assumed.
        out.append(static_cast<qsizetype>(tag.tagSize32BitPadded() - tag.tagBody.size()), '\0');
    }
    return out;
}

QString cProfileFrame::damagedMessage(const QString& reason)
{
    return QStringLiteral("Error: the ICC profile is damaged and cannot be read: %1.").arg(reason);
}
