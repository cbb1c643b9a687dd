// SPDX-License-Identifier: GPL-3.0-or-later
// The four curve tables of a run belong together: a process killed while it
// writes them, followed by the next start, leaves the folder with the set it
// held before or with the new one, never tables of both, and nothing of the
// write beside them.
//
// Each case forks a process that writes the new set and stops it with
// SIGKILL at one step of the write (through the writer's seams), the first
// step, then the second, and so on until a write runs to its end; after each
// kill the test does what the next start does and looks at the folder. A
// second test kills processes that write the two sets in turn at random
// moments: at random steps of the writer, and at random times.
#include "ExportTestSupport.h"

#include "export/ChannelTablesWriter.h"
#include "foundation/AppServices.h"
#include "foundation/SafeFileWriter.h"
#include "support/FullDisk.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ExportTest;

namespace {

// A second calculation of the run: every table differs from the linear run's.
cCurveExportInput otherCalculation()
{
    cCurveExportInput in = linearRun();
    in.cyan = curve({{0, 0}, {255, 229.5}});
    in.magenta = identity();
    in.yellow = curve({{0, 0}, {255, 204}});
    in.black = identity();
    return in;
}

using Tables = QMap<QString, QByteArray>; // file name -> contents

// What is in a folder, files with their contents; folders as "name/".
Tables contentsOf(const QString& folder)
{
    Tables found;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries)
        found.insert(e.isDir() ? e.fileName() + u'/' : e.fileName(),
                     e.isDir() ? QByteArray() : readFile(e.filePath()));
    return found;
}

QString describe(const Tables& tables)
{
    QStringList lines;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it)
        lines.append(it.key() + QStringLiteral(": ") +
                     QString::fromUtf8(it.value().left(40)).replace(u'\n', u'|'));
    return lines.join(u'\n');
}

// The set a calculation writes into a folder named `name`.
Tables setOf(const cCurveExportInput& in, const QString& name)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(name);
    EXPECT_TRUE(ChannelTablesWriter::exportOutputCurvesSingleRaw(in, folder).ok);
    return contentsOf(folder);
}

// In a child: kills this process at the write step `killAt`, counting each
// file the writers begin (AppServices::diskSpace) and each step they take
// (AppServices::writeSteps). With `failedMove` (a linked table's name and
// the folder its target is in), that table's move fails: its new file
// beside the target vanishes just before it would replace the target.
void killThisProcessAtStep(int killAt, const QString& failedMove = QString(),
                           const QString& targetFolder = QString())
{
    static std::atomic<int> steps{0};
    AppServices::change([killAt, failedMove, targetFolder](AppServices& s) {
        s.diskSpace = [killAt](const QString&) -> qint64 {
            if (++steps == killAt)
                ::raise(SIGKILL);
            return -1;
        };
        s.writeSteps = [killAt, failedMove, targetFolder](const QString& step) {
            if (++steps == killAt)
                ::raise(SIGKILL);
            if (failedMove.isEmpty() || step != QStringLiteral("move ") + failedMove)
                return;
            for (const QString& name :
                 QDir(targetFolder).entryList({QStringLiteral("*.tonvale2-*")}, QDir::Files | QDir::Hidden))
                QFile::remove(targetFolder + u'/' + name);
        };
    });
}

// Runs `write` in a child process that is killed at step `killAt` of the
// write: the steps are the writer's (AppServices::writeSteps) and each new
// file it begins (AppServices::diskSpace). True when the child was killed,
// false when the write ran to its end first.
bool killedAtStep(int killAt, const std::function<void()>& write, const QString& failedMove = QString(),
                  const QString& targetFolder = QString())
{
    const pid_t child = ::fork();
    if (child == 0) {
        killThisProcessAtStep(killAt, failedMove, targetFolder);
        write();
        ::_exit(0);
    }
    int status = 0;
    EXPECT_TRUE(TestWait::waitForChild(child, &status)) << "the writing process hung";
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return false;
}

} // namespace

