// SPDX-License-Identifier: GPL-3.0-or-later
// Writing files on a full disk, and what killed writers leave behind.
#include "FileBytes.h"
#include "WriteProtection.h"

#include "foundation/REALEasyPrefs.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/cDocument.h"
#include "support/FullDisk.h"
#include "support/RecordingUserMessages.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

namespace {

// What is in the folder besides the filler of a full tmpfs.
QStringList besideFiller(const QString& folder)
{
    QStringList names = entriesOf(folder);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

const QString kNoSpace = QStringLiteral("No space left on device");

// The disk fills up either through the seam (after `bytesLeft` bytes) or for
// real, on a small tmpfs filled to the brim (root only).
struct DiskCase
{
    const char* name;
    bool tmpfs;
    qint64 bytesLeft;
};

class FullDisk : public ::testing::TestWithParam<DiskCase>
{
protected:
    void SetUp() override
    {
        if (GetParam().tmpfs) {
            m_tmpfs.emplace();
            if (!m_tmpfs->ok())
                GTEST_SKIP() << "mounting a tmpfs needs root";
            m_folder = m_tmpfs->path();
        } else {
            ASSERT_TRUE(m_dir.isValid());
            m_folder = m_dir.path();
        }
    }
    QString filePath(const QString& name) const { return m_folder + u'/' + name; }
    // From here on the disk is full.
    void fill()
    {
        if (m_tmpfs) {
            ASSERT_TRUE(m_tmpfs->fill());
        } else {
            m_seam.emplace(GetParam().bytesLeft);
        }
    }

    QTemporaryDir m_dir;
    std::optional<FullTmpfs> m_tmpfs;
    std::optional<ScopedFullDisk> m_seam;
    QString m_folder;
};

} // namespace

TEST_P(FullDisk, writesNothingAndSaysWhatFailedWhere)
{
    const QString fresh = filePath(QStringLiteral("fresh.sess2"));
    const QString kept = filePath(QStringLiteral("kept.txt"));
    const QByteArray old("the old contents");
    ASSERT_TRUE(writeAll(kept, old));
    fill();

    // A first write: no file at all, and the reason with the file's name.
    QString error;
    EXPECT_FALSE(SafeFileWriter::writeFile(fresh, QByteArray(300, 'x'), &error));
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_TRUE(error.contains(QStringLiteral("\"fresh.sess2\""))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(m_folder))) << qPrintable(error);
    EXPECT_TRUE(error.endsWith(kNoSpace)) << qPrintable(error);

    // Over a file: the old one stays whole.
    EXPECT_FALSE(SafeFileWriter::writeFile(kept, QByteArray(300, 'y'), &error));
    EXPECT_EQ(readAll(kept), old);

    // Many small writes, as a text stream or the PDF writer make them: the
    // failure of a buffered write still stops the commit.
    {
        SafeFileWriter out(kept);
        ASSERT_TRUE(out.open());
        QTextStream stream(out.device());
        for (int i = 0; i < 2000; ++i)
            stream << "line " << i << '\n';
        stream.flush();
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.errorString(), kNoSpace);
    }
    EXPECT_EQ(readAll(kept), old);
    EXPECT_EQ(besideFiller(m_folder), QStringList{QStringLiteral("kept.txt")});
}

