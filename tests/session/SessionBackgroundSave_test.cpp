// SPDX-License-Identifier: GPL-3.0-or-later
// Saving in the background (the window's Save and Save As): the GUI thread
// only takes a copy of the session and is back in its event loop while the
// file is written; the session becomes clean, takes the file as its own and
// says so only once the file is on the disk, stays dirty when it changed
// meanwhile or the write failed, runs a second save after the first, and a
// close waits for the save. The disk is held by the SafeFileWriter seam
// (HeldDisk) for as long as the test wants.
#include "CurveValues.h"
#include "SessionFakes.h"

#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/FullDisk.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <thread>

namespace {

class SessionBackgroundSave : public SessionFixture
{
protected:
    // A session of two runs, the second based on the first, each with a set.
    std::shared_ptr<cSuperSessionDoc> twoRuns()
    {
        const QString file = printedFile(QStringLiteral("p.txt"), TargetPrinter::PrintedTarget::P2P25);
        auto session = cSuperSessionDoc::create();
        session->display();
        const auto second = session->newSession();
        for (const auto& run : session->mySessRunDocs) {
            EXPECT_TRUE(run->addMeasurementFile(file));
            run->calcAggregateCurve();
        }
        second->setSourceCurves(session->mySessRunDocs.front());
        session->noteCompany = QStringLiteral("Northside Print");
        session->setDirty(true);
        return session;
    }

