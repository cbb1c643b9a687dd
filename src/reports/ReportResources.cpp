// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportResources.h"

#include "color/ResourceTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

namespace ReportResources {

namespace {

// The 4 MB limit (4 × 1024 × 1024 bytes) is checked twice in bytes(): against the size the file
// reports before it is opened, and against what was actually read.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

// Shared state of every function here, always touched under the mutex: the folder read from (""
// for the compiled-in files), the cache of read files by name, and how often each name was read
// from disk.
struct Store
{
    QMutex mutex;
    QString folder;
    QHash<QString, QByteArray> files;
    QHash<QString, int> reads;
};

Store& store()
{
    // The lambda runs once, at the first call, so ResourceTexts::registerBuiltIn is called before
    // any report file is looked up; the function-local static is initialised once even when
    // threads race to it.
    static Store s = [] {
        ResourceTexts::registerBuiltIn();
        return Store();
    }();
    return s;
}

QString pathOf(const Store& s, const QString& name)
{
    // With no folder, "trans50.png" becomes ":/reports/trans50.png"; with folder "/tmp/t" it
    // becomes "/tmp/t/trans50.png".
    return s.folder.isEmpty() ? QStringLiteral(":/reports/") + name : s.folder + u'/' + name;
}

} // namespace

std::optional<QByteArray> bytes(const QString& name, QString* error)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    // A cached file is answered without touching the disk or the read count, so readCount counts
    // only real reads.
    if (const auto it = s.files.constFind(name); it != s.files.cend())
        return *it;

    // Counted before any check, so a refused name or a failed read also counts as a read.
    ++s.reads[name];
    const QString path = pathOf(s, name);
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = QStringLiteral("The report file \"%1\" could not be read: %2").arg(name, why);
        return std::nullopt;
    };
    // A name holding a path separator or starting with a dot is refused, so the joined path stays
    // a file directly in the chosen folder (for example "../x" is refused).
    if (name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
        return fail(QStringLiteral("the name is not a plain file name."));
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("it is missing."));
    if (!info.isFile())
        return fail(QStringLiteral("it is not a file."));
    if (info.size() > kMaxFileSize)
        return fail(QStringLiteral("it is too large."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString() + u'.');
    // Reads at most one byte past the limit, so a file that grew after the size check is caught by
    // the check below without reading all of it.
    const QByteArray data = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString() + u'.');
    if (data.size() > kMaxFileSize)
        return fail(QStringLiteral("it is too large."));
    // Only a full, successful read reaches the cache; every failure returns earlier, so the next
    // call tries the file again.
    s.files.insert(name, data);
    return data;
}

std::optional<QString> text(const QString& name, QString* error)
{
    const std::optional<QByteArray> data = bytes(name, error);
    if (!data)
        return std::nullopt;
    // The stateless decoder treats each buffer on its own; hasError reports any invalid UTF-8
    // sequence in it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(*data);
    if (decoder.hasError()) {
        if (error)
            *error = QStringLiteral("The report file \"%1\" could not be read: it is not UTF-8 text.").arg(name);
        Store& s = store();
        QMutexLocker lock(&s.mutex);
        // The bytes were cached by bytes(); dropping them makes the next call read the file again
        // instead of serving text that failed to decode.
        s.files.remove(name);
        return std::nullopt;
    }
    // A leading byte-order mark (U+FEFF) is removed so the text starts with its first real
    // character.
    if (decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    return decoded;
}

void setFolder(const QString& folder)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.folder = folder;
    // Clearing both maps means no file from the earlier folder is served again, and every read
    // count starts again from 0.
    s.files.clear();
    s.reads.clear();
}

QString folder()
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    return s.folder;
}

int readCount(const QString& name)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    // A name never read gives 0.
    return s.reads.value(name);
}

} // namespace ReportResources
