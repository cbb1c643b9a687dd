// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// Qt's file dialogs, answering paths of the file system. To Qt's dialog a
// name that begins with ":" is a path among the program's built-in files:
// proposed as it is, the dialog turns to those and answers one of them;
// typed, it is taken for one of them. These dialogs propose a name in a real
// folder, take a name typed in the folder shown, and answer absolute paths.
namespace FileDialogs {
// Asks for a file to open; "" when the user cancelled.
QString askOpenFile(QWidget* parent, const QString& caption, const QString& filter);
// Asks where to save, proposing `suggested`: a name, in the current folder
// as Qt's dialog proposes a bare name, or an absolute path. "" when the
// user cancelled.
QString askSaveFile(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);
} // namespace FileDialogs
