// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/DocumentDialogs.h"
#include "foundation/cDocument.h"
#include "support/RecordingUserMessages.h"
#include "support/TestWait.h"

#include "FileBytes.h"
#include "WriteProtection.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Answers the document dialogs from a script and records what was asked.
class FakeDocumentDialogs final : public DocumentDialogs
{
public:
    // Returned as-is by askSaveBeforeClose, so the tests choose the word the document acts on.
    QString answer;
    int questions = 0;
    // The window and name of the last question, compared against the document's own.
    QObject* askedWithin = nullptr;
    QString askedAbout;
    // Both page setup and print report this flag as the user's choice.
    bool confirm = false;
    // Replaces the settings only when confirm is set.
    QString chosenSettings;
    // The settings page setup was started from.
    QString settingsSeen;
    // Whether print received a settings pointer at all.
    bool printSettingsGiven = false;

    QString askSaveBeforeClose(QObject* window, const QString& documentName) override
    {
        ++questions;
        askedWithin = window;
        askedAbout = documentName;
        return answer;
    }
    bool runPageSetup(QString& settings, QObject*) override
    {
        settingsSeen = settings;
        if (confirm)
            settings = chosenSettings;
        return confirm;
    }
    bool runPrint(const QString* settings, QObject*, const std::function<void(QPainter*)>& printPage) override
    {
        printSettingsGiven = settings != nullptr;
        // A confirmed print calls the page callback once, with a null painter.
        if (confirm)
            printPage(nullptr);
        return confirm;
    }
};

// Points the temporary folder (TMPDIR) elsewhere until it goes, then puts
// back what the test run was given.
class ScopedDocumentTempFolder
{
public:
    // The presence of TMPDIR is saved apart from its value, so a variable that was unset is unset
    // again rather than set to empty.
    explicit ScopedDocumentTempFolder(const QString& folder)
        : m_wasSet(qEnvironmentVariableIsSet("TMPDIR")), m_was(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~ScopedDocumentTempFolder()
    {
        if (m_wasSet)
            qputenv("TMPDIR", m_was);
        else
            qunsetenv("TMPDIR");
    }
    // Copying is deleted, so only one destructor restores the variable.
    ScopedDocumentTempFolder(const ScopedDocumentTempFolder&) = delete;
    ScopedDocumentTempFolder& operator=(const ScopedDocumentTempFolder&) = delete;

private:
    bool m_wasSet;
    QByteArray m_was;
};

// A document whose save writes `contents` through the safe-save steps, as
// the session does, or fails or is cancelled when told to.
class TestDocument : public cDocument
{
public:
    enum class SaveOutcome { Succeed, Fail, CancelDialog };

    // The bytes each save writes.
    QByteArray contents = "new contents";
    QString chosenFile; // what the save-file dialog would give
    SaveOutcome outcome = SaveOutcome::Succeed;
    // Marks that saveMyDocument never ran; each run overwrites it with filespec, which may be
    // empty.
    QString filespecSeenBySave = QStringLiteral("<not saved>");
    int opened = 0;
    int closed = 0;
    int printed = 0;

    using cDocument::askSaveBeforeClose;
    using cDocument::fileErrorMessage;

protected:
    void openWindow() override { ++opened; }
    void closeDocument() override { ++closed; }
    void printWindow(QPainter*) override { ++printed; }
    void saveMyDocument() override
    {
        filespecSeenBySave = filespec;
        QString target = filespec;
        // An empty filespec stands for a save-as with no file yet; CancelDialog returns before
        // anything is written, as a dismissed file dialog would.
        if (target.isEmpty()) {
            if (outcome == SaveOutcome::CancelDialog)
                return;
            target = chosenFile;
        }
        // Fail returns without writing, so the document stays dirty.
        if (outcome == SaveOutcome::Fail)
            return;
        // Setup gives the path to write to, the bytes go there, and cleanup puts them in place;
        // cleanup returns an empty string on failure, and then the dirty flag is left set.
        const QString written = safeSaveSetup(target);
        writeAll(written, contents);
        filespec = safeSaveCleanup(target, written);
        if (!filespec.isEmpty())
            setDirty(false);
    }
};

} // namespace

