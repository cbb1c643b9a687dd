// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing of a session is lost on the way to its file and back: a save on a
// full disk keeps the old file and says so, and whatever a save writes opens
// again (run names and set counts at the file's limits).
#include "SessionFakes.h"

#include "foundation/PrefFile.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "foundation/WriteProtection.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

#include <sys/mount.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

class SessionDisk : public SessionFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam()) {
            m_tmpfs.emplace();
            if (!m_tmpfs->ok())
                GTEST_SKIP() << "mounting a tmpfs needs root";
            m_folder = m_tmpfs->path();
        } else {
            // Beside the measurement files the fixture prints.
            m_folder = scratch.filePath(QStringLiteral("saved"));
            ASSERT_TRUE(QDir().mkpath(m_folder));
        }
    }
    // From here on the disk has `room` bytes left (the tmpfs: whole pages).
    void fill(qint64 room = 100)
    {
        if (m_tmpfs) {
            ASSERT_TRUE(m_tmpfs->fill(room >= 4096 ? room : 0));
        } else {
            m_seam.emplace(room);
        }
    }
    // A session with one run and its set; small enough for the tmpfs.
    std::shared_ptr<cSuperSessionDoc> smallSession()
    {
        auto session = cSuperSessionDoc::create();
        session->display();
        EXPECT_TRUE(session->mySessRunDocs[0]->addMeasurementFile(
            printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25)));
        return session;
    }
    // `head`: the message's first line, which tells whether an existing
    // file could not be replaced or a new one not written.
    void expectToldAbout(const QString& fileName, const QString& head)
    {
        ASSERT_FALSE(messages.messageTexts().isEmpty());
        const QString said = messages.messageTexts().join(u'\n');
        EXPECT_TRUE(messages.messageTexts().last().startsWith(head)) << qPrintable(said);
        EXPECT_TRUE(said.contains(u'"' + fileName + u'"')) << qPrintable(said);
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(m_folder))) << qPrintable(said);
        EXPECT_TRUE(said.contains(QStringLiteral("No space left on device"))) << qPrintable(said);
    }

    std::optional<FullTmpfs> m_tmpfs;
    std::optional<ScopedFullDisk> m_seam;
    QString m_folder;
};

using SessionFixtureSaveOver = SessionFixture;

} // namespace

TEST_P(SessionDisk, aFirstSaveOnAFullDiskWritesNothingAndIsNotTakenAsSaved)
{
    const auto session = smallSession();
    messages.clear();
    fill();
    views.saveFile = m_folder + QStringLiteral("/Job.sess2");
    EXPECT_FALSE(session->saveSessionDocument());
    EXPECT_EQ(entriesOf(m_folder), QStringList());
    EXPECT_TRUE(session->dirty());
    EXPECT_TRUE(session->filespec.isEmpty());
    // There is no original file to blame.
    expectToldAbout(QStringLiteral("Job.sess2"), cSuperSessionDoc::notSavedMessage());
}

TEST_P(SessionDisk, aSaveOverItsFileOnAFullDiskKeepsTheOldFile)
{
    const auto session = smallSession();
    views.saveFile = m_folder + QStringLiteral("/Job.sess2");
    ASSERT_TRUE(session->saveSessionDocument()) << qPrintable(messages.messageTexts().join(u'\n'));
    const QByteArray saved = bytesOf(views.saveFile);
    session->noteAdditionals = QString(2000, u'n');
    session->setDirty(true);
    messages.clear();
    fill();
    EXPECT_FALSE(session->saveSessionDocument());
    EXPECT_EQ(bytesOf(views.saveFile), saved);
    EXPECT_EQ(entriesOf(m_folder), QStringList{QStringLiteral("Job.sess2")});
    EXPECT_TRUE(session->dirty());
    // Once: what failed, the file and the system's reason, and that the file
    // is as it was.
    ASSERT_EQ(messages.messageTexts().size(), 1);
    expectToldAbout(QStringLiteral("Job.sess2"),
                    QStringLiteral("Error saving document.\nCannot write \"Job.sess2\""));
    EXPECT_TRUE(messages.messageTexts().front().endsWith(QStringLiteral("\nThe file on disk is unchanged.")));
}

// Part of the file fits: the message still gives the system's reason.
TEST_P(SessionDisk, aFirstSaveOfWhichOnlyPartFitsSaysWhy)
{
    const auto session = smallSession();
    views.saveFile = scratch.filePath(QStringLiteral("measured.sess2"));
    ASSERT_TRUE(session->saveSessionDocument());
    ASSERT_GT(QFileInfo(views.saveFile).size(), 4096) << "the session should not fit in 4 KB";
    session->filespec.clear();
    session->setDirty(true);
    messages.clear();
    fill(4096);
    views.saveFile = m_folder + QStringLiteral("/Job.sess2");
    EXPECT_FALSE(session->saveSessionDocument());
    EXPECT_EQ(entriesOf(m_folder), QStringList());
    expectToldAbout(QStringLiteral("Job.sess2"), cSuperSessionDoc::notSavedMessage());
}