    // Lets the event loop run until the session's background saves are
    // finished (at most TestWait::kHungMs: only a hang takes that long).
    static bool finishes(const cSuperSessionDoc& session)
    {
        QElapsedTimer waited;
        waited.start();
        while (session.isSaving() && waited.elapsed() < TestWait::kHungMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !session.isSaving();
    }

    static std::vector<std::vector<double>> curvesOf(const cSuperSessionDoc& session)
    {
        std::vector<std::vector<double>> curves;
        for (const auto& run : session.mySessRunDocs)
            curves.push_back(curveValues(*run));
        return curves;
    }

    // The files in the folder of `file`, but for the printed measurements.
    QStringList filesBeside(const QString& file) const
    {
        QStringList names = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeAll(QStringLiteral("p.txt"));
        return names;
    }

    // `head`: the message's first line, which tells whether an existing
    // file could not be replaced or a new one not written.
    void expectToldAbout(const QString& fileName, const QString& head)
    {
        ASSERT_FALSE(messages.messageTexts().isEmpty());
        const QString said = messages.messageTexts().join(u'\n');
        EXPECT_TRUE(messages.messageTexts().last().startsWith(head))
            << qPrintable(said);
        EXPECT_TRUE(said.contains(u'"' + fileName + u'"')) << qPrintable(said);
        EXPECT_TRUE(said.contains(QStringLiteral("No space left on device"))) << qPrintable(said);
    }
};

} // namespace

TEST_F(SessionBackgroundSave, returnsToTheEventLoopAtOnceAndTakesTheFileOnlyOnceItIsWritten)
{
    const auto session = twoRuns();
    const auto curves = curvesOf(*session);
    QStringList saved;
    QObject::connect(session.get(), &cSuperSessionDoc::saved, [&saved](const QString& p) { saved.append(p); });
    // Saved once, then Save As another file on a disk that holds the write.
    views.saveFile = path(QStringLiteral("First.sess2"));
    ASSERT_TRUE(session->saveSessionDocument());
    session->setDirty(true);
    views.saveFile = path(QStringLiteral("Job.sess2"));
    HeldDisk disk;
    ASSERT_TRUE(session->saveInBackground(true));

    // Back in the event loop while the write waits on the disk.
    QObject context;
    bool posted = false;
    QMetaObject::invokeMethod(&context, [&posted] { posted = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted);
    ASSERT_TRUE(disk.waitForWrites(1));
    EXPECT_TRUE(session->isSaving());
    EXPECT_FALSE(QFile::exists(views.saveFile));
    // Not clean, not yet in the new file, nothing said.
    EXPECT_TRUE(session->dirty());
    EXPECT_EQ(session->filespec, path(QStringLiteral("First.sess2")));
    EXPECT_EQ(saved, QStringList{path(QStringLiteral("First.sess2"))});

    // An edit while the file is written is not in the file: still dirty after.
    session->noteCompany = QStringLiteral("changed while saving");
    session->setDirty(true);
    disk.release();
    ASSERT_TRUE(finishes(*session));
    EXPECT_EQ(saved, QStringList({path(QStringLiteral("First.sess2")), views.saveFile}));
    EXPECT_EQ(session->filespec, views.saveFile);
    EXPECT_EQ(session->name, QStringLiteral("Job.sess2"));
    EXPECT_TRUE(session->dirty());
    EXPECT_EQ(messages.messageTexts(), QStringList());
    EXPECT_EQ(filesBeside(views.saveFile), QStringList({QStringLiteral("First.sess2"), QStringLiteral("Job.sess2")}));

    // The file is whole and holds the session as the save found it.
    const auto reopened = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->noteCompany, QStringLiteral("Northside Print"));
    EXPECT_EQ(curvesOf(*reopened), curves);
    EXPECT_EQ(reopened->mySessRunDocs.back()->mySourceCurveDoc, reopened->mySessRunDocs.front());
}

TEST_F(SessionBackgroundSave, aWriteThatFailsKeepsTheSessionDirtyAndTheOldFileAndNamesTheFile)
{
    const auto session = twoRuns();
    const QString job = path(QStringLiteral("Job.sess2"));
    views.saveFile = job;
    ASSERT_TRUE(session->saveSessionDocument());
    const QByteArray before = fileBytes(job);
    session->noteCompany = QStringLiteral("changed");
    session->setDirty(true);
    messages.clear();

    // Save As a new file on a full disk: the session keeps the file it had.
    views.saveFile = path(QStringLiteral("Other.sess2"));
    {
        HeldDisk disk(100);
        ASSERT_TRUE(session->saveInBackground(true));
        ASSERT_TRUE(disk.waitForWrites(1));
        EXPECT_EQ(messages.messageTexts(), QStringList()); // told once it has failed
        disk.release();
        ASSERT_TRUE(finishes(*session));
    }
    EXPECT_TRUE(session->dirty());
    EXPECT_EQ(session->filespec, job);
    EXPECT_EQ(session->name, QStringLiteral("Job.sess2"));
    expectToldAbout(QStringLiteral("Other.sess2"), cSuperSessionDoc::notSavedMessage());

    // Save over its file on a full disk: the old file stays whole.
    messages.clear();
    {
        HeldDisk disk(100);
        ASSERT_TRUE(session->saveInBackground(false));
        disk.release();
        ASSERT_TRUE(finishes(*session));
    }
    EXPECT_TRUE(session->dirty());
    EXPECT_EQ(fileBytes(job), before);
    EXPECT_EQ(messages.messageTexts().size(), 1);
    expectToldAbout(QStringLiteral("Job.sess2"),
                    QStringLiteral("Error saving document.\nCannot write \"Job.sess2\""));
    EXPECT_EQ(filesBeside(job), QStringList{QStringLiteral("Job.sess2")});
}

TEST_F(SessionBackgroundSave, aSecondSaveWaitsForTheFirstAndACloseWaitsForTheSave)
{
    const auto session = twoRuns();
    views.saveFile = path(QStringLiteral("Job.sess2"));
    {
        HeldDisk disk;
        ASSERT_TRUE(session->saveInBackground(false));
        ASSERT_TRUE(disk.waitForWrites(1));
        session->noteCompany = QStringLiteral("second save");
        session->setDirty(true);
        ASSERT_TRUE(session->saveInBackground(false));
        QCoreApplication::processEvents();
        // The second writes only after the first is done.
        EXPECT_EQ(disk.writes(), 1);
        disk.release();
        ASSERT_TRUE(finishes(*session));
        EXPECT_EQ(disk.writes(), 2);
    }
    EXPECT_FALSE(session->dirty());
    EXPECT_EQ(messages.messageTexts(), QStringList());
    const auto reopened = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->noteCompany, QStringLiteral("second save"));

    // Closing while the save is written: the close waits for it, and then
    // the session is clean and closes without a question.
    session->noteCompany = QStringLiteral("saved on close");
    session->setDirty(true);
    HeldDisk disk;
    ASSERT_TRUE(session->saveInBackground(false));
    TestWait::Thread letGo([&disk] {
        if (disk.waitForWrites(1))
            disk.release();
    });
    EXPECT_FALSE(session->cancelClose());
    letGo.join();
    EXPECT_FALSE(session->isSaving());
    EXPECT_FALSE(session->dirty());
    EXPECT_EQ(cSuperSessionDoc::openSessionFile(views.saveFile)->noteCompany, QStringLiteral("saved on close"));
}