TEST_P(FullDisk, preferencesKeepTheirFileAndTellTheUser)
{
    // The preferences as an earlier run left them; this start reads them
    // and writes them back with its own key, as the application does.
    const QString prefs = filePath(QStringLiteral("Tonvale 2 Prefs"));
    {
        QString error;
        ASSERT_TRUE(REALEasyPrefs::InitPrefFileIn(m_folder, QStringLiteral("Tonvale 2 Prefs"), &error))
            << qPrintable(error);
        REALEasyPrefs::SetPrefString(QStringLiteral("recentItem1"), QStringLiteral("/jobs/Job.sess2"));
        ASSERT_TRUE(REALEasyPrefs::WritePrefsFile());
    }
    const QByteArray before = readAll(prefs);
    ASSERT_FALSE(before.isEmpty());
    fill();

    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    QString error;
    ASSERT_TRUE(REALEasyPrefs::InitPrefFileIn(m_folder, QStringLiteral("Tonvale 2 Prefs"), &error));
    REALEasyPrefs::SetPrefString(QStringLiteral("Tonvale 2"), QStringLiteral("2.0"));
    EXPECT_FALSE(REALEasyPrefs::WritePrefsFile());
    EXPECT_EQ(readAll(prefs), before);
    EXPECT_EQ(besideFiller(m_folder), QStringList{QStringLiteral("Tonvale 2 Prefs")});
    ASSERT_EQ(messages.messageTexts().size(), 1);
    const QString said = messages.messageTexts().first();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Error: The preferences could not be saved."))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("\"Tonvale 2 Prefs\""))) << qPrintable(said);
    EXPECT_TRUE(said.endsWith(kNoSpace)) << qPrintable(said);
    // The store goes on in a folder of its own, not in the file system that goes.
    static QTemporaryDir afterwards;
    REALEasyPrefs::InitPrefFileIn(afterwards.path(), QStringLiteral("Tonvale 2 Prefs"));
}

TEST_P(FullDisk, aDocumentSavedOverItsFileKeepsTheOldOne)
{
    class Document final : public cDocument
    {
    };
    const QString target = filePath(QStringLiteral("Job.sess2"));
    ASSERT_TRUE(writeAll(target, "old session"));
    fill();
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    Document doc;
    EXPECT_EQ(doc.smartSave(QString(), target, QByteArray(500, 's'), QStringLiteral("sessDoc")), QString());
    EXPECT_EQ(readAll(target), QByteArray("old session"));
    EXPECT_EQ(besideFiller(m_folder), QStringList{QStringLiteral("Job.sess2")});
    ASSERT_EQ(messages.messageTexts().size(), 1);
    const QString said = messages.messageTexts().first();
    // What failed is the writing: no step is named that was not taken.
    EXPECT_TRUE(said.startsWith(QStringLiteral("Error saving document.\nCannot write \"Job.sess2\"")))
        << qPrintable(said);
    EXPECT_TRUE(said.endsWith(kNoSpace + QStringLiteral("\nThe file on disk is unchanged.")))
        << qPrintable(said);
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDisk,
                         ::testing::Values(DiskCase{"noByteLeft", false, 0}, DiskCase{"someBytesLeft", false, 7},
                                           DiskCase{"tmpfs", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Part of the file fits (a page of 4 KB is free): the write that cannot go
// on says why, as one that finds no room at all does.
TEST(SafeFileWriter, aWriteOfWhichOnlyPartFitsGivesTheSystemsReason)
{
    FullTmpfs tmpfs;
    if (!tmpfs.ok())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    ASSERT_TRUE(tmpfs.fill(4096));
    for (const qsizetype size : {7 * 1024, 14 * 1024, 300 * 1024}) {
        const QString path = tmpfs.filePath(QStringLiteral("first.sess2"));
        QString error;
        EXPECT_FALSE(SafeFileWriter::writeFile(path, QByteArray(size, 'x'), &error)) << size;
        EXPECT_TRUE(error.endsWith(kNoSpace)) << size << ": " << qPrintable(error);
        EXPECT_EQ(besideFiller(tmpfs.path()), QStringList()) << size;
    }
    // The page is free again: a file that fits is written.
    EXPECT_TRUE(SafeFileWriter::writeFile(tmpfs.filePath(QStringLiteral("small.txt")), QByteArray(3000, 's')));
}

TEST(SafeFileWriter, replacesTheTargetWholeKeepingItsPermissionsAndLinks)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(writeAll(real, "old"));
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(real, link));

    QString error;
    ASSERT_TRUE(SafeFileWriter::writeFile(link, "new contents", &error)) << qPrintable(error);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), QByteArray("new contents"));
    // Owner, group and others' bits (the "user" bits only repeat the owner's).
    const QFileDevice::Permissions mode = QFile::permissions(real) & QFileDevice::Permissions(0x7077);
    EXPECT_EQ(mode, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{QStringLiteral("link.txt"), QStringLiteral("real.txt")}));

    // A folder where the file should go is no file to replace.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder"))));
    EXPECT_FALSE(SafeFileWriter::writeFile(dir.filePath(QStringLiteral("folder")), "x", &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write \"folder\""))) << qPrintable(error);

    // A write dropped before its commit leaves nothing.
    {
        SafeFileWriter out(dir.filePath(QStringLiteral("dropped.txt")));
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write("half"));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("dropped.txt"))));
    EXPECT_EQ(entriesOf(dir.path()).size(), 3);
}