// Saving over a file that cannot be replaced says once what failed, with
// the file, its folder and the system's reason, and that the file on disk is
// unchanged: no step is named that was not taken, and the file is called
// neither busy nor damaged.
TEST_F(SessionFixtureSaveOver, aFailedSaveOverItsFileSaysOnceWhatFailedAndThatTheFileIsUnchanged)
{
    auto session = cSuperSessionDoc::create();
    session->display();
    ASSERT_TRUE(session->mySessRunDocs[0]->addMeasurementFile(
        printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25)));
    const QString folder = scratch.filePath(QStringLiteral("jobs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Job.sess2");
    views.saveFile = file;
    ASSERT_TRUE(session->saveSessionDocument());
    const QByteArray saved = bytesOf(file);
    const QString where = QDir::toNativeSeparators(folder);
    const QFileDevice::Permissions writable = QFile::permissions(folder);

    struct Case
    {
        const char* name;
        std::function<void()> lock;
        QString said;
    };
    const Case cases[] = {
        {"a read-only file",
         [&file] { ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup)); },
         QStringLiteral(
             "Error saving document.\nCannot write \"Job.sess2\" (in %1): Permission denied\nThe file on "
             "disk is unchanged.")
             .arg(where)},
        {"a folder that takes no new file",
         [&folder] { ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner)); },
         QStringLiteral("Error saving document: the new copy could not be created in its folder.\nCannot write "
                        "\"Job.sess2\" (in %1): Permission denied\nThe file on disk is unchanged.")
             .arg(where)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->filespec = file;
        session->setDirty(true);
        messages.clear();
        c.lock();
        {
            ScopedFilePermissionsApply permissionsCount; // also for root
            EXPECT_FALSE(session->saveSessionDocument());
        }
        ASSERT_TRUE(QFile::setPermissions(folder, writable));
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_EQ(messages.messageTexts(), QStringList{c.said});
        EXPECT_EQ(bytesOf(file), saved);
        EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("Job.sess2")});
        EXPECT_TRUE(session->dirty());
    }
}

// The same on a file system mounted read-only (root only: it mounts one).
TEST_F(SessionFixtureSaveOver, aSaveOnAReadOnlyFileSystemSaysSoOnce)
{
    FullTmpfs tmpfs;
    if (!tmpfs.ok())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    auto session = cSuperSessionDoc::create();
    session->display();
    ASSERT_TRUE(session->mySessRunDocs[0]->addMeasurementFile(
        printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25)));
    const QString file = tmpfs.filePath(QStringLiteral("Job.sess2"));
    views.saveFile = file;
    ASSERT_TRUE(session->saveSessionDocument());
    const QByteArray saved = bytesOf(file);
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(tmpfs.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                      nullptr),
              0);
    session->setDirty(true);
    messages.clear();
    EXPECT_FALSE(session->saveSessionDocument());
    EXPECT_EQ(
        messages.messageTexts(),
        QStringList{QStringLiteral("Error saving document.\nCannot write \"Job.sess2\" (in %1): Read-only "
                                   "file system\nThe file on disk is unchanged.")
                        .arg(QDir::toNativeSeparators(tmpfs.path()))});
    EXPECT_EQ(bytesOf(file), saved);
    EXPECT_TRUE(session->dirty());
}

INSTANTIATE_TEST_SUITE_P(SeamAndTmpfs, SessionDisk, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "tmpfs" : "seam"); });

using SessionLimits = SessionFixture;

TEST_F(SessionLimits, aRunNameAtTheLimitReopensAndOnePastItIsRefusedWhereItIsGiven)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    const auto run = session->mySessRunDocs[0];
    const QString longest(cSessionDocRoot::maxNameLength, u'N');
    EXPECT_FALSE(run->rename(longest + u'!'));
    ASSERT_EQ(messages.messageTexts(), QStringList{cSessionDocRoot::nameTooLongMessage()});
    EXPECT_NE(run->name, longest + u'!');
    ASSERT_TRUE(run->rename(longest));

    views.saveFile = path(QStringLiteral("names.sess2"));
    ASSERT_TRUE(session->saveSessionDocument());
    messages.clear();
    const auto back = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mySessRunDocs[0]->name, longest);
    EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));

    // A name that came past every entry point is not written to be dropped
    // at the next open: the save fails and says why.
    back->mySessRunDocs[0]->name = longest + u'!';
    back->setDirty(true);
    EXPECT_FALSE(back->saveSessionDocument());
    EXPECT_TRUE(messages.messageTexts().join(u'\n').contains(cSessionDocRoot::nameTooLongMessage()));
    EXPECT_TRUE(back->dirty());
}

