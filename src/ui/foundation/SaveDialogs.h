// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

// The save dialog of the windows' exports (curve files, measurement files):
// the file kind it asks for and the name it proposes. The application uses
// the Qt dialog; tests install a fake that answers at once, so no test waits
// for a person.
class SaveDialogs
{
public:
    // The kind of file the dialog asks for: the kind text ("TEXT", "acv",
    // "folder" ...) and its name ending ("" for none).
    struct Kind
    {
        QString name;
        QString extension;
    };

    virtual ~SaveDialogs();

    // Asks where to save a file of `kind`, proposing `suggestedName`; the
    // chosen path, or "" when the user cancelled. For the kind "folder" the
    // path names a folder that may not exist yet. A path without the kind's
    // name ending gets it; a kind without one admits any file.
    virtual QString chooseSaveFile(QWidget* parent, const Kind& kind, const QString& suggestedName) = 0;
    // The same in turn with the program's boxes, the caller going on from
    // `answered` ("" when cancelled): the dialog opens within `parent`'s
    // window and goes with `owner` (null: the program). The default asks
    // the dialog above and answers at once.
    virtual void chooseSaveFileInTurn(QObject* owner, QWidget* parent, const Kind& kind,
                                      const QString& suggestedName,
                                      std::function<void(const QString& path)> answered);

    // The installed implementation, or the Qt one.
    static SaveDialogs& current();
    // Installs an implementation (nullptr restores the Qt one) and returns
    // the one it replaces. The caller keeps ownership.
    static SaveDialogs* install(SaveDialogs* dialogs);
};

class ScopedSaveDialogs
{
public:
    explicit ScopedSaveDialogs(SaveDialogs& dialogs) : m_previous(SaveDialogs::install(&dialogs)) {}
    ~ScopedSaveDialogs() { SaveDialogs::install(m_previous); }
    ScopedSaveDialogs(const ScopedSaveDialogs&) = delete;
    ScopedSaveDialogs& operator=(const ScopedSaveDialogs&) = delete;

private:
    SaveDialogs* m_previous;
};
