// SPDX-License-Identifier: GPL-3.0-or-later
// Saves killed at random moments: the session file always opens and holds
// the last complete save or the one before it, and after one more start
// nothing of the killed saves stays in the temporary folder.
//
// Each round forks a process that opens the session and saves it over itself
// again and again, each time with another note, until it is killed with
// SIGKILL after a random (seeded) time. After each complete save the process
// records the note it saved in a side file, so the test knows which saves
// were complete when the kill came. A fork of the test, holding the session
// the test opened, rather than a new program per round keeps the hundred
// rounds quick under the sanitizers. What a kill leaves beside the file
// carries the killed process's id, so the next start removes it; a write
// into a folder the program keeps no list of is found through the record
// of writes in progress that the killed process left.
#include "support/FullDisk.h"
#include "support/RecordingUserMessages.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include "foundation/AppServices.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/cDocument.h"
#include "session/cSuperSessionDoc.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The note of save number `save` (from 1) of a round: the label, the number,
// and up to 6,000 characters more, so the file's length changes from one
// save to the next.
QString noteOf(const QString& label, int save)
{
    return label + QStringLiteral(" save ") + QString::number(save) + u' ' + QString((save * 7919) % 6001, u'n');
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The forked process, which goes on with the session as the test opened
// it; it never returns.
[[noreturn]] void saveUntilKilled(cSuperSessionDoc& session, const QString& record, const QString& label,
                                  const QString& temp)
{
    qputenv("TMPDIR", QFile::encodeName(temp));
    for (int save = 1;; ++save) {
        session.noteAdditionals = noteOf(label, save);
        session.setDirty(true);
        if (!session.saveSessionDocument())
            ::_exit(3);
        if (!SafeFileWriter::writeFile(record, session.noteAdditionals.toUtf8()))
            ::_exit(4);
    }
}

} // namespace

