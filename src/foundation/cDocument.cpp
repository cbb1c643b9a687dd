// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/cDocument.h"

#include "foundation/DocumentDialogs.h"
#include "foundation/Log.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/StringWorks.h"
#include "foundation/UserMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QDateTime>
#include <QRegularExpression>

#include <atomic>

namespace {

std::atomic<int> g_documentCreationCount{0};

// A save's private folder carries the process's id, so a later start can
// tell the folders of a process that died mid-save from those in use.
const QString kSaveFolderPrefix = QStringLiteral("Tonvale2 save ");

} // namespace

cDocument::~cDocument()
{
    // Folders of saves that were set up but never finished.
    for (const QString& folder : std::as_const(m_safeSaveFolders))
        QDir(folder).removeRecursively();
}

void cDocument::setDirty(bool value)
{
    if (value)
        ++m_changeCount;
    const bool changed = m_dirtyInt != value;
    m_dirtyInt = value;
    if (myWindow) {
        // QWidget's own properties: the file path in the window's title and
        // the modified mark ("[*]" in the title).
        if (!filespec.isEmpty())
            myWindow->setProperty("windowFilePath", filespec);
        myWindow->setProperty("windowModified", value);
    }
    if (changed)
        dirtyFlagChanged(value);
}

QString cDocument::displayName() const
{
    if (filespec.isEmpty())
        return name;
    const QString shown = QFileInfo(filespec).fileName();
    if (StringWorks::endsWith(shown, u".sess2"))
        return shown.left(shown.size() - 6);
    return shown;
}

QString cDocument::askSaveBeforeClose()
{
    return DocumentDialogs::current().askSaveBeforeClose(myWindow, displayName());
}

bool cDocument::cancelClose()
{
    if (!dirty())
        return false;
    const QString selection = askSaveBeforeClose();
    if (selection.compare(u"save", Qt::CaseInsensitive) == 0) {
        saveDocument();
        return dirty();
    }
    if (selection.compare(u"don't save", Qt::CaseInsensitive) == 0)
        return false;
    // "cancel", and a dialog closed without any choice: never throw the
    // changes away on an answer the user did not give.
    return true;
}

void cDocument::cancelCloseInTurn(std::function<void(bool keepOpen)> decided)
{
    if (!dirty()) {
        decided(false);
        return;
    }
    const std::weak_ptr<int> alive = m_lifetime;
    // By its turn the changes may have been saved (a Save waiting before
    // it): then nothing is asked, and the window closes.
    DocumentDialogs::current().askSaveBeforeCloseInTurn(
        myWindow, displayName(),
        [this, alive, decided = std::move(decided)](const QString& selection) {
            if (alive.expired())
                return;
            if (selection.compare(u"not asked", Qt::CaseInsensitive) == 0) {
                decided(dirty());
                return;
            }
            if (selection.compare(u"save", Qt::CaseInsensitive) == 0) {
                saveDocumentInTurn([this, alive, decided] {
                    if (!alive.expired())
                        decided(dirty());
                });
                return;
            }
            // As cancelClose: only "don't save" closes without the changes.
            decided(selection.compare(u"don't save", Qt::CaseInsensitive) != 0);
        },
        [this, alive] { return !alive.expired() && changesLeftToSave(); });
}

void cDocument::saveDocumentInTurn(std::function<void()> done)
{
    saveDocument();
    done();
}

void cDocument::close()
{
    closeDocument();
}

void cDocument::display()
{
    openWindow();
    if (myWindow)
        myWindow->setProperty("windowModified", false);
}

void cDocument::pageSetup(std::function<void(bool)> done)
{
    if (!printerSetupRef)
        printerSetupRef = QString();
    const std::weak_ptr<const bool> alive = m_alive;
    DocumentDialogs::current().runPageSetupInTurn(
        myWindow, *printerSetupRef,
        [this, alive, done = std::move(done)](bool accepted, const QString& settings) {
            if (alive.expired())
                return;
            if (accepted)
                printerSetupRef = settings;
            if (done)
                done(accepted);
        });
}

void cDocument::print(QObject* window, std::function<void(bool)> done)
{
    const std::weak_ptr<const bool> alive = m_alive;
    DocumentDialogs::current().runPrintInTurn(
        window, printerSetupRef,
        [this, alive](QPainter* page) {
            if (!alive.expired())
                printWindow(page);
        },
        [alive, done = std::move(done)](bool printed) {
            if (!alive.expired() && done)
                done(printed);
        });
}

QString cDocument::safeSaveSetup(const QString& target)
{
    if (target.isEmpty() || !QFileInfo::exists(target))
        return target;
    // A private folder (mode 0700, created exclusively under a random name)
    // in the temporary folder: no other process can have placed a file or a
    // link at the returned path, and nothing exists there until the caller
    // writes it, so a write that never happened cannot pass for an empty one.
    QTemporaryDir folder(QDir::tempPath() + u'/' + kSaveFolderPrefix +
                         QString::number(QCoreApplication::applicationPid()) + QStringLiteral(" XXXXXX"));
    folder.setAutoRemove(false);
    if (!folder.isValid()) {
        App::debugLog(QStringLiteral("cannot create a temporary folder: %1").arg(folder.errorString()));
        UserMessages::show(QStringLiteral("Error saving document: no temporary folder could be made in \"%1\": %2")
                               .arg(QDir::toNativeSeparators(QDir::tempPath()), folder.errorString()),
                           UserMessages::Kind::Stop);
        return QString();
    }
    m_safeSaveFolders.append(folder.path());
    return folder.filePath(QStringLiteral("Temp ") + QFileInfo(target).fileName());
}

