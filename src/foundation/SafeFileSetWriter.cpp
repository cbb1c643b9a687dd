// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/SafeFileSetWriter.h"

#include "foundation/AppServices.h"
#include "foundation/Log.h"
#include "foundation/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In the new folder of a set written in place: the names of the set's
// files, there once every one of them is whole.
const QString kSetReadyName = QStringLiteral(".tonvale2 set ready");
constexpr qint64 kMaxSetReadyBytes = 64 * 1024;

enum class SetWay { Written, Failed, NotThisWay };

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString reasonOfError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void beforeStep(const QString& what)
{
    if (const auto steps = AppServices::part(&AppServices::writeSteps))
        steps(what);
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0)) && name != kSetReadyName;
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::lstat(nativePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names in a folder; nothing when it cannot be listed.
std::optional<QStringList> namesIn(const QString& folder)
{
    DIR* dir = ::opendir(nativePath(folder).constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != u"." && name != u"..")
            names.append(name);
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    if (!complete)
        return std::nullopt;
    return names;
}

// Whether the folder holds nothing but regular files of the set.
bool holdsOnlySetFiles(const QString& folder, const QSet<QString>& names)
{
    const std::optional<QStringList> found = namesIn(folder);
    if (!found)
        return false;
    for (const QString& name : *found)
        if (!names.contains(name) || !isRegularFile(folder + u'/' + name))
            return false;
    return true;
}

// Renames `from` to `to` when nothing is called `to`: 0, or the reason.
int renameNoReplace(const QString& from, const QString& to)
{
    if (::renameat2(AT_FDCWD, nativePath(from).constData(), AT_FDCWD, nativePath(to).constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot be asked for that.
    struct stat st {};
    if (::lstat(nativePath(to).constData(), &st) == 0)
        return EEXIST;
    return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0 ? 0 : errno;
}

void removeFolder(const QString& folder)
{
    if (!QDir(folder).removeRecursively())
        App::debugLog(QStringLiteral("could not remove \"%1\"").arg(folder));
}

// Writes the files whole into `into`, a new folder; the messages name them
// in `shownIn`, the folder the user chose.
bool writeFilesInto(const QString& into, const QString& shownIn, const QList<SafeFileSetWriter::File>& files,
                    QString* error)
{
    for (const SafeFileSetWriter::File& file : files) {
        SafeFileWriter out(into + u'/' + file.name);
        if (!out.open() || !out.write(file.bytes) || !out.commit()) {
            if (error)
                *error = SafeFileWriter::failureText(shownIn + u'/' + file.name, out.errorString());
            return false;
        }
    }
    return true;
}

bool failWith(QString* error, const QString& path, const QString& reason)
{
    if (error)
        *error = SafeFileWriter::failureText(path, reason);
    return false;
}

// The folder does not exist: the set is written into a new folder beside
// it, which then takes its name.
SetWay writeAsNewFolder(const QString& folder, const QList<SafeFileSetWriter::File>& files, QString* error)
{
    const QString above = QFileInfo(folder).absolutePath();
    const SafeFileWriter::RecordedFolder recorded(above);
    beforeStep(QStringLiteral("make the new folder"));
    QString why;
    const QString fresh = SafeFileWriter::makeFolderBeside(folder, &why);
    if (fresh.isEmpty()) {
        failWith(error, folder, why);
        return SetWay::Failed;
    }
    if (!writeFilesInto(fresh, folder, files, error)) {
        removeFolder(fresh);
        return SetWay::Failed;
    }
    SafeFileWriter::syncFolder(fresh);
    beforeStep(QStringLiteral("name the new folder"));
    const int result = renameNoReplace(fresh, folder);
    if (result == 0) {
        SafeFileWriter::syncFolder(above);
        return SetWay::Written;
    }
    removeFolder(fresh);
    // Made by someone else meanwhile: written into as a folder that was there.
    if (result == EEXIST || result == ENOTEMPTY)
        return SetWay::NotThisWay;
    failWith(error, folder, reasonOfError(result));
    return SetWay::Failed;
}

// The folder holds an earlier set and nothing else: a new folder beside it
// takes the new set and then swaps names with it in one step.
SetWay swapFolders(const QString& folder, mode_t mode, const QSet<QString>& names,
                   const QList<SafeFileSetWriter::File>& files, QString* error)
{
    const QString above = QFileInfo(folder).absolutePath();
    const SafeFileWriter::RecordedFolder recorded(above);
    beforeStep(QStringLiteral("make the new folder"));
    QString why;
    const QString fresh = SafeFileWriter::makeFolderBeside(folder, &why);
    if (fresh.isEmpty())
        return SetWay::NotThisWay; // the folder above takes none
    if (!writeFilesInto(fresh, folder, files, error)) {
        removeFolder(fresh);
        return SetWay::Failed;
    }
    (void)::chmod(nativePath(fresh).constData(), mode & 07777);
    SafeFileWriter::syncFolder(fresh);
    beforeStep(QStringLiteral("swap the folders"));
    if (::renameat2(AT_FDCWD, nativePath(fresh).constData(), AT_FDCWD, nativePath(folder).constData(),
                    RENAME_EXCHANGE) != 0) {
        App::debugLog(
            QStringLiteral("cannot swap \"%1\" with a new folder: %2").arg(folder, reasonOfError(errno)));
        removeFolder(fresh);
        return SetWay::NotThisWay;
    }
    SafeFileWriter::syncFolder(above);
    // The new folder's name now holds the old set. What came into the folder
    // after it was looked at goes on with the new set.
    for (const QString& name : namesIn(fresh).value_or(QStringList())) {
        const QString path = fresh + u'/' + name;
        beforeStep(QStringLiteral("remove ") + name);
        if (names.contains(name) && isRegularFile(path))
            ::unlink(nativePath(path).constData());
        else if (renameNoReplace(path, folder + u'/' + name) != 0)
            App::debugLog(QStringLiteral("\"%1\" was left in \"%2\"").arg(name, fresh));
    }
    beforeStep(QStringLiteral("remove the old folder"));
    if (::rmdir(nativePath(fresh).constData()) != 0)
        App::debugLog(QStringLiteral("cannot remove \"%1\": %2").arg(fresh, reasonOfError(errno)));
    SafeFileWriter::syncFolder(above);
    return SetWay::Written;
}

// The set is written into a new folder inside the folder, marked ready, and
// then moved in place file by file.
bool writeInPlace(const QString& folder, const QList<SafeFileSetWriter::File>& files, QString* error)
{
    SafeFileWriter::RecordedFolder recorded(folder);
    // Found before anything is written: nothing of another kind may stand
    // where a file of the set goes.
    for (const SafeFileSetWriter::File& file : files) {
        const QString path = folder + u'/' + file.name;
        struct stat st {};
        if (::lstat(nativePath(path).constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return failWith(error, path, reasonOfError(S_ISDIR(st.st_mode) ? EISDIR : EEXIST));
    }
    beforeStep(QStringLiteral("make the new folder"));
    QString why;
    const QString fresh = SafeFileWriter::makeFolderBeside(folder + QStringLiteral("/.new set"), &why);
    if (fresh.isEmpty())
        return failWith(error, folder + u'/' + files.front().name, why);
    if (!writeFilesInto(fresh, folder, files, error)) {
        removeFolder(fresh);
        return false;
    }
    beforeStep(QStringLiteral("mark the set ready"));
    QByteArray list;
    for (const SafeFileSetWriter::File& file : files)
        list += file.name.toUtf8() + '\n';
    SafeFileWriter ready(fresh + u'/' + kSetReadyName);
    if (!ready.open() || !ready.write(list) || !ready.commit()) {
        const QString reason = ready.errorString();
        removeFolder(fresh);
        return failWith(error, folder + u'/' + files.front().name, reason);
    }
    // From here on the set is whole: what is not moved now, the next start
    // moves.
    for (const SafeFileSetWriter::File& file : files) {
        beforeStep(QStringLiteral("move ") + file.name);
        if (::rename(nativePath(fresh + u'/' + file.name).constData(),
                     nativePath(folder + u'/' + file.name).constData()) != 0) {
            const int reason = errno;
            recorded.keep();
            return failWith(error, folder + u'/' + file.name, reasonOfError(reason));
        }
    }
    SafeFileWriter::syncFolder(folder);
    beforeStep(QStringLiteral("remove the new folder"));
    removeFolder(fresh);
    return true;
}

} // namespace

bool SafeFileSetWriter::write(const QString& folderPath, const QList<File>& files, QString* error)
{
    QSet<QString> names;
    for (const File& file : files) {
        if (!isPlainFileName(file.name) || names.contains(file.name))
            return failWith(error, folderPath + u'/' + file.name, QStringLiteral("not a plain file name"));
        names.insert(file.name);
    }
    if (files.isEmpty())
        return true;
    // A link to a folder is written through, as a link to a file is.
    QString folder = QFileInfo(folderPath).absoluteFilePath();
    struct stat st {};
    bool exists = ::stat(nativePath(folder).constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return failWith(error, folder, reasonOfError(errno));
    if (!exists) {
        const SetWay way = writeAsNewFolder(folder, files, error);
        if (way != SetWay::NotThisWay)
            return way == SetWay::Written;
        exists = ::stat(nativePath(folder).constData(), &st) == 0;
        if (!exists)
            return failWith(error, folder, reasonOfError(errno));
    }
    if (!S_ISDIR(st.st_mode))
        return failWith(error, folder, reasonOfError(ENOTDIR));
    folder = QFileInfo(folder).canonicalFilePath();
    // A folder the process may not write into keeps its set: the in-place
    // way then fails with the system's reason.
    const bool writable = ::faccessat(AT_FDCWD, nativePath(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
    if (writable && st.st_uid == ::geteuid() && holdsOnlySetFiles(folder, names)) {
        const SetWay way = swapFolders(folder, st.st_mode, names, files, error);
        if (way != SetWay::NotThisWay)
            return way == SetWay::Written;
    }
    return writeInPlace(folder, files, error);
}

bool SafeFileSetWriter::settleAbandonedFolder(const QString& path)
{
    const QString ready = path + u'/' + kSetReadyName;
    if (isRegularFile(ready)) {
        QFile list(ready);
        const QString into = QFileInfo(path).absolutePath();
        int moved = 0;
        if (list.open(QIODevice::ReadOnly) && list.size() <= kMaxSetReadyBytes) {
            for (const QByteArray& line : list.read(kMaxSetReadyBytes).split('\n')) {
                const QString name = QString::fromUtf8(line);
                const QString from = path + u'/' + name;
                if (!isPlainFileName(name) || !isRegularFile(from))
                    continue; // moved before the process died
                if (::rename(nativePath(from).constData(), nativePath(into + u'/' + name).constData()) == 0)
                    ++moved;
            }
        }
        if (moved > 0) {
            SafeFileWriter::syncFolder(into);
            App::debugLog(QStringLiteral("finished a set of %1 file(s) in \"%2\"").arg(moved).arg(into));
        }
    }
    return QDir(path).removeRecursively();
}