TEST(Document, displayNameDropsTheSessionEndingOnly)
{
    struct Case
    {
        const char* file;
        const char* shown;
    };
    // Only a trailing .sess2 ending is dropped, in any letter case; an empty filespec shows the
    // document's name, and a file named just ".sess2" shows nothing.
    const Case cases[] = {
        {"", "untitled session 3"},
        {"/jobs/Proof.sess2", "Proof"},
        {"/jobs/Job.SESS2", "Job"},
        {"/jobs/Proof.txt", "Proof.txt"},
        {"/jobs/Proof.sess2.txt", "Proof.sess2.txt"},
        {"/jobs/.sess2", ""},
    };
    for (const Case& c : cases) {
        TestDocument doc;
        doc.name = QStringLiteral("untitled session 3");
        doc.filespec = QString::fromUtf8(c.file);
        EXPECT_EQ(doc.displayName(), QString::fromUtf8(c.shown)) << c.file;
    }
}

TEST(Document, documentNumbersCountUpByOne)
{
    // The counter is shared by the whole test program, so only the steps from the first value are
    // checked.
    const int first = documentGlobals::getNextDocumentNumber();
    EXPECT_GE(first, 1);
    EXPECT_EQ(documentGlobals::getNextDocumentNumber(), first + 1);
    EXPECT_EQ(documentGlobals::getNextDocumentNumber(), first + 2);
    EXPECT_EQ(documentGlobals::gDocumentCreationCount(), first + 2);
}

TEST(Document, dirtyFlagShowsOnTheWindow)
{
    TestDocument doc;
    EXPECT_FALSE(doc.dirty());
    doc.setDirty(true); // no window: only the flag
    EXPECT_TRUE(doc.dirty());

    QObject window;
    // Once a window is set, setDirty mirrors the flag in its windowModified property and, once a
    // file exists, sets windowFilePath.
    doc.myWindow = &window;
    doc.setDirty(true);
    EXPECT_TRUE(window.property("windowModified").toBool());
    EXPECT_FALSE(window.property("windowFilePath").isValid()) << "no file yet";
    doc.filespec = QStringLiteral("/jobs/Job.sess2");
    doc.setDirty(false);
    EXPECT_FALSE(window.property("windowModified").toBool());
    EXPECT_EQ(window.property("windowFilePath").toString(), QStringLiteral("/jobs/Job.sess2"));

    doc.setDirty(true);
    doc.display(); // clears the mark, not the flag
    EXPECT_EQ(doc.opened, 1);
    EXPECT_FALSE(window.property("windowModified").toBool());
    EXPECT_TRUE(doc.dirty());

    doc.close();
    EXPECT_EQ(doc.closed, 1);
}

TEST(Document, cancelCloseActsOnTheAnswer)
{
    struct Case
    {
        const char* answer;
        TestDocument::SaveOutcome save;
        bool keepsOpen;
        int saves;
    };
    // Answers are matched ignoring case ("Save"); an empty or unknown answer, or a save that fails
    // or is cancelled, keeps the document open.
    const Case cases[] = {
        {"save", TestDocument::SaveOutcome::Succeed, false, 1},
        {"Save", TestDocument::SaveOutcome::Succeed, false, 1},
        {"save", TestDocument::SaveOutcome::Fail, true, 1},
        {"save", TestDocument::SaveOutcome::CancelDialog, true, 1},
        {"don't save", TestDocument::SaveOutcome::Succeed, false, 0},
        {"cancel", TestDocument::SaveOutcome::Succeed, true, 0},
        {"", TestDocument::SaveOutcome::Succeed, true, 0},          // dialog closed without a choice
        {"dont save", TestDocument::SaveOutcome::Succeed, true, 0}, // any unknown word
    };
    QTemporaryDir dir;
    FakeDocumentDialogs dialogs;
    ScopedDocumentDialogs scope(dialogs);
    RecordingUserMessages messages;
    ScopedUserMessages messageScope(messages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TestDocument doc;
        QObject window;
        doc.myWindow = &window;
        doc.chosenFile = dir.filePath(QStringLiteral("answer.sess2"));
        doc.outcome = c.save;
        dialogs.answer = QString::fromUtf8(c.answer);
        // The dialogs are shared by every case, so the question count is reset each time.
        dialogs.questions = 0;
        doc.setDirty(true);
        EXPECT_EQ(doc.cancelClose(), c.keepsOpen);
        EXPECT_EQ(dialogs.questions, 1);
        EXPECT_EQ(dialogs.askedWithin, &window);
        EXPECT_EQ(dialogs.askedAbout, QStringLiteral("untitled")) << "the document's name, not its window's title";
        // The sentinel shows whether saveMyDocument ran at all.
        EXPECT_EQ(doc.filespecSeenBySave != QStringLiteral("<not saved>") ? 1 : 0, c.saves);
    }
    TestDocument clean;
    dialogs.questions = 0;
    // A clean document is never asked about.
    EXPECT_FALSE(clean.cancelClose());
    EXPECT_EQ(dialogs.questions, 0) << "a clean document closes without a question";
}

