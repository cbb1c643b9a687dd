// SPDX-License-Identifier: GPL-3.0-or-later
// The running program's reader of what a later start hands over, on arbitrary
// bytes: the message comes from another process through a local socket. Only
// a message of this version's format (its header, within the size bound) is
// read at all; every path it gives is absolute and whole (no zero) and there
// are at most SingleInstance::kMaxFiles of them; and the paths, written the
// way a later start writes them, read back as the same paths.
#include "FuzzSupport.h"

#include "app/SingleInstance.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QStringList> parsed = SingleInstance::parseMessage(message);

    check(parsed.has_value() == (message.size() <= SingleInstance::kMaxMessageBytes &&
                                 message.startsWith(SingleInstance::messageHeader())));
    if (!parsed)
        return 0;
    const QStringList& files = *parsed;
    check(files.size() <= SingleInstance::kMaxFiles);
    check(files.size() < message.count('\0'));
    for (const QString& file : files) {
        check(file.startsWith(u'/'));
        check(!file.contains(QChar(0)));
    }
    check(SingleInstance::parseMessage(SingleInstance::message(files, QStringLiteral("/elsewhere"))) == files);
    return 0;
}
