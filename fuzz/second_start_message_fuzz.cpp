// SPDX-License-Identifier: GPL-3.0-or-later
// The running program's reader of what a later start hands over, on arbitrary
// bytes: the message comes from another process through a local socket. Every
// path it gives is absolute, clean, whole (no line break, no zero) and there
// are at most SingleInstance::kMaxFiles of them; and the paths, written the
// way a later start writes them, read back as the same paths.
#include "FuzzSupport.h"

#include "app/SingleInstance.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList files = SingleInstance::parseMessage(message);

    check(files.size() <= SingleInstance::kMaxFiles);
    check(files.size() <= message.count('\n') + 1);
    QByteArray again;
    QStringList sendable;
    for (const QString& file : files) {
        check(!file.isEmpty());
        check(QDir::isAbsolutePath(file));
        check(QDir::cleanPath(file) == file);
        check(!file.contains(QChar(0)) && !file.contains(u'\n'));
        // A carriage return ending a line is taken as half of a line break,
        // so only paths that do not end in one can travel unchanged.
        if (!file.endsWith(u'\r')) {
            again += file.toUtf8() + '\n';
            sendable.append(file);
        }
    }
    check(SingleInstance::parseMessage(again) == sendable);
    return 0;
}
