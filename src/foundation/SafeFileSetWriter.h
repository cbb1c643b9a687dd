// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Files that belong together (the four curve tables of one calculation),
// written into one folder whole or not at all: whenever the process stops,
// the folder holds the files it held before or all the new ones, once the
// next start has cleaned up (SafeFileWriter::removeAbandonedWrites).
//
// The new files are first written whole and synced, each through
// SafeFileWriter, into a new folder named like the writer's new files
// ("NAME.tonvale2-<tag>-XXXXXX"), so that the next start removes it when
// the process dies first. Then, in one of three ways:
//  - the folder does not exist: the new folder takes its name, in one rename;
//  - the folder holds nothing but files of the set (an earlier export): the
//    new folder and the old one swap names in one rename (Linux's
//    RENAME_EXCHANGE), and the old one, now under the new folder's name,
//    is removed;
//  - otherwise (the user's own files are there too, the folder above cannot
//    take a new folder, or the file system cannot swap folders): the new
//    folder is made inside the folder, and once the files are all in it a
//    small file in it names them ("ready"); from that moment the files are
//    moved into the folder one by one. A process that dies before "ready"
//    leaves only the new folder, which the next start removes; one that
//    dies after it leaves a set that the next start moves in place.
// While the write lasts, the folder that holds the new folder is named in
// the record of writes in progress.
class SafeFileSetWriter
{
public:
    struct File
    {
        QString name; // a plain file name, no folders
        QByteArray bytes;
    };

    // Writes `files` into `folder`, made when missing (the folder above it
    // must exist). Files of other names in the folder stay as they are. False,
    // with SafeFileWriter::failureText of what failed in *error, when the
    // set could not be written; the folder then holds what it held before.
    static bool write(const QString& folder, const QList<File>& files, QString* error = nullptr);

    // The start's part: `path` is a folder a dead writer left (its name
    // carries the writer's tag). A set that was ready is moved into the
    // folder that holds it; then the folder goes. True when it was removed.
    static bool settleAbandonedFolder(const QString& path);
};
