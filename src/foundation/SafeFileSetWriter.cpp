// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/SafeFileSetWriter.h"

#include "foundation/AppServices.h"
#include "foundation/FileChecks.h"
#include "foundation/Log.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/UserMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In the new folder of a set written in place: the names of the set's
// files, there once every one of them is whole.
const QString kSetReadyName = QStringLiteral(".tonvale2 set ready");
// In the new folder: the old files the set replaces, by their names, to put
// back when a replacement fails; and, while they are put back, the names of
// those replaced already ("+name": its old copy goes back, "-name": it was
// not there before).
const QString kOldCopiesName = QStringLiteral(".tonvale2 old set");
const QString kSetUndoName = QStringLiteral(".tonvale2 set undo");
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
           !name.contains(QChar(0)) && name != kSetReadyName && name != kOldCopiesName && name != kSetUndoName;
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

// When what a write left is settled or removed, if not now.
const QString kLater = QStringLiteral("at its next start, or before it next writes into that folder");

// Removes a hidden folder of a write and what it holds: "", or the
// system's reason why it stays.
QString removeHiddenFolder(const QString& folder)
{
    if (QDir(folder).removeRecursively() || ::rmdir(nativePath(folder).constData()) == 0 || errno == ENOENT)
        return QString();
    const QString why = reasonOfError(errno);
    App::debugLog(QStringLiteral("could not remove \"%1\": %2").arg(folder, why));
    return why;
}

// `text` and one more sentence.
QString andThen(const QString& text, const QString& sentence)
{
    return text + (text.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(". ")) + sentence;
}

QString leftOverText(const QString& folder, const QString& why)
{
    return QStringLiteral("The hidden folder \"%1\" could not be removed (%2); the program removes it %3.")
        .arg(QDir::toNativeSeparators(folder), why, kLater);
}

// The hidden folders this process left behind it (a put-back that could
// not end, a folder that could not be removed): they stay named in its
// record of writes in progress, for the next start, and the next write into
// their folder settles them first, as it does those of dead processes.
struct KeptFolders
{
    std::mutex mutex;
    QSet<QString> paths;
};

KeptFolders& keptFolders()
{
    static KeptFolders kept;
    return kept;
}

void keepForLater(const QString& folder, SafeFileWriter::RecordedFolder& recorded)
{
    recorded.keep();
    KeptFolders& kept = keptFolders();
    const std::lock_guard lock(kept.mutex);
    kept.paths.insert(folder);
}

bool keptForLater(const QString& folder)
{
    KeptFolders& kept = keptFolders();
    const std::lock_guard lock(kept.mutex);
    return kept.paths.contains(folder);
}

// A hidden folder this process kept is settled: its folder leaves the
// record.
void settledNow(const QString& folder)
{
    KeptFolders& kept = keptFolders();
    const std::lock_guard lock(kept.mutex);
    if (kept.paths.remove(folder))
        SafeFileWriter::RecordedFolder::release(QFileInfo(folder).absolutePath());
}

// Removes the new folder of a write that failed; one that stays is named
// in *error and left for later.
bool dropNewFolder(const QString& fresh, SafeFileWriter::RecordedFolder& recorded, QString* error)
{
    if (const QString why = removeHiddenFolder(fresh); !why.isEmpty()) {
        keepForLater(fresh, recorded);
        if (error)
            *error = andThen(*error, leftOverText(fresh, why));
    }
    return false;
}