TEST(Document, withoutDialogsADirtyDocumentStaysOpen)
{
    TestDocument doc;
    doc.setDirty(true);
    // With no dialogs installed, the answer is an empty string, which counts as no choice, so the
    // document stays open.
    EXPECT_EQ(doc.askSaveBeforeClose(), QString());
    EXPECT_TRUE(doc.cancelClose());
}

TEST(Document, saveAsKeepsThePreviousFileWhenNoneIsChosen)
{
    QTemporaryDir dir;
    TestDocument doc;
    doc.filespec = dir.filePath(QStringLiteral("old.sess2"));
    doc.outcome = TestDocument::SaveOutcome::CancelDialog;
    // Save As runs the save with an empty filespec; when no file is chosen, the previous filespec
    // comes back.
    doc.saveDocumentAS();
    EXPECT_EQ(doc.filespecSeenBySave, QString()) << "the save runs without a file and asks for one";
    EXPECT_EQ(doc.filespec, dir.filePath(QStringLiteral("old.sess2")));

    doc.outcome = TestDocument::SaveOutcome::Succeed;
    doc.chosenFile = dir.filePath(QStringLiteral("new.sess2"));
    doc.setDirty(true);
    doc.saveDocumentAS();
    EXPECT_EQ(doc.filespec, dir.filePath(QStringLiteral("new.sess2")));
    EXPECT_FALSE(doc.dirty());
    // The safe-save steps wrote the contents to the chosen file.
    EXPECT_EQ(readAll(doc.filespec), QByteArray("new contents"));

    doc.saveDocument(); // Save writes to the document's own file without asking
    EXPECT_EQ(doc.filespecSeenBySave, dir.filePath(QStringLiteral("new.sess2")));
}

TEST(Document, pageSetupAndPrintGoThroughTheDialogs)
{
    FakeDocumentDialogs dialogs;
    ScopedDocumentDialogs scope(dialogs);
    TestDocument doc;
    // The answers, as the dialogs give them (at once, here).
    const auto pageSetup = [&doc] {
        std::optional<bool> accepted;
        doc.pageSetup([&accepted](bool a) { accepted = a; });
        return accepted;
    };
    std::optional<bool> printed;
    // Printing before any page setup, with confirm still false.
    doc.print(nullptr, [&printed](bool p) { printed = p; });
    EXPECT_EQ(doc.printed, 0) << "print dialog cancelled";
    EXPECT_EQ(printed, false);
    EXPECT_FALSE(dialogs.printSettingsGiven) << "no page setup yet: the printer's defaults";

    EXPECT_EQ(pageSetup(), false);
    ASSERT_TRUE(doc.printerSetupRef.has_value()) << "the first page setup makes the settings";
    dialogs.confirm = true;
    dialogs.chosenSettings = QStringLiteral("pageSize=0;orientation=1");
    // A confirmed page setup stores the settings the dialog chose.
    EXPECT_EQ(pageSetup(), true);
    EXPECT_EQ(*doc.printerSetupRef, QStringLiteral("pageSize=0;orientation=1"));
    EXPECT_EQ(pageSetup(), true);
    EXPECT_EQ(dialogs.settingsSeen, QStringLiteral("pageSize=0;orientation=1"))
        << "the dialog starts from them";

    doc.print(nullptr, [&printed](bool p) { printed = p; });
    EXPECT_EQ(doc.printed, 1);
    EXPECT_EQ(printed, true);
    EXPECT_TRUE(dialogs.printSettingsGiven);
}

TEST(SafeSave, firstSaveWritesTheTargetItself)
{
    QTemporaryDir dir;
    TestDocument doc;
    const QString target = dir.filePath(QStringLiteral("Job.sess2"));
    // When the target does not exist yet, setup returns the target itself, so the write goes there
    // directly and cleanup has nothing to move.
    EXPECT_EQ(doc.safeSaveSetup(target), target);
    ASSERT_TRUE(writeAll(target, "first"));
    EXPECT_EQ(doc.safeSaveCleanup(target, target), target);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("Job.sess2")});

    // When the writer produced nothing, the save did not succeed.
    const QString never = dir.filePath(QStringLiteral("never.sess2"));
    // Setup followed by cleanup, with nothing written in between, gives an empty result.
    EXPECT_EQ(doc.safeSaveCleanup(never, doc.safeSaveSetup(never)), QString());
}

