// SPDX-License-Identifier: GPL-3.0-or-later
// Checks made on a path before a reader opens it, or a writer writes it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QUrl;

namespace FileChecks {
// Paths of the file system. Qt's file classes (QFile, QFileInfo, QDir,
// QDirIterator, QFileDialog) take a path that begins with ":" for one of the
// program's built-in files, and QDir::filePath, QDir::absoluteFilePath and
// QDir::cleanPath keep or make such a path from a name that begins with ":"
// (a file "F/:x" listed in F, a command line's ":x"). Every path built from a
// name the program is given or finds (a listing, the command line, a later
// start, a dialog's answer, Open Recent, a drop) is built by these, as text,
// and begins with "/" before any Qt file call sees it.

// Whether `path` is an absolute path of the file system.
bool isFileSystemPath(const QString& path);
// `path` as a path of the file system: itself when absolute, else `path`
// taken in `folder` (an absolute folder), joined as text. "" for "", and for
// a relative path without an absolute folder to take it in.
QString fileSystemPath(const QString& path, const QString& folder);
// The same in the process's current folder: a name a dialog, a drop or the
// user gave.
QString fileSystemPath(const QString& path);
// The entry `name` of a listing of `folder`, joined as text.
QString inFolder(const QString& folder, const QString& name);
// The file a dropped address names, as a path of the file system; "" when it
// names none: another scheme, or a relative path (a drop names no folder to
// take it in).
QString localFile(const QUrl& url);

// Why the thing at `path` cannot be read as a file, to follow "The file
// "<name>" ...": "is a folder", "is not a regular file (a pipe, socket or
// device)", "is a link to "/dev/zero", which is not a regular file ...", or
// "is a link in a loop of links that leads to no file". "" for a regular
// file (directly or through links) and for a path where nothing exists:
// opening fails on that at once, with its own message. Readers ask before
// opening, because opening a pipe waits until some other program writes to
// it, which may be never.
QString notARegularFile(const QString& path);

// Why an item handed over by the user (dropped, given to open) holds
// nothing to open, in the words of notARegularFile, or "is a link to
// "<target>", which does not exist" and "does not exist"; "" for a regular
// file or a folder, directly or through links. Only the item's kind is
// looked at: nothing is opened.
QString notAFileOrFolder(const QString& path);

// The refusal of an item handed over by the user, naming it as it was
// handed over (a link by its own name): ""<name>" was not opened: it <why>."
QString notOpenedMessage(const QString& path, const QString& why);

// The reason for a folder that was handed over and gave nothing to open.
QString emptyFolder();

// The canonical path of an existing file or folder (links and ".." resolved
// as the system resolves them), or "" with the system's reason in *error.
// Unlike QFileInfo::canonicalFilePath, which gives a path it cannot reach
// (a folder the process may not enter) back as it is.
QString canonicalPath(const QString& path, int* error = nullptr);

// Where a write to `path` lands, with every link on the way followed and
// folders resolved as the system resolves them ("up/.." is the folder
// above where the link "up" leads, not the folder that holds "up"): the
// canonical path of an existing file; for a missing one, its folder's
// canonical path and its name, after a chain of links that leads to it.
// "" when the way breaks (a missing folder, a loop of links, a folder that
// cannot be searched), with the system's reason in *error.
QString writtenPath(const QString& path, int* error = nullptr);

// What the system says a path names, however it is spelt: through links
// to files or folders, "..", a bind mount that shows a folder a second
// time (bind mounts are not resolved in paths; the numbers the system
// gives a folder or file are the same through each of them).
struct FileIdentity
{
    bool known = false;  // the path leads to a file, or to a free name in a folder
    bool exists = false; // a file is there
    quint64 device = 0;  // of the file, when it exists
    quint64 inode = 0;
    quint64 links = 0;        // names the file has (hard links)
    quint64 folderDevice = 0; // of the folder that holds the name
    quint64 folderInode = 0;
    QString name; // the name in that folder

    // A write to either replaces or makes the same name in the same folder:
    // one rename would undo the other.
    bool sameName(const FileIdentity& other) const;
    // The same name, or two names of one file (hard links): what is written
    // over either is gone under the other too.
    bool sameFile(const FileIdentity& other) const;
    // Both are files that exist, and one file by the numbers the system
    // gives it, whatever their names: a file known by its identity when it
    // was opened is still this one after it was renamed or moved within its
    // file system, and a file that took its name since is another.
    bool sameExistingFile(const FileIdentity& other) const;
};

// The identity of what a write to `path` replaces or makes (writtenPath).
FileIdentity identityOf(const QString& path);

// A file as it was read: what the system said of the file the bytes came
// from (its numbers as it was open), and the size and digest (SHA-256) of
// the bytes read.
struct ReadFileIdentity
{
    FileIdentity file;
    qint64 size = -1; // -1: no bytes were read
    QByteArray digest;

    // The file at `path` is the file read by the numbers the system gives
    // it (renamed or moved within its file system since).
    bool sameFileAt(const QString& path) const;
    // The file at `path` holds the bytes read: the same size, and the same
    // digest (a copy, or the file moved to another file system, which gives
    // it new numbers). A file of another size is not read; nor is one
    // larger than `maxBytes`, or one that is no regular file.
    bool sameBytesAt(const QString& path, qint64 maxBytes) const;
};

// The regular file at `path` read whole, with the identity of the file it
// was read from taken as it was open. Nothing (with the reason in *detail,
// to follow the name of the file) when it is no regular file, cannot be
// opened or read, is larger than `maxBytes`, or when `goOn`, asked between
// chunks, answered false (*cancelled then true).
struct WholeFile
{
    QByteArray bytes;
    ReadFileIdentity identity;
};
std::optional<WholeFile> readWholeFile(const QString& path, qint64 maxBytes, QString* detail = nullptr,
                                       const std::function<bool()>& goOn = {}, bool* cancelled = nullptr);
} // namespace FileChecks
