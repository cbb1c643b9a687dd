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
// the process dies first. Then:
//  - the folder does not exist: the new folder takes its name, in one rename;
//  - it exists: the folder the user chose stays that very folder (a hot
//    folder that a RIP watches, a group's folder with its owner, group,
//    mode, ACLs and attributes). The new folder is made inside it, and a
//    file of the set that is a link gets its new contents whole beside the
//    link's target, as SafeFileWriter writes through a link. Once all of
//    them are written, a small file in the new folder names them ("ready");
//    from that moment the files are moved into the folder one by one, and
//    each link's target is replaced by its new file. A process that dies
//    before "ready" leaves only new files that the next start removes; one
//    that dies after it leaves a set that the next start moves in place,
//    writing through the links from the new folder's copies.
// While the write lasts, the folders that hold new files are named in the
// record of writes in progress.
class SafeFileSetWriter
{
public:
    struct File
    {
        QString name; // a plain file name, no folders
        QByteArray bytes;
    };

    // Writes `files` into `folder`, made when missing (the folder above it
    // must exist). Files of other names in the folder stay as they are, and
    // a file of the set that is a link stays one, its target written; a
    // replaced file keeps its group and permissions, and its owner where the
    // system allows. Before anything is replaced, the set is refused when a
    // file of it could not be replaced (by the rule every save follows,
    // SafeFileWriter::replaceProblem), its group could not be kept, or two
    // of its files lead to one file. False, with SafeFileWriter::failureText
    // of what failed in *error, when the set could not be written; the
    // folder then holds what it held before (*unchanged true), or, when a
    // replacement failed midway and some old files could not be put back,
    // *error says what it holds (*unchanged false).
    static bool write(const QString& folder, const QList<File>& files, QString* error = nullptr,
                      bool* unchanged = nullptr);

    // The start's part: `path` is a folder a dead writer left (its name
    // carries the writer's tag). A set that was ready is moved into the
    // folder that holds it, or one that was being put back is put back;
    // then the folder goes. True when it was removed; when the set could be
    // neither finished nor put back the user is told, and the folder stays
    // for the next start.
    static bool settleAbandonedFolder(const QString& path);
};
