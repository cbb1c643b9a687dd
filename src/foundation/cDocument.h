// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/SafeFileWriter.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

// Base of the program's documents (the session and its runs). It holds what
// every document has (name, file, window, page settings, unsaved-changes
// flag) and carries the life cycle that windows and the application drive:
// display, save, save under a new file, page setup, print, the question
// before closing, and close. Subclasses do their own work in four hooks:
// openWindow, saveMyDocument, printWindow and closeDocument; a hook that is
// not overridden does nothing.
//
// Files are paths; an empty path means "no file". Everything runs on the
// GUI thread.
//
// Safe saving, as the session's save hook does it:
//   written = safeSaveSetup(target);        // where to write the new contents
//   ... write the complete file to written ...
//   filespec = safeSaveCleanup(target, written);  // empty: the save failed
// The target is replaced only by an atomic rename of a complete new file
// written beside it (SafeFileWriter), so the previous contents survive any
// failure, and every failure is reported through UserMessages. A save whose
// writer is itself atomic (the session's container commits through
// SafeFileWriter) needs neither step and writes the target directly: then a kill
// mid-save leaves only its unfinished file beside the target, which the next
// start removes (SafeFileWriter::removeAbandonedFiles).
class cDocument
{
public:
    cDocument() = default;
    virtual ~cDocument();
    cDocument(const cDocument&) = delete;
    cDocument& operator=(const cDocument&) = delete;

    // The unsaved-changes flag. Setting it also shows it on the window: the
    // window's file path becomes the document's file (when it has one) and
    // its modified mark follows the flag.
    bool dirty() const { return m_dirtyInt; }
    void setDirty(bool value);
    // Counts the changes: each setDirty(true) adds one. A save that runs
    // while the user goes on working compares it with the count its copy
    // was taken at: only an unchanged document is clean after it.
    quint64 changeCount() const { return m_changeCount; }
    // The file's name without a trailing ".sess2" (any letter case), the
    // file's name when it ends otherwise, or `name` without a file.
    QString displayName() const;

    QString filespec;           // the document's file; "" until saved or read
    QPointer<QObject> myWindow; // the window showing the document (a QWidget)
    QString name = QStringLiteral("untitled");
    std::optional<QString> printerSetupRef; // page settings, made by the first pageSetup
    // Four-letter creator and type codes for a file icon in the document's
    // window, which a run sets; no window here shows one, as a file's kind
    // goes by its name ending and content.
    QString proxyIconCreator;
    bool proxyIconDisplay = false;
    QString proxyIconType;

    // True keeps the document (and its window) open. A clean document closes
    // without a question; otherwise the save-before-close dialog decides:
    // "save" saves and stays open when the save failed or was cancelled,
    // "don't save" closes, and "cancel" or no choice at all keeps it open.
    virtual bool cancelClose();
    // The same decision for a window that can go while the user thinks: the
    // question is its window's (myWindow), asked in its turn
    // (DocumentDialogs::askSaveBeforeCloseInTurn), and nothing waits for it.
    // `decided(keepOpen)` runs once the outcome is known: at once for a
    // clean document, else after the answer and the save it asks for
    // (saveDocumentInTurn); never when the document or its window has gone
    // first.
    virtual void cancelCloseInTurn(std::function<void(bool keepOpen)> decided);
    // Whether the question before closing still has changes to ask about
    // (asked when its turn comes): the document is changed.
    virtual bool changesLeftToSave() { return dirty(); }
    virtual void close();
    virtual void display();
    // Page setup and printing, each dialog in its turn within the
    // document's window (`window` for printing), going with it: `done` runs
    // with the answer (accepted: the page settings are the document's then;
    // printed), never when the window or the document has gone before.
    virtual void pageSetup(std::function<void(bool accepted)> done = {});
    virtual void print(QObject* window, std::function<void(bool printed)> done = {});
    // Second and last step of a safe save: finishes the contents written to
    // `written` into `target`. Returns target on success, "" on failure
    // (also when a first save wrote nothing). A copy that safeSaveSetup
    // placed in the temporary folder is gone afterwards either way.
    virtual QString safeSaveCleanup(const QString& target, const QString& written);
    // An older finishing step; it now finishes exactly as safeSaveCleanup.
    virtual QString safeSaveCleanupXXX(const QString& target, const QString& written);
    // First step of a safe save: the path to write the new contents to. For
    // a target that exists, a path in a private folder of the temporary
    // folder (created exclusively under a random name; the file itself is
    // not created); for a new target, the target itself. "" (after a
    // message) when no temporary folder can be made.
    virtual QString safeSaveSetup(const QString& target);
    // Removes what saves of processes that died mid-save (killed, crashed)
    // left in the temporary folder (QDir::tempPath() when `tempFolder` is
    // ""): their private folders, whose names carry the dead process's id.
    // The application calls it once at start. Returns the folders removed.
    static int removeAbandonedSaveFolders(const QString& tempFolder = QString());
    virtual void saveDocument();
    // Saves under a new file: the save hook runs with no file set and asks
    // for one; when it sets none, the previous file is put back.
    virtual void saveDocumentAS();
    // Writes data to newItem, or over existing when newItem is "" or the
    // same path. The file is replaced atomically once the complete data is
    // written and its length checked. Returns the path written, or "" after
    // a message (also when neither path is given, without one).
    virtual QString smartSave(const QString& newItem, const QString& existing, const QByteArray& data,
                              const QString& kind);

protected:
    // Called after the unsaved-changes flag changed to `value`.
    virtual void dirtyFlagChanged(bool value) { Q_UNUSED(value); }
    virtual void closeDocument() {}
    virtual void openWindow() {}
    virtual void printWindow(QPainter* page) { Q_UNUSED(page); }
    virtual void saveMyDocument() {}
    // The save the question before closing asks for; `done` runs once it is
    // over, saved or not (never when the document has gone first). This
    // default saves at once (saveDocument).
    virtual void saveDocumentInTurn(std::function<void()> done);

    // Where cancelClose gets its answer: the installed DocumentDialogs.
    virtual QString askSaveBeforeClose();
    // The message for a file that could not be written: what failed, in
    // words (the new copy beside the target could not be created, or could
    // not take the target's place, else only "Error saving document."),
    // SafeFileWriter's failureText (the file, its folder, the system's
    // reason) and, for a file that was there (`existed`), that the file on
    // disk is unchanged, which SafeFileWriter sees to.
    static QString fileErrorMessage(SafeFileWriter::Failure at, const QString& failureText, bool existed);
    static void reportFileError(SafeFileWriter::Failure at, const QString& failureText, bool existed);

private:
    QString finishSafeSave(const QString& target, const QString& written);
    void dropSafeSaveFolder(const QString& written);

    bool m_dirtyInt = false;
    // Lives as long as the document: what answers later sees it gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    quint64 m_changeCount = 0;
    QStringList m_safeSaveFolders; // private temporary folders of unfinished saves
    // Held while the document lives: what answers later asks it first.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

// The application-wide count of created documents, which numbers new
// sessions ("untitled session 1", "untitled session 2" ...).
namespace documentGlobals {
// Adds 1 to the count and returns it: 1 for the first call, then 2, 3 ...
int getNextDocumentNumber();
// Documents numbered so far; never reset or lowered.
int gDocumentCreationCount();
} // namespace documentGlobals