TEST(SessionSaveKilled, atRandomMomentsLeavesAWholeRecentSaveAndNothingInTheTemporaryFolder)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString temp = work.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString target = work.filePath(QStringLiteral("Job.sess2"));
    const QString record = work.filePath(QStringLiteral("last complete save"));

    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    // The session as the last round left its file, opened from it.
    std::shared_ptr<cSuperSessionDoc> session;
    std::chrono::microseconds saveTime{};
    {
        bool added = false;
        const auto made = cSuperSessionDoc::openMeasurementFile(
            TestPaths::referenceData(QStringLiteral("../samples/P2P25_highTVI_warmgray.txt")), &added);
        ASSERT_TRUE(added);
        made->filespec = target;
        made->noteAdditionals = QStringLiteral("made by the test");
        ASSERT_TRUE(made->saveSessionDocument());
        session = cSuperSessionDoc::openSessionFile(target);
        ASSERT_TRUE(session);
        // How long a save takes here (milliseconds in a release build, tens
        // under the sanitizers), to spread the kills over the first few.
        const auto start = std::chrono::steady_clock::now();
        session->setDirty(true);
        ASSERT_TRUE(session->saveSessionDocument());
        saveTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }

    std::mt19937 random(20261213);
    // Within the first five saves' time of a round (the first saves of a
    // forked process are slower, while it copies the pages it writes).
    // A loaded machine (parallel tests) can make the forked saves much slower
    // than the one timed here: a round whose kill came before any complete
    // save widens the window by a tenth, and the rounds go on until five of
    // them killed a process that had saved, however long a save takes. Where
    // a kill lands is chosen by the clock; whether the file survives it is
    // what passes or fails.
    long long window = 5 * std::max<long long>(saveTime.count(), 5'000);
    static const QRegularExpression numbered(QStringLiteral("^(round \\d+) save (\\d+) "));
    int roundsWithASave = 0;
    for (int round = 1; round <= 100 || roundsWithASave < 5; ++round) {
        // Each round without a save widens the window: a thousand rounds
        // would reach past any save's time.
        ASSERT_LE(round, 1000) << "no kill came after a complete save, " << saveTime.count()
                               << " microseconds a save";
        const QString label = QStringLiteral("round ") + QString::number(round);
        const QString current = session->noteAdditionals;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            saveUntilKilled(*session, record, label, temp);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<long long>(0, window)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_TRUE(TestWait::waitForChild(child, &status)) << "round " << round << ": the saving process hung";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the saving process stopped on its own, status " << status;

        // The last save known complete, and the one after it, which may have
        // replaced the file just before the kill came.
        const QString recorded = readText(record);
        const QRegularExpressionMatch m = numbered.match(recorded);
        const bool savedThisRound = m.hasMatch() && m.captured(1) == label;
        const int complete = savedThisRound ? m.captured(2).toInt() : 0;
        const QString lastComplete = savedThisRound ? recorded : current;
        const QString next = noteOf(label, complete + 1);
        if (savedThisRound)
            ++roundsWithASave;
        else
            window = std::min<long long>(window + window / 10, 60'000'000);

        session = cSuperSessionDoc::openSessionFile(target);
        ASSERT_TRUE(session) << "round " << round << ": " << qPrintable(messages.messageTexts().join(u'\n'));
        ASSERT_TRUE(session->noteAdditionals == lastComplete || session->noteAdditionals == next)
            << "round " << round << " left the note \"" << qPrintable(session->noteAdditionals.left(30))
            << "\" after save " << complete << " was complete";
        ASSERT_EQ(session->mySessRunDocs.size(), 1u) << "round " << round;
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
    EXPECT_GE(roundsWithASave, 5) << "some kills should come after a complete save, " << saveTime.count()
                                  << " microseconds a save";

    // One more start of the program: what the killed saves left beside the
    // file goes, and nothing else.
    cDocument::removeAbandonedSaveFolders(temp);
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    const QStringList beside = QDir(work.path()).entryList(QDir::Files | QDir::Hidden);
    const qsizetype leftovers = beside.size() - 2;
    SafeFileWriter::removeAbandonedFiles({work.path()});
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Job.sess2"), QStringLiteral("last complete save")}))
        << leftovers << " files were left beside the session by the kills";
}

// A preferences write and a first save into a folder no list of the program
// knows, each killed while its new file is being written: the next start,
// led only by the records of writes in progress, removes what they left.
TEST(SessionSaveKilled, theNextStartRemovesWhatAKilledPreferencesWriteAndFirstSaveLeft)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString records = work.filePath(QStringLiteral("records"));
    const QString prefs = work.filePath(QStringLiteral("prefs"));
    const QString jobs = work.filePath(QStringLiteral("new jobs"));
    ASSERT_TRUE(QDir().mkpath(jobs));
    ASSERT_TRUE(QDir().mkpath(prefs));
    {
        QFile earlier(prefs + QStringLiteral("/Tonvale 2 Prefs"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        ASSERT_EQ(earlier.write("Tonvale 2\n2.0\n"), 14);
    }
    ScopedWriteRecords recorded(records);

    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    bool added = false;
    const auto session = cSuperSessionDoc::openMeasurementFile(
        TestPaths::referenceData(QStringLiteral("../samples/P2P25_highTVI_warmgray.txt")), &added);
    ASSERT_TRUE(added);
    session->filespec = jobs + QStringLiteral("/x.sess2");

    // Each write dies the moment its new file is there, as a kill finds it.
    const auto killedWriting = [](const std::function<void()>& write) {
        const pid_t child = ::fork();
        if (child == 0) {
            AppServices::change([](AppServices& s) {
                s.diskSpace = [](const QString&) -> qint64 {
                    ::raise(SIGKILL);
                    return -1;
                };
            });
            write();
            ::_exit(3);
        }
        int status = 0;
        return child > 0 && TestWait::waitForChild(child, &status) && WIFSIGNALED(status) &&
               WTERMSIG(status) == SIGKILL;
    };
    ASSERT_TRUE(killedWriting([&prefs] {
        if (!REALEasyPrefs::InitPrefFileIn(prefs, QStringLiteral("Tonvale 2 Prefs")))
            ::_exit(4);
        REALEasyPrefs::SetPrefString(QStringLiteral("big"), QString(2'000'000, u'p'));
        REALEasyPrefs::WritePrefsFile();
    }));
    ASSERT_TRUE(killedWriting([&session] { session->saveSessionDocument(); }));

    const QStringList prefsLeft = QDir(prefs).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(prefsLeft.size(), 2);
    EXPECT_TRUE(prefsLeft[1].startsWith(QStringLiteral("Tonvale 2 Prefs.tonvale2-"))) << qPrintable(prefsLeft[1]);
    const QStringList jobsLeft = QDir(jobs).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(jobsLeft.size(), 1);
    EXPECT_TRUE(jobsLeft[0].startsWith(QStringLiteral("x.sess2.tonvale2-"))) << qPrintable(jobsLeft[0]);

    EXPECT_EQ(SafeFileWriter::removeAbandonedWrites(records, {}), 2);
    EXPECT_EQ(QDir(prefs).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tonvale 2 Prefs")});
    EXPECT_EQ(QDir(jobs).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(records).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(messages.messages().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
}