TEST(SafeSave, overAnExistingFileReplacesItAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    TestDocument doc;
    const QString target = dir.filePath(QStringLiteral("Job.sess2"));
    ASSERT_TRUE(writeAll(target, "old contents, longer than the new ones"));
    // Owner read and write plus group read, checked again after the file is replaced.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    const QString written = doc.safeSaveSetup(target);
    ASSERT_FALSE(written.isEmpty());
    // Over an existing file, setup gives a path in a separate folder and creates no file there.
    EXPECT_NE(written, target);
    EXPECT_FALSE(QFileInfo::exists(written)) << "nothing is created at the returned path";
    const QString privateFolder = QFileInfo(written).absolutePath();
    EXPECT_NE(privateFolder, QFileInfo(target).absolutePath());
    // The folder has no read, write or execute bits for others.
    EXPECT_EQ(QFileInfo(privateFolder).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFileDevice::Permissions())
        << "the temporary folder is private";

    ASSERT_TRUE(writeAll(written, "new contents"));
    // Cleanup puts the new bytes in place of the target, removes the copy and its folder, and
    // shows no message.
    EXPECT_EQ(doc.safeSaveCleanup(target, written), target);
    EXPECT_EQ(readAll(target), QByteArray("new contents"));
    // Group read is still set, and read for others is still clear.
    EXPECT_EQ(QFileInfo(target).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::ReadGroup)
        << "the file keeps its permissions";
    EXPECT_FALSE(QFileInfo::exists(written));
    EXPECT_FALSE(QFileInfo::exists(privateFolder));
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("Job.sess2")});
    EXPECT_TRUE(messages.messages().isEmpty());

    // An empty file is a valid result too.
    const QString again = doc.safeSaveSetup(target);
    ASSERT_TRUE(writeAll(again, QByteArray()));
    EXPECT_EQ(doc.safeSaveCleanup(target, again), target);
    EXPECT_EQ(QFileInfo(target).size(), 0);
}

TEST(SafeSave, aWriteThatNeverHappenedLeavesTheOriginal)
{
    QTemporaryDir dir;
    TestDocument doc;
    const QString target = dir.filePath(QStringLiteral("Job.sess2"));
    ASSERT_TRUE(writeAll(target, "precious"));
    const QString written = doc.safeSaveSetup(target);
    const QString privateFolder = QFileInfo(written).absolutePath();
    // Nothing was written at the returned path, so cleanup reports failure, the target keeps its
    // bytes, and the folder is removed anyway.
    EXPECT_EQ(doc.safeSaveCleanup(target, written), QString());
    EXPECT_EQ(readAll(target), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(privateFolder));

    // An unfinished save leaves nothing behind when the document goes.
    QString abandoned;
    {
        TestDocument other;
        // A setup that is never cleaned up leaves a folder until its document is destroyed at the
        // end of this block.
        abandoned = QFileInfo(other.safeSaveSetup(target)).absolutePath();
        EXPECT_TRUE(QFileInfo::exists(abandoned));
    }
    EXPECT_FALSE(QFileInfo::exists(abandoned));
}

TEST(SafeSave, cleanupWithoutTargetDeletesTheWrittenCopy)
{
    QTemporaryDir dir;
    TestDocument doc;
    const QString written = dir.filePath(QStringLiteral("Temp 1234"));
    ASSERT_TRUE(writeAll(written, "data"));
    // With no target, cleanup deletes the written copy and reports failure.
    EXPECT_EQ(doc.safeSaveCleanup(QString(), written), QString());
    EXPECT_FALSE(QFileInfo::exists(written));
    // smartSave with no target also gives an empty result.
    EXPECT_EQ(doc.smartSave(QString(), QString(), "data", QStringLiteral("sessDoc")), QString());
}

