// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as an ICC profile. A profile that is refused must say
// why; one that is read must write out, read back to the same tags and write
// out to the same bytes again.
#include "FuzzSupport.h"
#include "export/ProfileFrame.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    cProfileFrame frame;
    QString error;
    if (!frame.readProfile(bytes, &error)) {
        check(error.startsWith(QStringLiteral("Error: ")));
        check(frame.tags.empty() && frame.header.size() == 0);
        return 0;
    }
    check(frame.header.size() == 128);
    check(frame.tags.size() <= cProfileFrame::kMaxTags);
    // Removing a tag and writing must work on anything that was read.
    if (!frame.tags.empty() && (frame.tags.front().tagSig & 1u))
        check(frame.removeTag(frame.tags.front().tagSig));

    const QByteArray written = frame.writeProfile();
    check(!written.isEmpty());
    check(written.size() % 4 == 0);

    cProfileFrame again;
    check(again.readProfile(written, &error));
    check(again.tags.size() == frame.tags.size());
    for (std::size_t k = 0; k < frame.tags.size(); ++k) {
        check(again.tags[k].tagSig == frame.tags[k].tagSig);
        check(again.tags[k].tagBody.bytes() == frame.tags[k].tagBody.bytes());
    }
    check(again.writeProfile() == written);
    return 0;
}