// A session holds as many runs as its file's reader makes: a session at the
// limit reopens with every run, and no run is added beyond it.
TEST_F(SessionLimits, aSessionOfAsManyRunsAsTheFileHoldsReopensWholeAndTheNextRunIsRefused)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    while (session->mySessRunDocs.size() < std::size_t(cSuperSessionDoc::maxRuns))
        ASSERT_TRUE(session->newSession());
    EXPECT_FALSE(session->canAddRun());
    EXPECT_FALSE(session->newSession());
    EXPECT_EQ(session->mySessRunDocs.size(), std::size_t(cSuperSessionDoc::maxRuns));

    views.saveFile = path(QStringLiteral("most runs.sess2"));
    ASSERT_TRUE(session->saveSessionDocument());
    messages.clear();
    const auto back = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mySessRunDocs.size(), std::size_t(cSuperSessionDoc::maxRuns));
    EXPECT_EQ(back->mySessRunDocs.back()->name, session->mySessRunDocs.back()->name);
    EXPECT_FALSE(back->isDamaged());
    EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
    back->close();
}

TEST_F(SessionLimits, aRunWithAsManySetsAsTheFileHoldsReopensAndTheNextSetIsRefused)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    const auto run = session->mySessRunDocs[0];
    const QString printed = printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25);
    ASSERT_TRUE(run->addMeasurementFile(printed));
    const std::shared_ptr<QVcolorList> set = run->measLists.front();
    // The same set many times over: the file holds each as a set of its own.
    for (int i = 1; i < cSessionDocRoot::maxSets; ++i)
        run->measLists.push_back(set);
    EXPECT_FALSE(run->setsFit());
    messages.clear();
    EXPECT_FALSE(run->addMeasurementSet(std::make_shared<QVcolorList>(printed)));
    EXPECT_EQ(messages.messageTexts(), QStringList{cSessionDocRoot::tooManySetsMessage()});
    EXPECT_EQ(run->measLists.size(), std::size_t(cSessionDocRoot::maxSets));

    views.saveFile = path(QStringLiteral("sets.sess2"));
    ASSERT_TRUE(session->saveSessionDocument()) << qPrintable(messages.messageTexts().join(u'\n'));
    messages.clear();
    const auto back = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mySessRunDocs[0]->measLists.size(), std::size_t(cSessionDocRoot::maxSets));
    EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));

    // One more set than the file holds is not saved at all.
    back->mySessRunDocs[0]->measLists.push_back(set);
    back->setDirty(true);
    EXPECT_FALSE(back->saveSessionDocument());
    EXPECT_TRUE(messages.messageTexts().join(u'\n').contains(cSessionDocRoot::tooManySetsMessage()));
}

namespace {

// A session file with one run of `sets` sets, all the same sheet: a
// one-set file saved by the program, its set folder copied and the run's
// count raised, as a program that allowed more sets per run wrote it.
bool writeRunOfSets(const QString& file, const QString& sheet, int sets)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    if (!session->mySessRunDocs[0]->addMeasurementFile(sheet))
        return false;
    session->filespec = file;
    if (!session->saveSessionDocument())
        return false;
    session->setDirty(false);
    session->close();

    const std::unique_ptr<SessionContainer> container = SessionContainer::open(file);
    if (!container)
        return false;
    SessionContainerItem run = container->root().child(QStringLiteral("run0"));
    const SessionContainerItem stored = run.child(QStringLiteral("measureSet0")).firstItem();
    QByteArray text;
    if (!stored.read(text))
        return false;
    for (int i = 1; i < sets; ++i) {
        SessionContainerItem folder = run.child(QStringLiteral("measureSet%1").arg(i));
        if (!folder.createFolder() || !folder.child(stored.name()).write(text))
            return false;
    }
    SessionContainerItem keysItem = run.child(QStringLiteral("prefsFile"));
    QByteArray keysText;
    if (!keysItem.read(keysText))
        return false;
    cPrefFile keys;
    if (!keys.readText(keysText))
        return false;
    keys.setValue(QStringLiteral("measureSetNum"), QString::number(sets - 1));
    for (int i = 1; i < sets; ++i)
        keys.setValue(QStringLiteral("measureSet%1selected").arg(i), QStringLiteral("true"));
    return keysItem.write(keys.toText()) && container->commit();
}

} // namespace

