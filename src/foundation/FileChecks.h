// SPDX-License-Identifier: GPL-3.0-or-later
// Checks made on a path before a reader opens it.
#pragma once

#include <QString>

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
} // namespace FileChecks
