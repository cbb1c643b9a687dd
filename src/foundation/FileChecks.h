// SPDX-License-Identifier: GPL-3.0-or-later
// Checks made on a path before a reader opens it.
#pragma once

#include <QString>

namespace FileChecks {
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