TEST(ChannelTablesKilled, aKillAtAnyStepOfTheWriteLeavesTheOldSetOrTheNewOneAfterTheNextStart)
{
    const QString setName = QStringLiteral("press 4 curves");
    const Tables before = setOf(linearRun(), setName);
    const Tables after = setOf(otherCalculation(), setName);
    ASSERT_EQ(before.size(), 4);
    ASSERT_EQ(after.size(), 4);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        ASSERT_NE(it.value(), after.value(it.key())) << qPrintable(it.key());

    // The user's own things in the folder, which stay whatever happens.
    Tables theUsers;
    theUsers.insert(QStringLiteral("notes.txt"), "press 4, coated stock\n");
    theUsers.insert(QStringLiteral("proofs/"), QByteArray());

    struct Case
    {
        const char* name;
        bool earlierSet;
        bool usersFiles;
        bool linkedTable; // the cyan table is a link to a RIP's curve file
        // The cyan table is a link to a RIP's curve file that is not there
        // yet; the yellow one a link whose replacement fails, so that the
        // tables moved in before it are put back (each kill there too).
        bool toMissingAndFailing = false;
    };
    const Case cases[] = {
        {"into a new folder", false, false, false},
        {"over the set written before", true, false, false},
        {"over the set written before, beside the user's files", true, true, false},
        {"over the set written before, its cyan table a link", true, false, true},
        {"over the set written before, a table linked to a missing file, and a move that fails", true, false,
         false, true},
    };
    const QString cyanName = setName + QStringLiteral(" Cyan.txt");
    const QString yellowName = setName + QStringLiteral(" Yellow.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int kills = 0;
        for (int step = 1; step <= 200; ++step) {
            SCOPED_TRACE(step);
            QTemporaryDir work;
            ASSERT_TRUE(work.isValid());
            const QString records = work.filePath(QStringLiteral("records"));
            const QString jobs = work.filePath(QStringLiteral("jobs"));
            const QString folder = jobs + u'/' + setName;
            ASSERT_TRUE(QDir().mkpath(jobs));
            const QString rip = work.filePath(QStringLiteral("rip"));
            const QString ripCyan = rip + QStringLiteral("/cyan.crv");
            ScopedWriteRecords recorded(records);
            Tables old;
            if (c.earlierSet) {
                ASSERT_TRUE(ChannelTablesWriter::exportOutputCurvesSingleRaw(linearRun(), folder).ok);
                old = before;
            }
            if (c.linkedTable) {
                ASSERT_TRUE(QDir().mkpath(rip));
                ASSERT_TRUE(QFile::rename(folder + u'/' + cyanName, ripCyan));
                ASSERT_TRUE(QFile::link(ripCyan, folder + u'/' + cyanName));
            }
            QStringList ripBefore = c.linkedTable ? QStringList{QStringLiteral("cyan.crv")} : QStringList();
            if (c.toMissingAndFailing) {
                ASSERT_TRUE(QDir().mkpath(rip));
                ASSERT_TRUE(QFile::remove(folder + u'/' + cyanName));
                ASSERT_TRUE(QFile::link(ripCyan, folder + u'/' + cyanName));
                old.insert(cyanName, QByteArray()); // a link that leads nowhere yet
                ASSERT_TRUE(QFile::rename(folder + u'/' + yellowName, rip + QStringLiteral("/yellow.crv")));
                ASSERT_TRUE(QFile::link(rip + QStringLiteral("/yellow.crv"), folder + u'/' + yellowName));
                ripBefore = QStringList{QStringLiteral("yellow.crv")};
            }
            if (c.usersFiles) {
                ASSERT_TRUE(writeFile(folder + QStringLiteral("/notes.txt"),
                                      theUsers.value(QStringLiteral("notes.txt"))));
                ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/proofs")));
                for (auto it = theUsers.cbegin(); it != theUsers.cend(); ++it)
                    old.insert(it.key(), it.value());
            }
            Tables written = after;
            if (c.usersFiles)
                for (auto it = theUsers.cbegin(); it != theUsers.cend(); ++it)
                    written.insert(it.key(), it.value());

            const bool killed = killedAtStep(
                step,
                [&folder] { ChannelTablesWriter::exportOutputCurvesSingleRaw(otherCalculation(), folder); },
                c.toMissingAndFailing ? yellowName : QString(), rip);
            // A new folder takes its name with the whole set in it: it holds
            // one whole set even before the next start.
            if (!c.earlierSet) {
                const Tables now = contentsOf(folder);
                EXPECT_TRUE(now == old || now == written) << "before the next start\n"
                                                          << qPrintable(describe(now));
            }
            // The next start.
            SafeFileWriter::removeAbandonedWrites(records, {});
            const Tables found = contentsOf(folder);
            if (c.linkedTable || c.toMissingAndFailing) {
                EXPECT_TRUE(QFileInfo(folder + u'/' + cyanName).isSymLink());
                // The file made through the link goes again with the old set.
                QStringList ripNow = ripBefore;
                if (found == written && !ripNow.contains(QStringLiteral("cyan.crv")))
                    ripNow.prepend(QStringLiteral("cyan.crv"));
                EXPECT_EQ(
                    QDir(rip).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                    ripNow);
            }
            if (!killed) {
                // A write whose move fails puts back the tables moved before.
                EXPECT_EQ(found, c.toMissingAndFailing ? old : written) << qPrintable(describe(found));
                break;
            }
            ++kills;
            EXPECT_TRUE(found == old || found == written) << "the folder holds\n"
                                                          << qPrintable(describe(found));
            // Nothing of the killed write is left beside the folder or in it.
            const QStringList besideIt =
                QDir(jobs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            EXPECT_EQ(besideIt, QFileInfo::exists(folder) ? QStringList{setName} : QStringList())
                << besideIt.join(u' ').toStdString();
            if (!c.earlierSet && !c.usersFiles) {
                EXPECT_TRUE(found.isEmpty() || found == written);
            }
            if (::testing::Test::HasFailure())
                return;
        }
        EXPECT_GE(kills, 5) << "the write should have more steps than that";
    }
}

// Processes that export the two calculations in turn, again and again, are
// killed at random moments: after the next start the folder holds one whole
// set. Every other process kills itself at a random step of its writes (the
// writer's steps and each new file it begins), up to six exports in, so
// that some kills come after whole exports however long an export takes;
// the others are killed at a random time.
TEST(ChannelTablesKilled, atRandomMomentsLeavesOneWholeSet)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString records = work.filePath(QStringLiteral("records"));
    const QString folder = work.filePath(QStringLiteral("curve set"));
    ScopedWriteRecords recorded(records);
    const Tables first = setOf(linearRun(), QStringLiteral("curve set"));
    const Tables second = setOf(otherCalculation(), QStringLiteral("curve set"));
    ASSERT_TRUE(ChannelTablesWriter::exportOutputCurvesSingleRaw(linearRun(), folder).ok);

    // The steps of one export over an earlier one, and roughly how long it
    // takes here, to spread the kills over the first few exports.
    int stepsPerExport = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        const AppServices previous = AppServices::change([&stepsPerExport](AppServices& s) {
            s.diskSpace = [&stepsPerExport](const QString&) -> qint64 {
                ++stepsPerExport;
                return -1;
            };
            s.writeSteps = [&stepsPerExport](const QString&) { ++stepsPerExport; };
        });
        const bool exported = ChannelTablesWriter::exportOutputCurvesSingleRaw(linearRun(), folder).ok;
        AppServices::change([&previous](AppServices& s) {
            s.diskSpace = previous.diskSpace;
            s.writeSteps = previous.writeSteps;
        });
        ASSERT_TRUE(exported);
    }
    const auto exportTime =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const long long window = 6 * std::max<long long>(exportTime.count(), 1'000);
    ASSERT_GE(stepsPerExport, 5);

    std::mt19937 random(20260411);
    int withTheSecond = 0;
    int afterWholeExports = 0;
    for (int round = 1; round <= 40; ++round) {
        const bool atAStep = round % 2 == 0;
        const int killAt = std::uniform_int_distribution<int>(1, 6 * stepsPerExport)(random);
        if (atAStep && killAt > stepsPerExport)
            ++afterWholeExports;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (atAStep) {
                killThisProcessAtStep(killAt);
            }
            for (int i = 0;; ++i)
                ChannelTablesWriter::exportOutputCurvesSingleRaw(
                    i % 2 == 0 ? otherCalculation() : linearRun(), folder);
        }
        if (!atAStep) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<long long>(0, window)(random)));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_TRUE(TestWait::waitForChild(child, &status)) << "round " << round << ": the writing process hung";
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

        SafeFileWriter::removeAbandonedWrites(records, {});
        const Tables found = contentsOf(folder);
        ASSERT_TRUE(found == first || found == second) << "round " << round << " left\n"
                                                       << qPrintable(describe(found));
        if (found == second)
            ++withTheSecond;
        EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{QStringLiteral("curve set"), QStringLiteral("records")}))
            << "round " << round;
    }
    // Enough of the kills come after a whole export for the check below.
    ASSERT_GE(afterWholeExports, 5) << stepsPerExport << " steps an export";
    EXPECT_GE(withTheSecond, 1) << "some kills should come after a whole export";
}
