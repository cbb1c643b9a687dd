// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;

// Every file the program writes goes through this writer: the contents go
// into a new file beside the target, and only when all of it is written,
// flushed, checked and synced to the disk does that file replace the target
// in one atomic rename. A write that fails anywhere (a full disk, a quota, a
// vanished share) or a process that dies half-way leaves the previous file
// exactly as it was.
//
// The new file's name carries the writer's host and process id
// ("NAME.tonvale2-<host>-<pid>-XXXXXX"), so a later start can tell the
// files of a process that died mid-write from those of a running one
// (removeAbandonedFiles). Private folders in the temporary folder carry the
// same tag (tempFolderTemplate, removeAbandonedTempFolders). While a write
// is under way, its folder is named in a small record of the process
// ("writes-<host>-<pid>" in AppServices::writeRecords), cleared as the last
// write into that folder ends: the next start cleans the folders a dead
// process's record names (removeAbandonedWrites), also those of a first
// save into a folder no list of the program knows.
//
// Once the new file has its name, the folder is synced too, so that the
// rename itself is on the disk.
//
// Unlike QSaveFile on Qt 6.4, nothing is reported as written when a
// buffered write failed: every error of the device is kept and commit()
// refuses to replace the target after one.
//
// Usage:
//   SafeFileWriter out(path);
//   if (!out.open() || !writeContents(*out.device()) || !out.commit())
//       tell(out.failureText());
class SafeFileWriter
{
public:
    // Where a write failed.
    enum class Failure {
        None,
        Target,    // the target cannot be replaced (a read-only file or file system, a folder)
        NewFile,   // the new file beside it could not be made
        Writing,   // the contents could not all be written and synced
        Replacing, // the new file could not take the target's place
    };

    explicit SafeFileWriter(QString path);
    // An unfinished write is dropped: its new file is removed.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Makes the new file beside the target. False (see errorString) when the
    // folder cannot take it, the target is a folder or a read-only file.
    bool open();
    // Where the contents go, after open(). Its errors are kept: commit()
    // fails after any of them.
    QIODevice* device();
    // Writes bytes to the device; false after a failure.
    bool write(const QByteArray& bytes);
    // Flushes, checks for any error, syncs, and replaces the target. False,
    // with the target untouched and the new file gone, on any failure.
    bool commit();
    // All of commit() but the replacing: the new file is whole and on the
    // disk, and commit() then only renames it over the target. A writer of
    // several files prepares each before it replaces any, so that what can
    // fail for want of room or rights fails while every target is intact.
    bool prepare();
    // Drops what was written; the target stays as it was.
    void cancel();

    // The target as given.
    QString path() const { return m_path; }
    // The system's reason for the failure ("No space left on device").
    QString errorString() const;
    // Where the write failed; the target is as it was in every case.
    Failure failedAt() const { return m_failedAt; }
    // The failure for a message: "Cannot write "<file name>" (<folder>): <reason>".
    QString failureText() const;
    // After open(): the new file has the replaced file's group (and, where
    // the system allows, its owner), or there was no file to replace.
    bool groupKept() const { return m_groupKept; }

    // Writes a whole file in one go. False, with failureText() in *error
    // when given, on any failure; the previous file then stays.
    static bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // The text of a failure to write `path` for `reason`.
    static QString failureText(const QString& path, const QString& reason);

    // --- leftovers of processes that died mid-write ---------------------------------------
    // This process's tag in the names of its files in progress: a short
    // code of the host name and the process id, "1a2b3c4d-4711".
    static QString ownerTag();
    // Whether a file or folder name carries the tag of a process of this
    // host that is gone. Names of other hosts and of live processes are
    // never taken.
    static bool isAbandonedName(const QString& name);
    // Removes, in each of the folders, the files this writer left there in
    // processes that died mid-write, and the folders of sets of files they
    // left (a set that was whole is moved in place first,
    // SafeFileSetWriter::settleAbandonedFolder). Returns how many it removed.
    static int removeAbandonedFiles(const QStringList& folders);
    // The start's sweep: removes what processes that died mid-write left in
    // `folders` and in every folder their records in `recordFolder` name
    // (none when it is ""), then those records. A record keeps the folders
    // where a set of files could not be settled, or that could not be looked
    // into, so that every later start looks there again until it is done.
    // Returns how many files it removed.
    static int removeAbandonedWrites(const QString& recordFolder, const QStringList& folders);
    // A template for QTemporaryDir: "<temp folder>/tonvale2-<stem>-<tag>-XXXXXX".
    static QString tempFolderTemplate(const QString& stem);
    // Removes the folders made from tempFolderTemplate by processes that are
    // gone, in `tempFolder` (QDir::tempPath() when ""). Returns how many.
    static int removeAbandonedTempFolders(const QString& tempFolder = QString());
    // Whether a process with this id runs on this host (one of another
    // user's counts as running).
    static bool processIsAlive(qint64 pid);

    // --- for writers of several files (SafeFileSetWriter) ---------------------------------
    // Names `folder` in this process's record of writes in progress for its
    // lifetime, so that the next start looks there when the process dies
    // first (kept(): until the process ends).
    class RecordedFolder
    {
    public:
        explicit RecordedFolder(QString folder);
        ~RecordedFolder();
        RecordedFolder(const RecordedFolder&) = delete;
        RecordedFolder& operator=(const RecordedFolder&) = delete;
        // Leaves the folder in the record until the process ends, or until
        // release(folder).
        void keep() { m_folder.clear(); }
        // Ends what keep() left in the record, once the folder holds nothing
        // of the write any more.
        static void release(const QString& folder);

    private:
        QString m_folder;
    };
    // Why the existing file at `target` (links resolved) cannot be replaced
    // by a new file, or "" when it can or does not exist: a folder, a file
    // the process may not write (by the rights it acts with, as opening it
    // would be judged), one marked immutable or append-only, one in a folder
    // so marked (folderProblem), or another user's file in a folder that
    // lets only a file's owner replace it (sticky). The one rule of every
    // writer, of one file or of a set.
    static QString replaceProblem(const QString& target);
    // Why no new file can take a name in `folder` by a rename, or "": a
    // folder marked immutable (nothing changes in it) or append-only (names
    // come in but none goes, so a rename out of it or over a name in it
    // fails, and a new file beside the target could never be removed),
    // whatever its permissions say.
    static QString folderProblem(const QString& folder);
    // Gives the file at `path` the owner (where the system allows) and the
    // group that the file it replaces has. False, with the system's reason,
    // when the group cannot be kept.
    static bool keepOwnerAndGroup(const QString& path, unsigned owner, unsigned group, QString* reason);
    // Makes a new, empty folder beside `path`, named as this writer names
    // its new files ("NAME.tonvale2-<tag>-XXXXXX"), so that the next start
    // removes it when this process dies before it is gone. "" with the
    // system's reason in *reason when the folder cannot take it.
    static QString makeFolderBeside(const QString& path, QString* reason);
    // Syncs a folder, so that the names made or changed in it last.
    static void syncFolder(const QString& folder);

private:
    class Sink;
    bool fail(Failure at, const QString& reason);
    void endRecord();

    QString m_path;
    QString m_final;    // the target with links resolved
    QString m_tempPath; // the new file beside it
    QString m_recorded; // the folder named in the record of writes in progress
    std::unique_ptr<Sink> m_sink;
    QString m_error;
    Failure m_failedAt = Failure::None;
    bool m_prepared = false;
    bool m_committed = false;
    bool m_groupKept = true;
};