TEST(SafeSave, smartSaveWritesANewItemOrReportsWhyItCannot)
{
    QTemporaryDir dir;
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    TestDocument doc;
    const QString existing = dir.filePath(QStringLiteral("old.txt"));
    ASSERT_TRUE(writeAll(existing, "old"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    // The new file gets the bytes and its path is returned; the file given as second argument
    // keeps its bytes.
    EXPECT_EQ(doc.smartSave(fresh, existing, "fresh", QStringLiteral("TEXT")), fresh);
    EXPECT_EQ(readAll(fresh), QByteArray("fresh"));
    EXPECT_EQ(readAll(existing), QByteArray("old"));

    // A folder that does not exist gives an empty result and exactly one message, of kind Stop.
    const QString nowhere = dir.filePath(QStringLiteral("no folder/x.txt"));
    EXPECT_EQ(doc.smartSave(nowhere, QString(), "x", QStringLiteral("TEXT")), QString());
    ASSERT_EQ(messages.messages().size(), 1);
    // What failed, in words, then the file, its folder and the reason.
    const QStringList lines = messages.messageTexts().first().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Error saving document: the new copy could not be created in its folder."));
    EXPECT_EQ(lines[1], QStringLiteral("Cannot write \"x.txt\" (in %1): No such file or directory")
                            .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("no folder")))));
    EXPECT_EQ(messages.messages().first().kind, UserMessages::Kind::Stop);
}

TEST(SafeSave, intoAReadOnlyFolderFailsWithAMessageAndKeepsTheOriginal)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/Job.sess2");
    const QByteArray original("original bytes\0with a zero", 26);
    ASSERT_TRUE(writeAll(target, original));
    // The folder becomes read and execute only, so no new entry can be made in it.
    ASSERT_TRUE(
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser));

    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    TestDocument doc;
    QString result = QStringLiteral("<not run>");
    QString written;
    bool protectedFolder = false;
    {
        ScopedFilePermissionsApply permissions;
        // Where the process can still create entries in the folder, the save is not tried and the
        // test is skipped below.
        protectedFolder = !ScopedFilePermissionsApply::canCreateIn(folder);
        if (protectedFolder) {
            written = doc.safeSaveSetup(target);
            if (writeAll(written, "replacement"))
                result = doc.safeSaveCleanup(target, written);
        }
    }
    // Write permission is restored before any assertion, so the folder can be removed even when
    // the test stops early.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!protectedFolder)
        GTEST_SKIP() << "this system lets the test write into read-only folders";

    EXPECT_EQ(result, QString());
    EXPECT_EQ(readAll(target), original);
    EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("Job.sess2")});
    EXPECT_FALSE(QFileInfo::exists(written));
    ASSERT_EQ(messages.messages().size(), 1);
    // The message has three parts: what failed in words, then the file, its folder and the reason,
    // then that the file on disk is unchanged.
    EXPECT_EQ(messages.messageTexts().first().section(u'\n', 0, 0),
              QStringLiteral("Error saving document: the new copy could not be created in its folder."));
    EXPECT_TRUE(
        messages.messageTexts().first().section(u'\n', 1, 1).endsWith(QStringLiteral("): Permission denied")))
        << qPrintable(messages.messageTexts().first());
    EXPECT_EQ(messages.messageTexts().first().section(u'\n', 2),
              QStringLiteral("The file on disk is unchanged."));
}

// Whatever failed, the message says it in words: the only numbers in it are
// those of the file's own name and folder.
TEST(SafeSave, everyFailedSaveSaysWhatHappenedInWords)
{
    // The file name and folder carry digits, so once this text is removed, any digit left in the
    // message would have been added by the message itself.
    const QString failure = QStringLiteral("Cannot write \"Job 2.sess2\" (in /jobs/2026): Permission denied");
    const QRegularExpression number(QStringLiteral("\\d"));
    // Every failure kind, both for a file that existed and for one that did not.
    for (const SafeFileWriter::Failure at :
         {SafeFileWriter::Failure::None, SafeFileWriter::Failure::Target, SafeFileWriter::Failure::NewFile,
          SafeFileWriter::Failure::Writing, SafeFileWriter::Failure::Replacing}) {
        for (const bool existed : {false, true}) {
            const QString said = TestDocument::fileErrorMessage(at, failure, existed);
            SCOPED_TRACE(said.toStdString());
            EXPECT_TRUE(said.startsWith(QStringLiteral("Error saving document")));
            EXPECT_TRUE(said.contains(failure));
            EXPECT_FALSE(QString(said).remove(failure).contains(number));
        }
    }

    // No private folder can be made for the copy of the file: the
    // temporary folder is a file (refused to root too).
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Job.sess2"));
    ASSERT_TRUE(writeAll(target, "precious"));
    const QString notAFolder = dir.filePath(QStringLiteral("not a folder"));
    ASSERT_TRUE(writeAll(notAFolder, "a file"));
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    TestDocument doc;
    QString written;
    {
        // TMPDIR points at a regular file, so no folder can be made under it.
        ScopedDocumentTempFolder elsewhere(notAFolder);
        written = doc.safeSaveSetup(target);
    }
    // Setup returns an empty path, shows one message naming that folder, and leaves the target
    // untouched.
    EXPECT_EQ(written, QString());
    ASSERT_EQ(messages.messageTexts().size(), 1);
    const QString said = messages.messageTexts().first();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Error saving document: no temporary folder could be made in \"") +
                                QDir::toNativeSeparators(notAFolder) + QStringLiteral("\": ")))
        << qPrintable(said);
    EXPECT_FALSE(QString(said).remove(QDir::toNativeSeparators(notAFolder)).contains(number)) << qPrintable(said);
    EXPECT_EQ(readAll(target), QByteArray("precious"));
}

