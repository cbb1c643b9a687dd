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
// A replacement that still fails midway puts back the tables replaced, from
// copies of the old ones kept in the new folder, after a mark there says so
// ("undo"); the next start finishes what a kill cut short. Where that mark
// cannot be written, nothing is put back and the set stays marked ready; an
// old table that cannot go back keeps its copy in the new folder. Either
// way the new folder stays, the error says where, and the next start (or
// this process, before it next writes into the folder) settles it.
// While the write lasts, the folders that hold new files are named in the
// record of writes in progress, and a folder whose set could not be settled
// stays named there until it is.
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
    // system allows. Before anything is written, the set is refused when
    // the folder takes no renames (marked immutable or append-only), a file
    // of it could not be replaced (by the rule every save follows,
    // SafeFileWriter::replaceProblem), its group could not be kept, or two
    // of its files lead to one name, however their paths are spelt
    // (FileChecks::FileIdentity::sameName). False, with
    // SafeFileWriter::failureText of what failed in *error, when the set
    // could not be written; the folder then holds what it held before
    // (*unchanged true), or, when a replacement failed midway and some old
    // files could not be put back, *error says what it holds and where the
    // rest waits (*unchanged false). A hidden folder that could not be
    // removed is named in *error too.
    static bool write(const QString& folder, const QList<File>& files, QString* error = nullptr,
                      bool* unchanged = nullptr);

    // The start's part: `path` is a folder a dead writer left (its name
    // carries the writer's tag), or one this process kept. A set that was
    // ready is moved into the folder that holds it, or one that was being
    // put back is put back, a link's target too; then the folder goes. True
    // when the set is settled (a folder that then cannot be removed is
    // told); when the set could be neither finished nor put back the user is
    // told, and the folder stays for the next start.
    static bool settleAbandonedFolder(const QString& path);
};
