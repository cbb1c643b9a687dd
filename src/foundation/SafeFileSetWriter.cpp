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
#include <memory>
#include <vector>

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
// in `shownIn`, the folder the user chose. A file that replaces one there
// takes its permissions, as SafeFileWriter gives a replaced file.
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
        struct stat old {};
        if (::lstat(nativePath(shownIn + u'/' + file.name).constData(), &old) == 0 && S_ISREG(old.st_mode))
            (void)::chmod(nativePath(into + u'/' + file.name).constData(), old.st_mode & 07777);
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

// The set is written into a new folder inside the folder, marked ready, and
// then moved in place file by file; the folder itself stays as it is (its
// inode, owner, group, mode, ACLs and attributes, and whoever watches it or
// works in it). A file of the set that is a link is written through to its
// target: its new contents wait whole beside the target before the set is
// ready, and then replace the target in one rename.
bool writeInPlace(const QString& folder, const QList<SafeFileSetWriter::File>& files, QString* error)
{
    SafeFileWriter::RecordedFolder recorded(folder);
    // Found before anything is written: nothing of another kind may stand
    // where a file of the set goes, nor where a link of the set leads.
    QSet<QString> linked;
    for (const SafeFileSetWriter::File& file : files) {
        const QString path = folder + u'/' + file.name;
        struct stat st {};
        if (::lstat(nativePath(path).constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            linked.insert(file.name);
            if (::stat(nativePath(path).constData(), &st) != 0)
                continue; // a link to nothing yet makes its target
        }
        if (!S_ISREG(st.st_mode))
            return failWith(error, path, reasonOfError(S_ISDIR(st.st_mode) ? EISDIR : EEXIST));
    }
    beforeStep(QStringLiteral("make the new folder"));
    QString why;
    const QString fresh = SafeFileWriter::makeFolderBeside(folder + QStringLiteral("/.new set"), &why);
    if (fresh.isEmpty())
        return failWith(error, folder + u'/' + files.front().name, why);
    // The new folder keeps a copy of a linked file too: from it the next
    // start writes the target when a kill came after "ready".
    if (!writeFilesInto(fresh, folder, files, error)) {
        removeFolder(fresh);
        return false;
    }
    std::vector<std::unique_ptr<SafeFileWriter>> throughLinks;
    for (const SafeFileSetWriter::File& file : files) {
        if (!linked.contains(file.name))
            continue;
        throughLinks.push_back(std::make_unique<SafeFileWriter>(folder + u'/' + file.name));
        SafeFileWriter& out = *throughLinks.back();
        if (!out.open() || !out.write(file.bytes) || !out.prepare()) {
            if (error)
                *error = out.failureText();
            throughLinks.clear();
            removeFolder(fresh);
            return false;
        }
    }
    beforeStep(QStringLiteral("mark the set ready"));
    QByteArray list;
    for (const SafeFileSetWriter::File& file : files)
        list += file.name.toUtf8() + '\n';
    SafeFileWriter ready(fresh + u'/' + kSetReadyName);
    if (!ready.open() || !ready.write(list) || !ready.commit()) {
        const QString reason = ready.errorString();
        throughLinks.clear();
        removeFolder(fresh);
        return failWith(error, folder + u'/' + files.front().name, reason);
    }
    // From here on the set is whole: what is not moved now, the next start
    // moves.
    auto throughLink = throughLinks.begin();
    for (const SafeFileSetWriter::File& file : files) {
        const QString copy = fresh + u'/' + file.name;
        beforeStep(QStringLiteral("move ") + file.name);
        if (linked.contains(file.name)) {
            SafeFileWriter& out = **throughLink++;
            if (!out.commit()) {
                recorded.keep();
                if (error)
                    *error = out.failureText();
                return false;
            }
            ::unlink(nativePath(copy).constData());
        } else if (::rename(nativePath(copy).constData(),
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
    const QString folder = QFileInfo(folderPath).absoluteFilePath();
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
    return writeInPlace(QFileInfo(folder).canonicalFilePath(), files, error);
}

bool SafeFileSetWriter::settleAbandonedFolder(const QString& path)
{
    const QString ready = path + u'/' + kSetReadyName;
    bool settled = true;
    if (isRegularFile(ready)) {
        QFile list(ready);
        const QString into = QFileInfo(path).absolutePath();
        int moved = 0;
        if (list.open(QIODevice::ReadOnly) && list.size() <= kMaxSetReadyBytes) {
            for (const QByteArray& line : list.read(kMaxSetReadyBytes).split('\n')) {
                const QString name = QString::fromUtf8(line);
                const QString from = path + u'/' + name;
                const QString to = into + u'/' + name;
                if (!isPlainFileName(name) || !isRegularFile(from))
                    continue; // moved before the process died
                if (QFileInfo(to).isSymLink()) {
                    // Written through to the link's target, as the writer does.
                    QFile copy(from);
                    QString why = QStringLiteral("cannot read the new file");
                    if (copy.open(QIODevice::ReadOnly) &&
                        SafeFileWriter::writeFile(to, copy.readAll(), &why)) {
                        ::unlink(nativePath(from).constData());
                        ++moved;
                    } else {
                        App::debugLog(why);
                        settled = false;
                    }
                } else if (::rename(nativePath(from).constData(), nativePath(to).constData()) == 0) {
                    ++moved;
                } else {
                    App::debugLog(QStringLiteral("cannot move \"%1\" into \"%2\": %3")
                                      .arg(name, into, reasonOfError(errno)));
                    settled = false;
                }
            }
        }
        if (moved > 0) {
            SafeFileWriter::syncFolder(into);
            App::debugLog(QStringLiteral("finished a set of %1 file(s) in \"%2\"").arg(moved).arg(into));
        }
    }
    // A whole set that could not all be moved in keeps its new files rather
    // than lose them.
    if (!settled) {
        App::debugLog(QStringLiteral("kept \"%1\": its set is not all in place").arg(path));
        return false;
    }
    return QDir(path).removeRecursively();
}
