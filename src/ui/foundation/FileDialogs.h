// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

// Qt's file dialogs, answering paths of the file system. To Qt's dialog a
// name that begins with ":" is a path among the program's built-in files:
// proposed as it is, the dialog turns to those and answers one of them;
// typed, it is taken for one of them. These dialogs propose a name in a real
// folder, take a name typed in the folder shown, and answer absolute paths.
namespace FileDialogs {
// Dialogs wanted at once, for callers that cannot go on from an answer:
// nothing waits for the user on their stack, so none is shown and the
// answer is "" (cancelled). The program's windows ask in turn
// (openFileInTurn, saveFileInTurn).
QString askOpenFile(QWidget* parent, const QString& caption, const QString& filter);
QString askSaveFile(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);

// Asked in turn with the program's boxes: a dialog asked for while a box
// is up waits for it, and a message said while the dialog is up waits for
// the dialog. The dialog is made within `parent` (null: the window of
// `owner`) and goes with it; `answered` runs with the path ("" when the
// user cancelled) once it is closed, never when `owner` (null: the
// program) has gone or dropped its turns before.
void openFileInTurn(QObject* owner, QWidget* parent, const QString& caption, const QString& filter,
                    std::function<void(const QString& path)> answered);
void saveFileInTurn(QObject* owner, QWidget* parent, const QString& caption, const QString& suggested,
                    const QString& filter, std::function<void(const QString& path)> answered);
} // namespace FileDialogs
