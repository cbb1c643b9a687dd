// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;
class QPainter;

// The dialogs a document needs from the GUI: the question before its window
// closes, page setup and printing. The model never shows them itself: the
// application installs the Qt implementation (ui/foundation/QtDocumentDialogs)
// and tests install fakes. Without one, every question is answered with no
// choice (which keeps the document open), and page setup and printing are
// cancelled, so nothing destructive happens unattended.
//
// Windows are passed as QObject so that the model needs no widget header;
// the Qt implementation uses them as QWidget parents.
class DocumentDialogs
{
public:
    virtual ~DocumentDialogs();

    // Asks whether to save the changes to the document `documentName` (as
    // the user knows it, not its window's title) before the window closes.
    // Returns the choice as a lower-case word: "save", "don't save" or
    // "cancel", or "" when the dialog was closed without a choice.
    virtual QString askSaveBeforeClose(QObject* window, const QString& documentName) = 0;
    // The same question asked in its turn, for a window that can go while
    // the user thinks: the caller goes on at once, and `answered` runs with
    // the choice once it is given, or never when `window` has gone or
    // dropped its turns first. `stillMatters`, if given, is asked when the
    // question's turn comes: false (nothing is left to save by then), the
    // question is not shown and the choice is "not asked". This default
    // asks at once (askSaveBeforeClose) and answers before it returns.
    virtual void askSaveBeforeCloseInTurn(QObject* window, const QString& documentName,
                                          std::function<void(const QString& choice)> answered,
                                          std::function<bool()> stillMatters = {});
    // Runs the page-setup dialog on the document's page settings (an opaque
    // text that the GUI both writes and reads; empty for the defaults).
    // True when the user confirmed; the settings then hold the choice.
    virtual bool runPageSetup(QString& pageSettings, QObject* window) = 0;
    // Runs the print dialog with the page settings (nullptr: the printer's
    // defaults). When the user confirms, calls printPage with the painter of
    // the page and returns true.
    virtual bool runPrint(const QString* pageSettings, QObject* window,
                          const std::function<void(QPainter*)>& printPage) = 0;

    // The same in turn with the program's other boxes, the caller going on
    // from the answer: `answered` runs once the user has answered (with the
    // settings chosen, or whether the page was printed), never when `window`
    // has gone or dropped its turns before; the dialog goes with the window.
    // The defaults run the dialogs above and answer at once.
    virtual void runPageSetupInTurn(QObject* window, const QString& pageSettings,
                                    std::function<void(bool accepted, const QString& pageSettings)> answered);
    virtual void runPrintInTurn(QObject* window, const std::optional<QString>& pageSettings,
                                std::function<void(QPainter*)> printPage, std::function<void(bool printed)> answered);

    // The installed implementation, or the fallback.
    static DocumentDialogs& current();
    // Installs an implementation (nullptr restores the fallback) and returns
    // the one it replaces. The caller keeps ownership.
    static DocumentDialogs* install(DocumentDialogs* dialogs);
};

// Installs an implementation for the lifetime of the guard.
class ScopedDocumentDialogs
{
public:
    explicit ScopedDocumentDialogs(DocumentDialogs& dialogs) : m_previous(DocumentDialogs::install(&dialogs))
    {
    }
    ~ScopedDocumentDialogs() { DocumentDialogs::install(m_previous); }
    ScopedDocumentDialogs(const ScopedDocumentDialogs&) = delete;
    ScopedDocumentDialogs& operator=(const ScopedDocumentDialogs&) = delete;

private:
    DocumentDialogs* m_previous;
};