// A run of more sets than a run takes: the sets beyond the limit are left
// out and said so with their count, and saving over the file asks because
// they were left out, not because they could not be read.
TEST_F(SessionLimits, setsLeftOutAtTheLimitAreToldAsSuch)
{
    const QString file = path(QStringLiteral("too many.sess2"));
    ASSERT_TRUE(writeRunOfSets(file,
                               printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25),
                               cSessionDocRoot::maxSets + 1));
    messages.clear();
    const auto opened = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->mySessRunDocs[0]->measLists.size(), std::size_t(cSessionDocRoot::maxSets));
    EXPECT_EQ(messages.messageTexts(),
              QStringList{QStringLiteral(
                              "Some runs in the session file \"too many.sess2\" (in %1) hold more than %2 "
                              "measurement sets, more than a run can hold. 1 set was left out; saving over "
                              "the file loses it.")
                              .arg(QDir::toNativeSeparators(scratch.path()))
                              .arg(cSessionDocRoot::maxSets)});
    messages.clear();
    messages.queueAnswer(UserMessages::Answer::No);
    opened->setDirty(true);
    EXPECT_FALSE(opened->saveSessionDocument());
    ASSERT_EQ(messages.questions().size(), 1);
    EXPECT_EQ(messages.questions().front(),
              QStringLiteral(
                  "1 measurement set of this session was left out when it was opened, beyond the %1 sets "
                  "a run holds. Saving over its file loses it for good.")
                  .arg(cSessionDocRoot::maxSets));
}

// Earlier versions saved runs of more sets than a thousand: such a file
// opens whole, and saving it again keeps every set.
TEST_F(SessionLimits, aRunOfMoreThanAThousandSetsOpensWholeAndIsSavedWhole)
{
    const QString file = path(QStringLiteral("many sets.sess2"));
    ASSERT_TRUE(writeRunOfSets(file, printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25),
                               1001));
    messages.clear();
    const auto opened = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
    ASSERT_EQ(opened->mySessRunDocs.size(), std::size_t(1));
    EXPECT_EQ(opened->mySessRunDocs[0]->measLists.size(), std::size_t(1001));

    opened->setDirty(true);
    ASSERT_TRUE(opened->saveSessionDocument()) << qPrintable(messages.messageTexts().join(u'\n'));
    opened->setDirty(false);
    opened->close();
    const auto back = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mySessRunDocs[0]->measLists.size(), std::size_t(1001));
    EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
}

// A file of more runs than a session holds: the runs beyond the limit are
// named, an empty one too, none of their sets is told as unreadable, and
// saving over the file asks before it drops them.
TEST_F(SessionLimits, runsBeyondTheLimitAreNamedAndAskedAbout)
{
    const QString file = path(QStringLiteral("many runs.sess2"));
    const int runs = cSuperSessionDoc::maxRuns + 2;
    std::vector<std::pair<QString, QByteArray>> items{
        {QStringLiteral("prefsFile"), entryText({{"runNum0", QByteArray::number(runs - 1).constData()}})}};
    for (int i = 0; i < runs; ++i)
        items.push_back({QStringLiteral("run%1/prefsFile").arg(i), entryText({{"runName", "R"}})});
    // The last run holds a set; the one before it, beyond the limit too, none.
    items.push_back({QStringLiteral("run%1/measureSet0/p.txt").arg(runs - 1),
                     bytesOf(printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25))});
    ASSERT_TRUE(writeContainer(file, items));
    const QByteArray before = bytesOf(file);
    messages.clear();

    const auto opened = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->mySessRunDocs.size(), std::size_t(cSuperSessionDoc::maxRuns));
    const QStringList leftOut{QStringLiteral("run%1").arg(runs - 2), QStringLiteral("run%1").arg(runs - 1)};
    EXPECT_EQ(messages.messageTexts(), QStringList{cSessionLoadReport::runsLeftOutMessage(file, leftOut)});
    EXPECT_TRUE(cSessionLoadReport::runsLeftOutMessage(file, leftOut)
                    .contains(QStringLiteral("\"run1000\", \"run1001\"")));
    EXPECT_TRUE(opened->isDamaged());

    messages.queueAnswer(UserMessages::Answer::No);
    opened->setDirty(true);
    EXPECT_FALSE(opened->saveSessionDocument());
    ASSERT_EQ(messages.questions().size(), 1);
    EXPECT_TRUE(messages.questions().front().contains(QStringLiteral("\"run1000\", \"run1001\"")))
        << qPrintable(messages.questions().front());
    EXPECT_EQ(bytesOf(file), before);
    opened->setDirty(false);
    opened->close();
}