TEST(SafeSave, theNextStartRemovesTheFoldersOfSavesWhoseProcessDied)
{
    QTemporaryDir temp;
    // A process that has ended: its id names no living process any more.
    QProcess ended;
    // Runs a command that exits at once and waits for it, so its id no longer names a running
    // process.
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForFinished(TestWait::kHungMs));
    const QString deadPid = QString::number(ended.processId());
    const QString ourPid = QString::number(QCoreApplication::applicationPid());
    // Makes a folder, optionally with one file in it, then backdates the folder by ageSeconds.
    const auto folderWith = [&temp](const QString& name, const QString& file, qint64 ageSeconds) {
        const QString folder = temp.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        if (!file.isEmpty()) {
            EXPECT_TRUE(writeAll(folder + u'/' + file, "a whole session"));
        }
        // The times are set after the file is written, since writing into the folder updates its
        // modification time.
        const timespec times[2] = {{time(nullptr) - ageSeconds, 0}, {time(nullptr) - ageSeconds, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    };
    struct Case
    {
        QString folder, file;
        qint64 age;
        bool removed;
    } cases[] = {
        {QStringLiteral("Tonvale2 save ") + deadPid + QStringLiteral(" aB3dE9"), QStringLiteral("Temp Job.sess2"), 0,
         true},
        {QStringLiteral("Tonvale2 save ") + deadPid + QStringLiteral(" Zz0000"), QString(), 0, true},
        {QStringLiteral("Tonvale2 save ") + ourPid + QStringLiteral(" aB3dE9"), QStringLiteral("Temp Job.sess2"), 7200,
         false}, // a save in progress
        // Earlier versions' folders: only an old one holding nothing but a session copy.
        {QStringLiteral("Temp q1W2e3"), QStringLiteral("Temp Job.sess2"), 7200, true},
        {QStringLiteral("Temp r4T5y6"), QStringLiteral("Temp Job.sess2"), 60, false},
        {QStringLiteral("Temp u7I8o9"), QStringLiteral("notes.txt"), 7200, false},
        {QStringLiteral("Tonvale2 save x aB3dE9"), QStringLiteral("Temp Job.sess2"), 7200, false},
        {QStringLiteral("Other program"), QStringLiteral("Temp Job.sess2"), 7200, false},
    };
    for (const Case& c : cases)
        folderWith(c.folder, c.file, c.age);

    // Three folders go: both folders carrying the ended process's id, at any age and whether empty
    // or not, and the old Temp folder holding only a session copy. The folder with this process's
    // id, the young one, the one with another file, the one whose id is not a number and the
    // unrelated one stay.
    EXPECT_EQ(cDocument::removeAbandonedSaveFolders(temp.path()), 3);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(temp.filePath(c.folder)), !c.removed) << qPrintable(c.folder);

    // A save's own folder carries this process's id and survives a start of
    // another instance while the save runs.
    TestDocument doc;
    const QString target = temp.filePath(QStringLiteral("Job.sess2"));
    ASSERT_TRUE(writeAll(target, "old"));
    QString written;
    {
        // With TMPDIR pointed at the test's folder, the save's folder is made there.
        ScopedDocumentTempFolder elsewhere(temp.path());
        written = doc.safeSaveSetup(target);
    }
    const QString folder = QFileInfo(written).absolutePath();
    // The folder's name carries this process's id.
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("Tonvale2 save ") + ourPid + u' '))
        << qPrintable(folder);
    // A folder carrying the running process's id is left in place.
    EXPECT_EQ(cDocument::removeAbandonedSaveFolders(temp.path()), 0);
    EXPECT_TRUE(QFileInfo::exists(folder));
}