int cDocument::removeAbandonedSaveFolders(const QString& tempFolder)
{
    const QString where = tempFolder.isEmpty() ? QDir::tempPath() : tempFolder;
    static const QRegularExpression ours(QStringLiteral("^Tonvale2 save (\\d{1,10}) [A-Za-z0-9]{6}$"));
    // Earlier versions named the folder "Temp XXXXXX" and put one copy of
    // the session in it; such a folder is only taken when it holds nothing
    // else and has not been touched for an hour (no save lasts that long).
    static const QRegularExpression earlier(QStringLiteral("^Temp [A-Za-z0-9]{6}$"));
    const QDateTime anHourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    int removed = 0;
    const QFileInfoList folders =
        QDir(where).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink() || folder.ownerId() != ::geteuid())
            continue;
        bool abandoned = false;
        if (const QRegularExpressionMatch m = ours.match(folder.fileName()); m.hasMatch()) {
            abandoned = !SafeFileWriter::processIsAlive(m.captured(1).toLongLong());
        } else if (earlier.match(folder.fileName()).hasMatch() && folder.lastModified() < anHourAgo) {
            const QFileInfoList inside =
                QDir(folder.filePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            abandoned = inside.size() == 1 && inside.first().isFile() && !inside.first().isSymLink() &&
                        inside.first().fileName().startsWith(u"Temp ") &&
                        StringWorks::endsWith(inside.first().fileName(), u".sess2");
        }
        if (abandoned && QDir(folder.filePath()).removeRecursively())
            ++removed;
    }
    if (removed > 0)
        App::debugLog(QStringLiteral("removed %1 folder(s) of unfinished saves from \"%2\"").arg(removed).arg(where));
    return removed;
}

QString cDocument::safeSaveCleanup(const QString& target, const QString& written)
{
    const QString result = finishSafeSave(target, written);
    dropSafeSaveFolder(written);
    return result;
}

QString cDocument::finishSafeSave(const QString& target, const QString& written)
{
    if (!target.isEmpty() && written == target) {
        // Written in place (a first save): it succeeded only if the file is there.
        return QFileInfo::exists(target) ? target : QString();
    }
    if (written.isEmpty() || !QFileInfo::exists(written))
        return QString();
    QFile in(written);
    if (!in.open(QIODevice::ReadOnly)) {
        App::debugLog(QStringLiteral("cannot read the saved copy \"%1\": %2").arg(written, in.errorString()));
        return QString();
    }
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        App::debugLog(QStringLiteral("cannot read the saved copy \"%1\": %2").arg(written, in.errorString()));
        return QString();
    }
    in.close();
    const QString result = smartSave(QString(), target, data, QStringLiteral("sessDoc"));
    QFile::remove(written);
    return result;
}

void cDocument::dropSafeSaveFolder(const QString& written)
{
    const QString folder = QFileInfo(written).absolutePath();
    if (written.isEmpty() || !m_safeSaveFolders.removeOne(folder))
        return;
    QDir(folder).removeRecursively();
}

QString cDocument::safeSaveCleanupXXX(const QString& target, const QString& written)
{
    return safeSaveCleanup(target, written);
}

QString cDocument::smartSave(const QString& newItem, const QString& existing, const QByteArray& data,
                             const QString& kind)
{
    Q_UNUSED(kind); // file kinds carry no type codes on this platform
    if (newItem.isEmpty() && existing.isEmpty())
        return QString();
    const QString path = (newItem.isEmpty() || newItem == existing) ? existing : newItem;

    // The new file is written beside the target and replaces it only once
    // it is complete and on the disk: until then the previous contents stay
    // intact, so no backup copy is needed.
    const bool existed = QFileInfo::exists(path);
    SafeFileWriter file(path);
    if (!file.open() || !file.write(data) || !file.commit()) {
        reportFileError(file.failedAt(), file.failureText(), existed);
        return QString();
    }
    return path;
}

QString cDocument::fileErrorMessage(SafeFileWriter::Failure at, const QString& failureText, bool existed)
{
    // The step that failed, in words, where that is what happened; otherwise
    // no step is named that was not taken.
    QString what;
    switch (at) {
    case SafeFileWriter::Failure::NewFile:
        what = QStringLiteral("Error saving document: the new copy could not be created in its folder.");
        break;
    case SafeFileWriter::Failure::Replacing:
        what = QStringLiteral("Error saving document: the new copy could not take the place of the file.");
        break;
    case SafeFileWriter::Failure::None:
    case SafeFileWriter::Failure::Target:
    case SafeFileWriter::Failure::Writing:
        what = QStringLiteral("Error saving document.");
        break;
    }
    return what + u'\n' + failureText +
           (existed ? QStringLiteral("\nThe file on disk is unchanged.") : QString());
}

void cDocument::reportFileError(SafeFileWriter::Failure at, const QString& failureText, bool existed)
{
    UserMessages::show(fileErrorMessage(at, failureText, existed), UserMessages::Kind::Stop);
}

void cDocument::saveDocument()
{
    saveMyDocument();
}

void cDocument::saveDocumentAS()
{
    const QString previous = filespec;
    filespec.clear();
    saveMyDocument();
    if (filespec.isEmpty())
        filespec = previous;
}

int documentGlobals::getNextDocumentNumber()
{
    return g_documentCreationCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int documentGlobals::gDocumentCreationCount()
{
    return g_documentCreationCount.load(std::memory_order_relaxed);
}