// A write through a link to a file that does not exist yet makes the file
// where the system resolves the link: through a chain of links, through a
// linked folder followed by "..", by a text relative to the link's folder or
// from the root. The links stay links, and nothing is left beside them.
TEST(SafeFileWriter, aWriteThroughALinkToAMissingFileMakesItWhereTheLinkLeads)
{
    struct Case
    {
        const char* name;
        const char* linkText; // the link "set/table.txt"
        const char* lands;    // where the file is made
    };
    // In the work folder: set/, store/, store/deep/inner/, store/up -> deep/inner,
    // set/next.txt -> ../store/chained.txt.
    const Case cases[] = {
        {"relative to the link's folder", "../store/relative.txt", "store/relative.txt"},
        {"from the root", "@/store/absolute.txt", "store/absolute.txt"},
        {"through a linked folder and \"..\"", "../store/up/../landed.txt", "store/deep/landed.txt"},
        {"through a chain of links", "next.txt", "store/chained.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString work = dir.path();
        ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/set")));
        ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/store/deep/inner")));
        ASSERT_TRUE(QFile::link(QStringLiteral("deep/inner"), work + QStringLiteral("/store/up")));
        ASSERT_TRUE(
            QFile::link(QStringLiteral("../store/chained.txt"), work + QStringLiteral("/set/next.txt")));
        QString text = QString::fromUtf8(c.linkText);
        if (text.startsWith(u'@'))
            text = work + text.mid(1);
        const QString link = work + QStringLiteral("/set/table.txt");
        ASSERT_TRUE(QFile::link(text, link));

        QString error;
        ASSERT_TRUE(SafeFileWriter::writeFile(link, "new table", &error)) << qPrintable(error);
        EXPECT_EQ(readAll(work + u'/' + QString::fromUtf8(c.lands)), QByteArray("new table"));
        char kept[512] = {};
        EXPECT_EQ(
            QByteArray(kept, int(::readlink(QFile::encodeName(link).constData(), kept, sizeof kept - 1))),
            QFile::encodeName(text));
        EXPECT_TRUE(QFileInfo(work + QStringLiteral("/set/next.txt")).isSymLink());
        // Links that lead nowhere are "system" entries to QDir.
        EXPECT_EQ(
            QDir(work + QStringLiteral("/set"))
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{QStringLiteral("next.txt"), QStringLiteral("table.txt")}));
        EXPECT_EQ(entriesOf(work), (QStringList{QStringLiteral("set"), QStringLiteral("store")}));
        QDirIterator all(work, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        while (all.hasNext())
            EXPECT_FALSE(all.next().contains(u".tonvale2-")) << qPrintable(all.filePath());
    }
}

// A folder marked append-only takes new names but gives none up, and one
// marked immutable takes none: a save into either is refused before a new
// file is made beside the target (where it could never be removed), saying
// why, whether the file is there or not, and the old file stays.
TEST(SafeFileWriter, aFolderMarkedAppendOnlyOrImmutableIsRefusedBeforeAnythingIsWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "marking a folder append-only or immutable needs root";
    for (const int flag : {kAppendOnlyFlag, kImmutableFlag}) {
        for (const bool exists : {true, false}) {
            SCOPED_TRACE(std::string(flag == kAppendOnlyFlag ? "append-only" : "immutable") +
                         (exists ? ", over a file" : ", a new file"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString folder = dir.filePath(QStringLiteral("jobs"));
            const QString file = folder + QStringLiteral("/job.sess2");
            ASSERT_TRUE(QDir().mkpath(folder));
            if (exists) {
                ASSERT_TRUE(writeAll(file, "old"));
            }
            const FlagsTakenOff flagsTakenOff({folder});
            if (!setFileFlag(folder, flag))
                GTEST_SKIP() << "the temporary folder's file system takes no such flags";
            QString error;
            EXPECT_FALSE(SafeFileWriter::writeFile(file, "new", &error));
            EXPECT_TRUE(error.endsWith(flag == kAppendOnlyFlag
                                           ? u"(the folder \"jobs\" is marked append-only)"
                                           : u"(the folder \"jobs\" is marked immutable)"))
                << qPrintable(error);
            EXPECT_EQ(entriesOf(folder), exists ? QStringList{QStringLiteral("job.sess2")} : QStringList());
            if (exists) {
                EXPECT_EQ(readAll(file), QByteArray("old"));
            }
        }
    }
}

TEST(SafeFileWriter, theNextStartRemovesWhatDeadWritersLeftAndNothingOfLiveOnes)
{
    QTemporaryDir dir;
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForFinished(TestWait::kHungMs));
    const QString deadPid = QString::number(ended.processId());
    const QString ourPid = QString::number(QCoreApplication::applicationPid());
    const QString host = SafeFileWriter::ownerTag().section(u'-', 0, 0);

    // This process is writing a file right now.
    const QString target = dir.filePath(QStringLiteral("Job.sess2"));
    SafeFileWriter live(target);
    ASSERT_TRUE(live.open());
    ASSERT_TRUE(live.write("in progress"));
    const QStringList writing = entriesOf(dir.path());
    ASSERT_EQ(writing.size(), 1);
    EXPECT_TRUE(writing.first().startsWith(QStringLiteral("Job.sess2.tonvale2-") + SafeFileWriter::ownerTag() + u'-'))
        << qPrintable(writing.first());

    // What a killed save left, and names that are not for the taking.
    const QString dead = QStringLiteral("Job.sess2.tonvale2-%1-%2-Ab12Cd").arg(host, deadPid);
    const QStringList others{
        QStringLiteral("Other.sess2.tonvale2-0badc0de-%1-Ab12Cd").arg(deadPid), // another host's
        QStringLiteral("Job.sess2.tonvale2-%1-%2-Ab12Cd").arg(host, ourPid),    // a live process's
        QStringLiteral("Job.sess2.Ab12Cd"),                                     // not ours
        QStringLiteral("Job.sess2"),
    };
    const QStringList placed = QStringList(others) << dead;
    for (const QString& name : placed)
        ASSERT_TRUE(writeAll(dir.filePath(name), "x"));
    EXPECT_TRUE(SafeFileWriter::isAbandonedName(dead));
    EXPECT_EQ(SafeFileWriter::removeAbandonedFiles({dir.path(), dir.path() + QStringLiteral("/."),
                                                    dir.filePath(QStringLiteral("gone"))}),
              1);
    QStringList left = QStringList(others) << writing.first();
    left.sort();
    EXPECT_EQ(entriesOf(dir.path()), left);
    ASSERT_TRUE(live.commit());
    EXPECT_EQ(readAll(target), QByteArray("in progress"));

    // Private folders in the temporary folder: those of ended processes go.
    QTemporaryDir temp;
    // A folder made from the template, as the report makes it: the same name
    // with a dead process's id would be taken, its own is not.
    QTemporaryDir made(SafeFileWriter::tempFolderTemplate(QStringLiteral("report")));
    ASSERT_TRUE(made.isValid());
    const QString mine = QFileInfo(made.path()).fileName();
    EXPECT_TRUE(mine.startsWith(QStringLiteral("tonvale2-report-") + SafeFileWriter::ownerTag() + u'-'));
    EXPECT_FALSE(SafeFileWriter::isAbandonedName(mine));
    EXPECT_TRUE(SafeFileWriter::isAbandonedName(QString(mine).replace(u'-' + ourPid + u'-', u'-' + deadPid + u'-')));
    const QString deadFolder = QStringLiteral("tonvale2-report-%1-%2-Zz9Yy8").arg(host, deadPid);
    const QStringList keptFolders{
        QStringLiteral("tonvale2-previews-%1-%2-Zz9Yy8").arg(host, ourPid),
        QStringLiteral("tonvale2-report-0badc0de-%1-Zz9Yy8").arg(deadPid),
        QStringLiteral("tonvale2-report-Zz9Yy8"),
    };
    const QStringList folders = QStringList(keptFolders) << deadFolder;
    for (const QString& name : folders) {
        ASSERT_TRUE(QDir().mkpath(temp.filePath(name)));
        ASSERT_TRUE(writeAll(temp.filePath(name + QStringLiteral("/img1.png")), "png"));
    }
    EXPECT_EQ(SafeFileWriter::removeAbandonedTempFolders(temp.path()), 1);
    QStringList keptSorted = keptFolders;
    keptSorted.sort();
    EXPECT_EQ(entriesOf(temp.path()), keptSorted);
}

// While a write is under way its folder is named in this process's record;
// the next start cleans the folders that the records of dead processes
// name, and leaves those of live ones.
TEST(SafeFileWriter, theRecordOfWritesInProgressLeadsTheNextStartToTheirFolders)
{
    QTemporaryDir dir;
    const QString records = dir.filePath(QStringLiteral("records"));
    const QString jobs = dir.filePath(QStringLiteral("jobs"));
    const QString others = dir.filePath(QStringLiteral("others"));
    ASSERT_TRUE(QDir().mkpath(jobs));
    ASSERT_TRUE(QDir().mkpath(others));
    ScopedWriteRecords recorded(records);
    const QString mine = records + QStringLiteral("/writes-") + SafeFileWriter::ownerTag();
    {
        SafeFileWriter a(jobs + QStringLiteral("/a.txt"));
        SafeFileWriter b(jobs + QStringLiteral("/b.txt"));
        SafeFileWriter c(others + QStringLiteral("/c.txt"));
        ASSERT_TRUE(a.open());
        EXPECT_EQ(readAll(mine), QFile::encodeName(jobs) + '\n');
        ASSERT_TRUE(b.open());
        ASSERT_TRUE(c.open());
        EXPECT_EQ(readAll(mine), QFile::encodeName(jobs) + '\n' + QFile::encodeName(others) + '\n');
        ASSERT_TRUE(a.commit());
        c.cancel();
        EXPECT_EQ(readAll(mine), QFile::encodeName(jobs) + '\n'); // b is still under way
        ASSERT_TRUE(b.commit());
        EXPECT_FALSE(QFileInfo::exists(mine));
    }
    EXPECT_EQ(entriesOf(records), QStringList());

    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForFinished(TestWait::kHungMs));
    const QString host = SafeFileWriter::ownerTag().section(u'-', 0, 0);
    const QString deadTag = host + u'-' + QString::number(ended.processId());
    const QString liveTag = host + u'-' + QString::number(::getppid());
    // What the dead process left in both folders; only its record names jobs.
    const QString leftInJobs = QStringLiteral("a.txt.tonvale2-%1-Ab12Cd").arg(deadTag);
    const QString leftInOthers = QStringLiteral("c.txt.tonvale2-%1-Ab12Cd").arg(deadTag);
    ASSERT_TRUE(writeAll(jobs + u'/' + leftInJobs, "half"));
    ASSERT_TRUE(writeAll(others + u'/' + leftInOthers, "half"));
    ASSERT_TRUE(QDir().mkpath(records));
    const QString deadRecord = QStringLiteral("writes-") + deadTag;
    const QString liveRecord = QStringLiteral("writes-") + liveTag;
    ASSERT_TRUE(writeAll(records + u'/' + deadRecord,
                         QFile::encodeName(jobs) + "\nnot a folder\n" + QFile::encodeName(dir.filePath(QStringLiteral("gone"))) + '\n'));
    ASSERT_TRUE(writeAll(records + u'/' + liveRecord, QFile::encodeName(others) + '\n'));
    // A record cut short by a kill.
    const QString cutShort = deadRecord + QStringLiteral(".tonvale2-%1-Zz9Yy8").arg(deadTag);
    ASSERT_TRUE(writeAll(records + u'/' + cutShort, "/"));

    EXPECT_EQ(SafeFileWriter::removeAbandonedWrites(records, {}), 2);
    EXPECT_EQ(entriesOf(jobs), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(entriesOf(others), (QStringList{QStringLiteral("c.txt.tonvale2-%1-Ab12Cd").arg(deadTag)}));
    EXPECT_EQ(entriesOf(records), QStringList{liveRecord});
}