// Writes the files whole into `into`, a new folder; the messages name them
// in `shownIn`, the folder the user chose. A file that replaces one there
// takes its owner (where the system allows), group and permissions, as
// SafeFileWriter gives a replaced file; a group that cannot be kept fails
// the set, before anything is replaced.
bool writeFilesInto(const QString& into, const QString& shownIn, const QList<SafeFileSetWriter::File>& files,
                    QString* error)
{
    for (const SafeFileSetWriter::File& file : files) {
        const QString path = into + u'/' + file.name;
        SafeFileWriter out(path);
        if (!out.open() || !out.write(file.bytes) || !out.commit()) {
            if (error)
                *error = SafeFileWriter::failureText(shownIn + u'/' + file.name, out.errorString());
            return false;
        }
        struct stat old {};
        if (::lstat(nativePath(shownIn + u'/' + file.name).constData(), &old) != 0 || !S_ISREG(old.st_mode))
            continue;
        QString why;
        if (!SafeFileWriter::keepOwnerAndGroup(path, old.st_uid, old.st_gid, &why)) {
            if (error)
                *error = SafeFileWriter::failureText(shownIn + u'/' + file.name,
                                                     QStringLiteral("its group cannot be kept: ") + why);
            return false;
        }
        (void)::chmod(nativePath(path).constData(), old.st_mode & 07777);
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
    // The new folder is made there, and renamed there.
    if (const QString problem = SafeFileWriter::folderProblem(above); !problem.isEmpty()) {
        failWith(error, folder, problem);
        return SetWay::Failed;
    }
    SafeFileWriter::RecordedFolder recorded(above);
    beforeStep(QStringLiteral("make the new folder"));
    QString why;
    const QString fresh = SafeFileWriter::makeFolderBeside(folder, &why);
    if (fresh.isEmpty()) {
        failWith(error, folder, why);
        return SetWay::Failed;
    }
    if (!writeFilesInto(fresh, folder, files, error)) {
        dropNewFolder(fresh, recorded, error);
        return SetWay::Failed;
    }
    SafeFileWriter::syncFolder(fresh);
    beforeStep(QStringLiteral("name the new folder"));
    const int result = renameNoReplace(fresh, folder);
    if (result == 0) {
        SafeFileWriter::syncFolder(above);
        return SetWay::Written;
    }
    // Made by someone else meanwhile: written into as a folder that was there.
    if (result == EEXIST || result == ENOTEMPTY) {
        QString left;
        dropNewFolder(fresh, recorded, &left);
        if (!left.isEmpty())
            App::debugLog(left);
        return SetWay::NotThisWay;
    }
    failWith(error, folder, reasonOfError(result));
    dropNewFolder(fresh, recorded, error);
    return SetWay::Failed;
}

// One file of a set written in place, as it stands before the write.
struct Table
{
    QString name;
    QString path;   // in the folder
    QString target; // what is replaced: the path, or a link's target
    FileChecks::FileIdentity identity; // of the target
    bool linked = false;
    bool existed = false; // the target was there
    bool keptOld = false; // a copy of it waits in the new folder
    bool replaced = false;
};

// Looks at the folder and every file of the set before anything is
// written: the folder must let the new folder be made in it and each file be
// renamed into it; nothing of another kind may stand where a file of the set
// goes, nor where a link of the set leads; each file there must be one the
// process may replace, by the rule every save follows; and no two files of
// the set may lead to one name, which would get the contents of both in
// turn. One name is what the system says is one (its folder's device and
// inode, and the name), however the paths are spelt: through linked
// folders, "..", or bind mounts. Two names of one file (hard links) are
// two: each is replaced by its own rename and keeps its own table.
bool checkTables(const QString& folder, const QList<SafeFileSetWriter::File>& files, std::vector<Table>& tables,
                 QString* error)
{
    if (const QString problem = SafeFileWriter::folderProblem(folder); !problem.isEmpty())
        return failWith(error, folder + u'/' + files.front().name, problem);
    for (const SafeFileSetWriter::File& file : files) {
        Table table;
        table.name = file.name;
        table.path = folder + u'/' + file.name;
        table.target = table.path;
        struct stat st {};
        if (::lstat(nativePath(table.path).constData(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                table.linked = true;
                // Where the write through the link lands, made there when
                // it is missing.
                int why = 0;
                table.target = FileChecks::writtenPath(table.path, &why);
                if (table.target.isEmpty())
                    return failWith(error, table.path, reasonOfError(why));
                table.existed = ::stat(nativePath(table.target).constData(), &st) == 0;
            } else {
                table.existed = true;
            }
            if (table.existed && !S_ISREG(st.st_mode))
                return failWith(error, table.path, reasonOfError(S_ISDIR(st.st_mode) ? EISDIR : EEXIST));
            const QString problem =
                table.existed ? SafeFileWriter::replaceProblem(table.target)
                              : SafeFileWriter::folderProblem(QFileInfo(table.target).absolutePath());
            if (!problem.isEmpty())
                return failWith(error, table.path, problem);
        }
        table.identity = FileChecks::identityOf(table.target);
        for (const Table& other : tables) {
            if (other.target == table.target || other.identity.sameName(table.identity))
                return failWith(error, table.path,
                                QStringLiteral("it leads to the same file as \"%1\"").arg(other.name));
        }
        tables.push_back(table);
    }
    return true;
}

// Sets that processes of this host left half-moved in the folder (dead
// ones, or this one after a put-back that could not end) are finished or
// undone before a new one is written, so that no later start can move an
// older set over this one; those that cannot be settled are superseded once
// this set is in place.
QStringList settleEarlierSets(const QString& folder)
{
    QStringList left;
    const QFileInfoList found = QDir(folder).entryInfoList(
        {QStringLiteral("*.tonvale2-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : found) {
        if (entry.isSymLink() || entry.ownerId() != ::geteuid() ||
            !(SafeFileWriter::isAbandonedName(entry.fileName()) || keptForLater(entry.filePath())))
            continue;
        if (!SafeFileSetWriter::settleAbandonedFolder(entry.filePath()))
            left.append(entry.filePath());
    }
    return left;
}

QString namesText(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(u'"' + name + u'"');
    return quoted.join(QStringLiteral(", "));
}

// How a put-back ended.
struct PutBack
{
    // Why it did not begin: the mark that has the next start put the set
    // back could not be written. The set stays marked ready, for the next
    // start to move in.
    QString notBegun;
    QStringList notBack; // the tables that stay new
    // Of those, the ones that can still be put back: their old copies (or,
    // for a table that was not there before, the mark that it goes) wait in
    // the new folder.
    QStringList waiting;

    bool whole() const { return notBegun.isEmpty() && notBack.isEmpty(); }
};

QByteArray undoLines(const std::vector<Table>& tables, const QStringList& only = {})
{
    QByteArray undo;
    for (const Table& table : tables)
        if (table.replaced && (only.isEmpty() || only.contains(table.name)))
            undo += (table.existed ? '+' : '-') + table.name.toUtf8() + '\n';
    return undo;
}

// Puts back the tables already replaced, from the old copies (a table that
// was not there before goes again; a link's target that was not there
// before too).
PutBack putOldTablesBack(const QString& fresh, std::vector<Table>& tables)
{
    PutBack result;
    const QString oldCopies = fresh + u'/' + kOldCopiesName;
    const QString undoMark = fresh + u'/' + kSetUndoName;
    // From here a kill leaves a set for the next start to undo, not to
    // finish. Without the mark the next start would move the rest of the new
    // set in beside the old tables put back: nothing goes back then.
    const QByteArray undo = undoLines(tables);
    if (!undo.isEmpty()) {
        SafeFileWriter mark(undoMark);
        if (!mark.open() || !mark.write(undo) || !mark.commit()) {
            result.notBegun = mark.errorString();
            return result;
        }
    }
    // With the undo mark in place, a ready mark that stays changes nothing.
    if (::unlink(nativePath(fresh + u'/' + kSetReadyName).constData()) != 0 && errno != ENOENT &&
        undo.isEmpty()) {
        result.notBegun = reasonOfError(errno);
        return result;
    }
    for (Table& table : tables) {
        if (!table.replaced)
            continue;
        beforeStep(QStringLiteral("put back ") + table.name);
        const QString copy = oldCopies + u'/' + table.name;
        bool back = false;
        if (!table.existed) {
            back = ::unlink(nativePath(table.target).constData()) == 0 || errno == ENOENT;
        } else if (table.keptOld && table.linked) {
            QFile old(copy);
            back = old.open(QIODevice::ReadOnly) && SafeFileWriter::writeFile(table.path, old.readAll());
        } else if (table.keptOld) {
            back = ::rename(nativePath(copy).constData(), nativePath(table.path).constData()) == 0;
        }
        if (back) {
            table.replaced = false;
            continue;
        }
        result.notBack.append(table.name);
        if (!table.existed || isRegularFile(copy))
            result.waiting.append(table.name);
    }
    SafeFileWriter::syncFolder(QFileInfo(tables.front().path).absolutePath());
    // The mark then names only what still waits. Should it stay as it was,
    // what it names besides went back already: the next start finds those
    // copies gone, or writes the same old table again.
    if (!result.waiting.isEmpty())
        (void)SafeFileWriter::writeFile(undoMark, undoLines(tables, result.waiting));
    return result;
}

// The error of a set whose replacement failed midway and whose put-back did
// not end whole: what the folder holds now, and where the rest waits.
QString putBackText(const PutBack& putBack, const std::vector<Table>& tables, const QString& fresh)
{
    QStringList nowNew;
    QStringList nowOld;
    for (const Table& table : tables)
        (table.replaced ? nowNew : nowOld).append(table.name);
    if (!putBack.notBegun.isEmpty())
        return QStringLiteral(
                   "The old tables could not be put back: the mark that has the next start put them "
                   "back could not be written (%1). The folder holds the new %2 and the old %3; the "
                   "hidden folder \"%4\" keeps the rest of the new set, and the program moves it in %5.")
            .arg(putBack.notBegun, namesText(nowNew), namesText(nowOld), QDir::toNativeSeparators(fresh),
                 kLater);
    QString text =
        QStringLiteral("The old %1 could not be put back: the folder now holds the new %1 and the old %2.")
            .arg(namesText(putBack.notBack), namesText(nowOld));
    QStringList copies;
    QStringList made;
    for (const Table& table : tables)
        if (putBack.waiting.contains(table.name))
            (table.existed ? copies : made).append(table.name);
    if (!copies.isEmpty())
        text += QStringLiteral(" The old %1 %2 kept in \"%3\", and the program puts %4 back %5.")
                    .arg(namesText(copies), copies.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                         QDir::toNativeSeparators(fresh + u'/' + kOldCopiesName),
                         copies.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"), kLater);
    if (!made.isEmpty())
        text += QStringLiteral(" The program removes the new %1, which %2 not there before, %3.")
                    .arg(namesText(made), made.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                         kLater);
    return text;
}

// The set is written into a new folder inside the folder, marked ready, and
// then moved in place file by file; the folder itself stays as it is (its
// inode, owner, group, mode, ACLs and attributes, and whoever watches it or
// works in it). A file of the set that is a link is written through to its
// target: its new contents wait whole beside the target before the set is
// ready, and then replace the target in one rename. A copy of each file
// replaced waits in the new folder too, so that a replacement that still
// fails puts the old set back whole.
bool writeInPlace(const QString& folder, const QList<SafeFileSetWriter::File>& files, QString* error,
                  bool* unchanged)
{
    SafeFileWriter::RecordedFolder recorded(folder);
    std::vector<Table> tables;
    if (!checkTables(folder, files, tables, error))
        return false;
    const QStringList superseded = settleEarlierSets(folder);
    beforeStep(QStringLiteral("make the new folder"));
    QString why;
    const QString fresh = SafeFileWriter::makeFolderBeside(folder + QStringLiteral("/.new set"), &why);
    if (fresh.isEmpty())
        return failWith(error, tables.front().path, why);
    // The new folder keeps a copy of a linked file too: from it the next
    // start writes the target when a kill came after "ready".
    if (!writeFilesInto(fresh, folder, files, error))
        return dropNewFolder(fresh, recorded, error);
    // The old files: a second name for a file in the folder, a copy of a
    // link's target.
    const QString oldCopies = fresh + u'/' + kOldCopiesName;
    if (::mkdir(nativePath(oldCopies).constData(), 0700) != 0) {
        const int reason = errno;
        failWith(error, tables.front().path, reasonOfError(reason));
        return dropNewFolder(fresh, recorded, error);
    }
    for (Table& table : tables) {
        if (!table.existed)
            continue;
        const QString copy = oldCopies + u'/' + table.name;
        table.keptOld = (!table.linked && ::link(nativePath(table.path).constData(), nativePath(copy).constData()) == 0) ||
                        QFile::copy(table.target, copy);
        if (!table.keptOld) {
            failWith(error, table.path, QStringLiteral("no copy of the old file could be kept to put back"));
            return dropNewFolder(fresh, recorded, error);
        }
    }
    std::vector<std::unique_ptr<SafeFileWriter>> throughLinks;
    for (const SafeFileSetWriter::File& file : files) {
        const auto table = std::find_if(tables.begin(), tables.end(), [&file](const Table& t) { return t.name == file.name; });
        if (!table->linked)
            continue;
        throughLinks.push_back(std::make_unique<SafeFileWriter>(table->path));
        SafeFileWriter& out = *throughLinks.back();
        const bool opened = out.open();
        if (opened && !out.groupKept()) {
            if (error)
                *error = SafeFileWriter::failureText(table->path, QStringLiteral("its group cannot be kept"));
            throughLinks.clear();
            return dropNewFolder(fresh, recorded, error);
        }
        if (!opened || !out.write(file.bytes) || !out.prepare()) {
            if (error)
                *error = out.failureText();
            throughLinks.clear();
            return dropNewFolder(fresh, recorded, error);
        }
    }
    SafeFileWriter::syncFolder(oldCopies);
    beforeStep(QStringLiteral("mark the set ready"));
    QByteArray list;
    for (const SafeFileSetWriter::File& file : files)
        list += file.name.toUtf8() + '\n';
    SafeFileWriter ready(fresh + u'/' + kSetReadyName);
    if (!ready.open() || !ready.write(list) || !ready.commit()) {
        throughLinks.clear();
        failWith(error, tables.front().path, ready.errorString());
        return dropNewFolder(fresh, recorded, error);
    }
    // From here on the set is whole: what is not moved now, the next start
    // moves.
    auto throughLink = throughLinks.begin();
    for (Table& table : tables) {
        const QString copy = fresh + u'/' + table.name;
        beforeStep(QStringLiteral("move ") + table.name);
        QString failure;
        if (table.linked) {
            SafeFileWriter& out = **throughLink++;
            if (out.commit())
                ::unlink(nativePath(copy).constData());
            else
                failure = out.errorString();
        } else if (::rename(nativePath(copy).constData(), nativePath(table.path).constData()) != 0) {
            failure = reasonOfError(errno);
        }
        if (failure.isEmpty()) {
            table.replaced = true;
            continue;
        }
        // Said with the file that failed; the others go back as they were.
        throughLinks.clear();
        const PutBack putBack = putOldTablesBack(fresh, tables);
        if (unchanged)
            *unchanged = putBack.whole();
        QString text = SafeFileWriter::failureText(table.path, failure);
        if (!putBack.whole())
            text = andThen(text, putBackText(putBack, tables, fresh));
        if (error)
            *error = text;
        // What can still be settled waits in the new folder, for later.
        if (!putBack.notBegun.isEmpty() || !putBack.waiting.isEmpty()) {
            keepForLater(fresh, recorded);
            return false;
        }
        return dropNewFolder(fresh, recorded, error);
    }
    SafeFileWriter::syncFolder(folder);
    beforeStep(QStringLiteral("remove the new folder"));
    // The set is in place: a new folder that stays is only in the way, and
    // goes later.
    if (!removeHiddenFolder(fresh).isEmpty())
        keepForLater(fresh, recorded);
    for (const QString& earlier : superseded) {
        if (removeHiddenFolder(earlier).isEmpty())
            settledNow(earlier);
    }
    return true;
}

} // namespace

bool SafeFileSetWriter::write(const QString& folderPath, const QList<File>& files, QString* error, bool* unchanged)
{
    if (unchanged)
        *unchanged = true;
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
    return writeInPlace(QFileInfo(folder).canonicalFilePath(), files, error, unchanged);
}

namespace {

// The names a marker of the new folder lists, one a line; none when it is
// missing or no marker of ours.
QList<QByteArray> markerLines(const QString& path)
{
    QFile list(path);
    if (!isRegularFile(path) || !list.open(QIODevice::ReadOnly) || list.size() > kMaxSetReadyBytes)
        return {};
    QList<QByteArray> lines = list.read(kMaxSetReadyBytes).split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// Puts the new folder's file `from` in the place of `to`: written through
// when `to` is a link, as the writer does; 0 or the reason.
QString moveInto(const QString& from, const QString& to)
{
    if (QFileInfo(to).isSymLink()) {
        QFile copy(from);
        QString why = QStringLiteral("cannot read the new file");
        if (!copy.open(QIODevice::ReadOnly) || !SafeFileWriter::writeFile(to, copy.readAll(), &why))
            return why;
        ::unlink(nativePath(from).constData());
        return QString();
    }
    return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0 ? QString()
                                                                                     : reasonOfError(errno);
}

} // namespace

bool SafeFileSetWriter::settleAbandonedFolder(const QString& path)
{
    const QString into = QFileInfo(path).absolutePath();
    QStringList failed;
    int moved = 0;
    const QList<QByteArray> undo = markerLines(path + u'/' + kSetUndoName);
    if (!undo.isEmpty()) {
        // Killed while it put the old set back: the rest goes back too.
        for (const QByteArray& line : undo) {
            const QString name = QString::fromUtf8(line.mid(1));
            const QString old = path + u'/' + kOldCopiesName + u'/' + name;
            const QString to = into + u'/' + name;
            if (!isPlainFileName(name))
                continue;
            QString why;
            if (line.startsWith('+') && isRegularFile(old)) {
                why = moveInto(old, to);
            } else if (line.startsWith('-')) {
                // Made by the write, where a link of the set led too: it goes
                // again, and the link stays.
                const QString made = FileChecks::writtenPath(to);
                if (!made.isEmpty() && isRegularFile(made) && ::unlink(nativePath(made).constData()) != 0)
                    why = reasonOfError(errno);
            }
            if (why.isEmpty())
                ++moved;
            else
                failed.append(QStringLiteral("\"%1\": %2").arg(name, why));
        }
    } else {
        for (const QByteArray& line : markerLines(path + u'/' + kSetReadyName)) {
            const QString name = QString::fromUtf8(line);
            const QString from = path + u'/' + name;
            if (!isPlainFileName(name) || !isRegularFile(from))
                continue; // moved before the process died
            if (const QString why = moveInto(from, into + u'/' + name); why.isEmpty())
                ++moved;
            else
                failed.append(QStringLiteral("\"%1\": %2").arg(name, why));
        }
    }
    if (moved > 0) {
        SafeFileWriter::syncFolder(into);
        App::debugLog(QStringLiteral("%1 a set of %2 file(s) in \"%3\"")
                          .arg(undo.isEmpty() ? QStringLiteral("finished") : QStringLiteral("put back"))
                          .arg(moved)
                          .arg(into));
    }
    // A set that could not be finished nor put back keeps its folder (and
    // the record that names it), for the next start to try again, and the
    // user hears of it each time.
    if (!failed.isEmpty()) {
        UserMessages::show(
            QStringLiteral(
                "The files written together into the folder \"%1\" by a write that did not end could "
                "not all be %2: %3. The folder holds some of them old and some new; the hidden folder "
                "\"%4\" keeps the rest, and the program tries again %5.")
                .arg(QDir::toNativeSeparators(into),
                     undo.isEmpty() ? QStringLiteral("moved in") : QStringLiteral("put back"),
                     failed.join(QStringLiteral("; ")), QFileInfo(path).fileName(), kLater),
            UserMessages::Kind::Caution);
        return false;
    }
    // Settled: what stays of the folder is only in the way.
    settledNow(path);
    if (const QString why = removeHiddenFolder(path); !why.isEmpty())
        UserMessages::show(
            QStringLiteral("The hidden folder \"%1\" that a write left in the folder \"%2\" could not "
                           "be removed (%3). Nothing in it is needed any more; it can be deleted.")
                .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(into), why),
            UserMessages::Kind::Caution);
    return true;
}
