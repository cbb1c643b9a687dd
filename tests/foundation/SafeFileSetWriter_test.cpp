// SPDX-License-Identifier: GPL-3.0-or-later
// A set of files written into the folder the user chose: the folder stays
// that folder, and a file of the set that is a link is written through to
// its target. What a kill leaves is the export tests' part
// (tests/export/ChannelTablesKilled_test.cpp).
#include "FileBytes.h"
#include "WriteProtection.h"

#include "foundation/AppServices.h"
#include "foundation/SafeFileSetWriter.h"
#include "foundation/SafeFileWriter.h"
#include "support/BindMount.h"
#include "support/FullDisk.h"
#include "support/RecordingUserMessages.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QList<SafeFileSetWriter::File> setOfTables(const QByteArray& tag)
{
    QList<SafeFileSetWriter::File> files;
    for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"})
        files.append({QStringLiteral("set %1.txt").arg(QLatin1String(ink)), tag + ' ' + ink + '\n'});
    return files;
}

struct stat statOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << qPrintable(path);
    return st;
}

// Reads a file through an open descriptor of its folder, as a program
// working in that folder (a shell, a folder watcher) reaches it.
QByteArray readAt(int folderFd, const QString& name)
{
    const int fd = ::openat(folderFd, QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    QByteArray bytes;
    char buffer[256];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

} // namespace

// A group's hot folder (setgid, mode 2775, an extended attribute) keeps its
// inode, owner, group, mode and attributes through a write, whether it was
// empty, held an earlier set only, or the user's files too; a program inside
// the folder sees the new set there. Root gives the folder to another group
// ("daemon"); a normal user's folder has the user's own group.
TEST(SafeFileSetWriter, theFolderTheUserChoseStaysThatFolder)
{
    const bool root = ::geteuid() == 0;
    const group* daemon = ::getgrnam("daemon");
    if (root) {
        ASSERT_NE(daemon, nullptr) << "the tests expect the system's group \"daemon\"";
    }
    const gid_t folderGroup = root ? daemon->gr_gid : ::getegid();
    bool attributesTried = false;

    struct Case
    {
        const char* name;
        bool earlierSet;
        bool usersFile;
    };
    const Case cases[] = {
        {"an empty folder", false, false},
        {"a folder of an earlier set only", true, false},
        {"an earlier set beside the user's file", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("hot folder"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray folderName = QFile::encodeName(folder);
        ASSERT_EQ(::chown(folderName.constData(), ::geteuid(), folderGroup), 0);
        ASSERT_EQ(::chmod(folderName.constData(), 02775), 0);
        // Some file systems (tmpfs before Linux 6.6) keep no user attributes.
        const bool attributes = ::setxattr(folderName.constData(), "user.press", "4", 1, 0) == 0;
        if (!attributes) {
            ASSERT_EQ(errno, ENOTSUP) << std::strerror(errno);
        }
        attributesTried = attributesTried || attributes;
        if (c.earlierSet) {
            ASSERT_TRUE(SafeFileSetWriter::write(folder, setOfTables("old")));
        }
        if (c.usersFile) {
            ASSERT_TRUE(writeAll(folder + QStringLiteral("/notes.txt"), "mine"));
        }
        const struct stat before = statOf(folder);
        const int inside = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(inside, 0);

        QString error;
        EXPECT_TRUE(SafeFileSetWriter::write(folder, setOfTables("new"), &error)) << qPrintable(error);

        const struct stat after = statOf(folder);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_dev, before.st_dev);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, folderGroup);
        EXPECT_EQ(after.st_mode & 07777, 02775u);
        if (attributes) {
            char value[8] = {};
            EXPECT_EQ(::getxattr(folderName.constData(), "user.press", value, sizeof value), 1);
            EXPECT_EQ(value[0], '4');
        }
        for (const SafeFileSetWriter::File& file : setOfTables("new")) {
            EXPECT_EQ(readAt(inside, file.name), file.bytes) << qPrintable(file.name);
            // Files made in a setgid folder belong to its group.
            EXPECT_EQ(statOf(folder + u'/' + file.name).st_gid, folderGroup) << qPrintable(file.name);
        }
        ::close(inside);
        QStringList expected{QStringLiteral("set Black.txt"), QStringLiteral("set Cyan.txt"),
                             QStringLiteral("set Magenta.txt"), QStringLiteral("set Yellow.txt")};
        if (c.usersFile)
            expected.insert(0, QStringLiteral("notes.txt"));
        EXPECT_EQ(entriesOf(folder), expected);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("hot folder")});
    }
    if (!root)
        GTEST_SKIP() << "giving a folder to another group needs root: the folder had the user's own group"
                     << (attributesTried ? "" : "; this file system keeps no extended attributes");
    if (!attributesTried)
        GTEST_SKIP() << "this file system keeps no extended attributes: the folder's attribute was not tried";
}

namespace {

// A table that is a link (to a RIP's curve file elsewhere) stays a link:
// its target gets the new table, replaced whole with its permissions, and
// nothing of the write is left beside it. `ripFolder` is where the target
// is; "" for a folder beside the set's.
void expectWrittenThroughALink(const QString& ripFolder, bool usersFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("set"));
    const QString rip = ripFolder.isEmpty() ? dir.filePath(QStringLiteral("rip")) : ripFolder;
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(rip));
    ASSERT_TRUE(SafeFileSetWriter::write(folder, setOfTables("old")));
    const QString target = rip + QStringLiteral("/cyan.crv");
    const QString link = folder + QStringLiteral("/set Cyan.txt");
    ASSERT_TRUE(writeAll(target, "the RIP's cyan"));
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(target, link));
    if (usersFile) {
        ASSERT_TRUE(writeAll(folder + QStringLiteral("/notes.txt"), "mine"));
    }
    const ino_t folderInode = statOf(folder).st_ino;

    QString error;
    EXPECT_TRUE(SafeFileSetWriter::write(folder, setOfTables("new"), &error)) << qPrintable(error);

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(readAll(target), QByteArray("new Cyan\n"));
    EXPECT_EQ(QFile::permissions(target) & QFileDevice::Permissions(0x7077),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    for (const SafeFileSetWriter::File& file : setOfTables("new"))
        EXPECT_EQ(readAll(folder + u'/' + file.name), file.bytes) << qPrintable(file.name);
    EXPECT_EQ(statOf(folder).st_ino, folderInode);
    EXPECT_EQ(entriesOf(rip), QStringList{QStringLiteral("cyan.crv")});
    EXPECT_EQ(entriesOf(folder).size(), usersFile ? 5 : 4);
}

} // namespace

TEST(SafeFileSetWriter, aLinkedFileIsWrittenThroughToItsTarget)
{
    {
        SCOPED_TRACE("to this file system");
        expectWrittenThroughALink(QString(), false);
    }
    {
        SCOPED_TRACE("beside the user's file");
        expectWrittenThroughALink(QString(), true);
    }
}

TEST(SafeFileSetWriter, aLinkedFileIsWrittenThroughToItsTargetOnAnotherFileSystem)
{
    FullTmpfs otherFileSystem;
    if (!otherFileSystem.ok())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    expectWrittenThroughALink(otherFileSystem.filePath(QStringLiteral("rip")), false);
}

// A link whose target cannot be replaced (its folder is read-only, or it is
// a folder) fails the whole set before any file changes: the link, its
// target and the other tables stay as they were.
TEST(SafeFileSetWriter, aLinkedFileThatCannotBeReplacedKeepsTheWholeSet)
{
    struct Case
    {
        const char* name;
        bool toFolder;
        const char* reason;
    };
    const Case cases[] = {
        {"the target's folder is read-only", false, "Permission denied"},
        {"the link leads to a folder", true, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("set"));
        const QString rip = dir.filePath(QStringLiteral("rip"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(rip));
        ASSERT_TRUE(SafeFileSetWriter::write(folder, setOfTables("old")));
        const QString target = rip + (c.toFolder ? QStringLiteral("/curves") : QStringLiteral("/cyan.crv"));
        const QString link = folder + QStringLiteral("/set Cyan.txt");
        if (c.toFolder) {
            ASSERT_TRUE(QDir().mkpath(target));
        } else {
            ASSERT_TRUE(writeAll(target, "the RIP's cyan"));
        }
        ASSERT_TRUE(QFile::remove(link));
        ASSERT_TRUE(QFile::link(target, link));
        ASSERT_TRUE(QFile::setPermissions(rip, QFile::ReadOwner | QFile::ExeOwner));

        bool written = false;
        QString error;
        {
            ScopedFilePermissionsApply permissionsCount; // also for root
            written = SafeFileSetWriter::write(folder, setOfTables("new"), &error);
        }
        ASSERT_TRUE(QFile::setPermissions(rip, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        EXPECT_FALSE(written);
        EXPECT_TRUE(error.endsWith(QLatin1String(c.reason))) << qPrintable(error);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        if (!c.toFolder) {
            EXPECT_EQ(readAll(target), QByteArray("the RIP's cyan"));
        }
        for (const SafeFileSetWriter::File& file : setOfTables("old")) {
            if (file.name != u"set Cyan.txt") {
                EXPECT_EQ(readAll(folder + u'/' + file.name), file.bytes) << qPrintable(file.name);
            }
        }
        EXPECT_EQ(entriesOf(folder).size(), 4);
        EXPECT_EQ(entriesOf(rip).size(), 1);
    }
}

namespace {

bool giveTo(const QString& path, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::lchown(name.constData(), owner, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

constexpr uid_t kNobody = 65534;

gid_t daemonGroup()
{
    const group* daemon = ::getgrnam("daemon");
    return daemon ? daemon->gr_gid : gid_t(1);
}

// A folder that holds a set of an earlier export ("old Cyan" ...), the
// state a case gives it, and then the write of a new set.
struct FolderStateCase
{
    const char* name;
    // Makes the folder's state: `folder` holds the old set, `rip` is an
    // empty folder beside it for links' targets.
    std::function<void(const QString& folder, const QString& rip)> arrange;
    // At each step of the write, with the folder.
    std::function<void(const QString& step, const QString& folder)> atStep;
    bool written;
    std::vector<const char*> errorHas; // texts of the error
    bool unchanged;                    // the folder holds what it held before
    std::vector<const char*> nowNew;   // tables new after a write that failed
    // Capabilities lowered while root writes, so that the rules of a normal
    // user count (the file permissions, the sticky folder's, chown's).
    std::vector<int> lowered;
    // More to check afterwards.
    std::function<void(const QString& folder, const QString& rip)> check;
};

QByteArray tableBytes(const QString& folder, const QString& name)
{
    return readAll(folder + u'/' + name);
}

// The hidden folder a write makes in the set's folder, or "".
QString newSetFolderIn(const QString& folder)
{
    const QStringList found = QDir(folder).entryList({QStringLiteral(".new set.tonvale2-*")},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    return found.isEmpty() ? QString() : folder + u'/' + found.front();
}

void runFolderStateCase(const FolderStateCase& c)
{
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("hot folder"));
    const QString rip = dir.filePath(QStringLiteral("rip"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(rip));
    const FlagsTakenOff flagsTakenOff({folder, rip});
    ASSERT_TRUE(SafeFileSetWriter::write(folder, setOfTables("old")));
    c.arrange(folder, rip);
    if (testing::Test::HasFatalFailure())
        return;
    QList<QByteArray> before;
    for (const SafeFileSetWriter::File& file : setOfTables("new"))
        before.append(tableBytes(folder, file.name));
    const QStringList folderBefore = entriesOf(folder);
    const QStringList ripBefore = entriesOf(rip);

    bool written = false;
    bool unchanged = false;
    QString error;
    {
        const AppServices previous = AppServices::change([&c, &folder](AppServices& s) {
            if (c.atStep)
                s.writeSteps = [&c, &folder](const QString& step) { c.atStep(step, folder); };
        });
        ScopedFilePermissionsApply permissions(c.lowered);
        written = SafeFileSetWriter::write(folder, setOfTables("new"), &error, &unchanged);
        AppServices::change([&previous](AppServices& s) { s.writeSteps = previous.writeSteps; });
    }

    EXPECT_EQ(written, c.written) << qPrintable(error);
    for (const char* text : c.errorHas)
        EXPECT_TRUE(error.contains(QString::fromUtf8(text))) << text << "\n" << qPrintable(error);
    const QList<SafeFileSetWriter::File> fresh = setOfTables("new");
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        const bool isNew = c.written || std::any_of(c.nowNew.begin(), c.nowNew.end(), [&](const char* n) {
                               return fresh[i].name == QString::fromUtf8(n);
                           });
        EXPECT_EQ(tableBytes(folder, fresh[i].name), isNew ? fresh[i].bytes : before[i])
            << qPrintable(fresh[i].name);
    }
    if (!c.written) {
        EXPECT_EQ(unchanged, c.unchanged);
    }
    // Nothing hidden stays behind, in the folder or beside a link's target.
    EXPECT_EQ(entriesOf(folder), folderBefore);
    EXPECT_EQ(entriesOf(rip), ripBefore);
    if (c.check)
        c.check(folder, rip);
}

// Replaces a table by a link to `target` (made with `bytes` when missing).
void linkTable(const QString& folder, const char* table, const QString& target, const QByteArray& bytes = {})
{
    if (!bytes.isEmpty()) {
        ASSERT_TRUE(writeAll(target, bytes));
    }
    const QString link = folder + u'/' + QString::fromUtf8(table);
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(target, link));
}

} // namespace

// A set that cannot all be replaced is refused before anything changes, or,
// when a replacement still fails midway, put back whole; either way the
// error names the file and why, and nothing hidden stays behind. Two tables
// that lead to one file are refused, naming both; a read-only table is
// refused as a plain file and behind a link alike, as a save refuses it.
// These cases need no rights beyond a normal user's.
TEST(SafeFileSetWriter, aSetThatCannotAllBeReplacedLeavesTheOldSetWhole)
{
    const auto dropNewCopy = [](const char* table) {
        return [table](const QString& step, const QString& folder) {
            if (step == QStringLiteral("move ") + QString::fromUtf8(table)) {
                ASSERT_TRUE(QFile::remove(newSetFolderIn(folder) + u'/' + QString::fromUtf8(table)));
            }
        };
    };
    const FolderStateCase cases[] = {
        {"a replacement that fails midway", [](const QString&, const QString&) {}, dropNewCopy("set Yellow.txt"),
         false, {"\"set Yellow.txt\"", "No such file or directory"}, true, {}, {}, {}},
        {"a replacement that fails midway, and an old table that cannot be put back",
         [](const QString&, const QString&) {},
         [drop = dropNewCopy("set Yellow.txt")](const QString& step, const QString& folder) {
             drop(step, folder);
             if (step == u"put back set Cyan.txt") {
                 ASSERT_TRUE(
                     QFile::remove(newSetFolderIn(folder) + QStringLiteral("/.tonvale2 old set/set Cyan.txt")));
             }
         },
         false,
         {"\"set Yellow.txt\"", "The old \"set Cyan.txt\" could not be put back",
          "holds the new \"set Cyan.txt\" and the old \"set Magenta.txt\", \"set Yellow.txt\", \"set Black.txt\""},
         false, {"set Cyan.txt"}, {}, {}},
        {"a replacement of a linked table that fails midway",
         [](const QString& folder, const QString& rip) {
             linkTable(folder, "set Cyan.txt", rip + QStringLiteral("/cyan.crv"), "the RIP's cyan");
         },
         dropNewCopy("set Black.txt"), false, {"\"set Black.txt\""}, true, {}, {}, {}},
        {"two links to one file",
         [](const QString& folder, const QString& rip) {
             linkTable(folder, "set Cyan.txt", rip + QStringLiteral("/shared.crv"), "shared");
             linkTable(folder, "set Magenta.txt", rip + QStringLiteral("/shared.crv"));
         },
         {}, false, {"\"set Magenta.txt\"", "the same file as \"set Cyan.txt\""}, true, {}, {}, {}},
        {"a table linked to a sibling table",
         [](const QString& folder, const QString&) {
             linkTable(folder, "set Yellow.txt", QStringLiteral("set Magenta.txt"));
         },
         {}, false, {"\"set Yellow.txt\"", "the same file as \"set Magenta.txt\""}, true, {}, {}, {}},
        {"a table linked to a sibling that the set makes",
         [](const QString& folder, const QString&) {
             ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/set Black.txt")));
             linkTable(folder, "set Cyan.txt", QStringLiteral("set Black.txt"));
         },
         {}, false, {"\"set Black.txt\"", "the same file as \"set Cyan.txt\""}, true, {}, {}, {}},
        {"a read-only table",
         [](const QString& folder, const QString&) {
             ASSERT_TRUE(QFile::setPermissions(folder + QStringLiteral("/set Yellow.txt"), QFile::ReadOwner));
         },
         {}, false, {"\"set Yellow.txt\"", "Permission denied"}, true, {}, {}, {}},
        {"a read-only table behind a link",
         [](const QString& folder, const QString& rip) {
             linkTable(folder, "set Yellow.txt", rip + QStringLiteral("/yellow.crv"), "the RIP's yellow");
             ASSERT_TRUE(QFile::setPermissions(rip + QStringLiteral("/yellow.crv"), QFile::ReadOwner));
         },
         {}, false, {"\"set Yellow.txt\"", "Permission denied"}, true, {}, {}, {}},
    };
    for (const FolderStateCase& c : cases)
        runFolderStateCase(c);
}

namespace {

// Two paths to one file, in `work` beside the set's folder `folder`: the
// table "set Cyan.txt" is a link to the first (or, when it is "", the table
// itself is that file) and "set Magenta.txt" a link to the second.
struct TwoPaths
{
    QString first;
    QString second;
};

struct SpellingCase
{
    const char* name;
    std::function<TwoPaths(const QString& work, const QString& folder,
                           std::vector<std::unique_ptr<ScopedBindMount>>& mounts)>
        arrange;
};

// Each spelling, with the file there (it holds "shared") and missing (the
// write would make it): the set is refused before anything is written,
// naming both tables, and nothing changes, in the folder or where the links
// lead.
void expectRefusedForEachSpelling(const std::vector<SpellingCase>& spellings)
{
    for (const SpellingCase& s : spellings) {
        for (const bool exists : {true, false}) {
            SCOPED_TRACE(std::string(s.name) + (exists ? ", the file there" : ", the file missing"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString folder = dir.filePath(QStringLiteral("set"));
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(SafeFileSetWriter::write(folder, setOfTables("old")));
            std::vector<std::unique_ptr<ScopedBindMount>> mounts; // gone before the folder
            const TwoPaths paths = s.arrange(dir.path(), folder, mounts);
            for (const auto& mount : mounts)
                ASSERT_TRUE(mount->ok());
            const QString cyan = folder + QStringLiteral("/set Cyan.txt");
            const QString shared = paths.first.isEmpty() ? cyan : paths.first;
            if (!paths.first.isEmpty()) {
                ASSERT_TRUE(QFile::remove(cyan));
                ASSERT_TRUE(QFile::link(paths.first, cyan));
            }
            ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/set Magenta.txt")));
            ASSERT_TRUE(QFile::link(paths.second, folder + QStringLiteral("/set Magenta.txt")));
            if (exists) {
                ASSERT_TRUE(writeAll(shared, "shared"));
            } else {
                ASSERT_TRUE(!QFileInfo::exists(shared) || QFile::remove(shared));
            }
            const QStringList entries = entriesOf(folder);
            const QStringList around = entriesOf(QFileInfo(shared).absolutePath());

            QString error;
            EXPECT_FALSE(SafeFileSetWriter::write(folder, setOfTables("new"), &error));
            EXPECT_TRUE(error.contains(u"\"set Magenta.txt\"") &&
                        error.contains(u"the same file as \"set Cyan.txt\""))
                << qPrintable(error);
            EXPECT_EQ(entriesOf(folder), entries);
            EXPECT_EQ(entriesOf(QFileInfo(shared).absolutePath()), around);
            EXPECT_EQ(readAll(shared), exists ? QByteArray("shared") : QByteArray("<unreadable>"));
            for (const char* table : {"set Yellow.txt", "set Black.txt"})
                EXPECT_EQ(readAll(folder + u'/' + QString::fromUtf8(table)),
                          "old " + QByteArray(table + 4).chopped(4) + '\n');
        }
    }
}

} // namespace

// Paths that need no rights beyond a normal user's: a linked folder, a link
// through a linked folder and "..", a link given relative to its folder.
TEST(SafeFileSetWriter, tablesThatReachOneFileByPathsSpelledDifferentlyAreRefused)
{
    const auto linkedStore = [](const QString& work) {
        // store/d1, and store/d2 a link to it.
        EXPECT_TRUE(QDir().mkpath(work + QStringLiteral("/store/d1")));
        EXPECT_TRUE(QFile::link(QStringLiteral("d1"), work + QStringLiteral("/store/d2")));
    };
    expectRefusedForEachSpelling({
        {"through a linked folder",
         [linkedStore](const QString& work, const QString&, auto&) {
             linkedStore(work);
             return TwoPaths{work + QStringLiteral("/store/d1/new.txt"),
                             work + QStringLiteral("/store/d2/new.txt")};
         }},
        {"through a linked folder and \"..\"",
         [linkedStore](const QString& work, const QString&, auto&) {
             linkedStore(work);
             // store/up leads two folders down: "up/../.." is store, not work.
             EXPECT_TRUE(QDir().mkpath(work + QStringLiteral("/store/deep/inner")));
             EXPECT_TRUE(QFile::link(QStringLiteral("deep/inner"), work + QStringLiteral("/store/up")));
             EXPECT_TRUE(QDir().mkpath(work + QStringLiteral("/d1")));
             return TwoPaths{work + QStringLiteral("/store/d1/new.txt"),
                             work + QStringLiteral("/store/up/../../d1/new.txt")};
         }},
        {"a link relative to its folder and one from the root",
         [](const QString& work, const QString&, auto&) {
             EXPECT_TRUE(QDir().mkpath(work + QStringLiteral("/store")));
             return TwoPaths{work + QStringLiteral("/store/new.txt"), QStringLiteral("../store/new.txt")};
         }},
        {"a link to the set's own folder by a linked folder",
         [](const QString& work, const QString& folder, auto&) {
             EXPECT_TRUE(QFile::link(folder, work + QStringLiteral("/set alias")));
             return TwoPaths{QString(), work + QStringLiteral("/set alias/set Cyan.txt")};
         }},
    });
}

// Two tables that are two names of one file (hard links) are two names:
// each is replaced by its own rename and gets its own table.
TEST(SafeFileSetWriter, tablesThatAreTwoNamesOfOneFileGetATableEach)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("set"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(SafeFileSetWriter::write(folder, setOfTables("old")));
    const QString magenta = folder + QStringLiteral("/set Magenta.txt");
    ASSERT_TRUE(QFile::remove(magenta));
    ASSERT_EQ(::link(QFile::encodeName(folder + QStringLiteral("/set Cyan.txt")).constData(),
                     QFile::encodeName(magenta).constData()),
              0);
    QString error;
    EXPECT_TRUE(SafeFileSetWriter::write(folder, setOfTables("new"), &error)) << qPrintable(error);
    for (const SafeFileSetWriter::File& file : setOfTables("new"))
        EXPECT_EQ(readAll(folder + u'/' + file.name), file.bytes) << qPrintable(file.name);
}

// Bind mounts: a folder mounted a second time elsewhere, and the set's own
// folder mounted a second time.
TEST(SafeFileSetWriter, tablesThatReachOneFileThroughABindMountAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << ScopedBindMount::needs();
    expectRefusedForEachSpelling({
        {"through a bind mount of the folder",
         [](const QString& work, const QString&, std::vector<std::unique_ptr<ScopedBindMount>>& mounts) {
             EXPECT_TRUE(QDir().mkpath(work + QStringLiteral("/store/a")));
             mounts.push_back(std::make_unique<ScopedBindMount>(work + QStringLiteral("/store/a"),
                                                                work + QStringLiteral("/store/b")));
             return TwoPaths{work + QStringLiteral("/store/a/new.txt"),
                             work + QStringLiteral("/store/b/new.txt")};
         }},
        {"through a bind mount of the set's own folder",
         [](const QString& work, const QString& folder,
            std::vector<std::unique_ptr<ScopedBindMount>>& mounts) {
             mounts.push_back(
                 std::make_unique<ScopedBindMount>(folder, work + QStringLiteral("/set mounted")));
             return TwoPaths{QString(), work + QStringLiteral("/set mounted/set Cyan.txt")};
         }},
    });
}

// The same for what only root can arrange: another user's table in a sticky
// folder, a link's target there, immutable and append-only tables, and
// tables of another group, which keep it, or are refused where the group
// cannot be given.
TEST(SafeFileSetWriter, tablesOfOtherUsersAndGroupsAreJudgedBeforeAnythingIsReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to other users and groups, and marking them immutable, needs root";
    {
        QTemporaryDir probeDir;
        const QString probe = probeDir.filePath(QStringLiteral("probe"));
        ASSERT_TRUE(writeAll(probe, "x"));
        if (!setFileFlag(probe, kImmutableFlag))
            GTEST_SKIP() << "the temporary folder's file system takes no immutable flag";
        ASSERT_TRUE(setFileFlag(probe, 0));
    }
    const gid_t daemon = daemonGroup();
    const auto keptGroup = [daemon](const char* what) {
        return [daemon, what](const QString& folder, const QString& rip) {
            const QString path = (*what == '/' ? rip : folder) + u'/' + QString::fromUtf8(what + (*what == '/'));
            const struct stat st = statOf(path);
            EXPECT_EQ(st.st_gid, daemon) << what;
            EXPECT_EQ(st.st_mode & 07777, 0640u) << what;
        };
    };
    const FolderStateCase cases[] = {
        {"another user's table in a sticky folder",
         [](const QString& folder, const QString&) {
             ASSERT_TRUE(giveTo(folder, kNobody, kNobody, 01777));
             ASSERT_TRUE(giveTo(folder + QStringLiteral("/set Yellow.txt"), kNobody, kNobody, 0666));
         },
         {}, false, {"\"set Yellow.txt\"", "belongs to another user"}, true, {}, {CAP_FOWNER}, {}},
        {"a linked table whose target is another user's in a sticky folder",
         [](const QString& folder, const QString& rip) {
             linkTable(folder, "set Magenta.txt", rip + QStringLiteral("/magenta.crv"), "the RIP's magenta");
             ASSERT_TRUE(giveTo(rip, kNobody, kNobody, 01777));
             ASSERT_TRUE(giveTo(rip + QStringLiteral("/magenta.crv"), kNobody, kNobody, 0666));
         },
         {}, false, {"\"set Magenta.txt\"", "belongs to another user"}, true, {}, {CAP_FOWNER}, {}},
        {"an immutable table",
         [](const QString& folder, const QString&) {
             ASSERT_TRUE(setFileFlag(folder + QStringLiteral("/set Yellow.txt"), kImmutableFlag));
         },
         {}, false, {"\"set Yellow.txt\"", "immutable"}, true, {}, {}, {}},
        {"an append-only table",
         [](const QString& folder, const QString&) {
             ASSERT_TRUE(setFileFlag(folder + QStringLiteral("/set Black.txt"), kAppendOnlyFlag));
         },
         {}, false, {"\"set Black.txt\"", "append-only"}, true, {}, {}, {}},
        // A folder that takes new names but gives none up: nothing could be
        // renamed in it, nor a hidden folder removed from it.
        {"an append-only folder",
         [](const QString& folder, const QString&) { ASSERT_TRUE(setFileFlag(folder, kAppendOnlyFlag)); }, {},
         false, {"\"set Cyan.txt\"", "the folder \"hot folder\" is marked append-only"}, true, {}, {}, {}},
        {"an append-only folder that lacks a table",
         [](const QString& folder, const QString&) {
             ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/set Magenta.txt")));
             ASSERT_TRUE(setFileFlag(folder, kAppendOnlyFlag));
         },
         {}, false, {"append-only"}, true, {}, {}, {}},
        {"an immutable folder",
         [](const QString& folder, const QString&) { ASSERT_TRUE(setFileFlag(folder, kImmutableFlag)); },
         {}, false, {"\"set Cyan.txt\"", "the folder \"hot folder\" is marked immutable"}, true, {}, {}, {}},
        {"a linked table whose target's folder is append-only",
         [](const QString& folder, const QString& rip) {
             linkTable(folder, "set Yellow.txt", rip + QStringLiteral("/yellow.crv"), "the RIP's yellow");
             ASSERT_TRUE(setFileFlag(rip, kAppendOnlyFlag));
         },
         {}, false, {"\"set Yellow.txt\"", "the folder \"rip\" is marked append-only"}, true, {}, {}, {}},
        {"a linked table whose missing target's folder is append-only",
         [](const QString& folder, const QString& rip) {
             linkTable(folder, "set Yellow.txt", rip + QStringLiteral("/yellow.crv"));
             ASSERT_TRUE(setFileFlag(rip, kAppendOnlyFlag));
         },
         {}, false, {"\"set Yellow.txt\"", "the folder \"rip\" is marked append-only"}, true, {}, {}, {}},
        {"a table of another group",
         [daemon](const QString& folder, const QString&) {
             ASSERT_TRUE(giveTo(folder + QStringLiteral("/set Yellow.txt"), 0, daemon, 0640));
         },
         {}, true, {}, true, {}, {}, keptGroup("set Yellow.txt")},
        {"a linked table whose target is of another group",
         [daemon](const QString& folder, const QString& rip) {
             linkTable(folder, "set Cyan.txt", rip + QStringLiteral("/cyan.crv"), "the RIP's cyan");
             ASSERT_TRUE(giveTo(rip + QStringLiteral("/cyan.crv"), 0, daemon, 0640));
         },
         {}, true, {}, true, {}, {}, keptGroup("/cyan.crv")},
        {"a table of a group that cannot be given",
         [daemon](const QString& folder, const QString&) {
             ASSERT_TRUE(giveTo(folder + QStringLiteral("/set Yellow.txt"), 0, daemon, 0640));
         },
         {}, false, {"\"set Yellow.txt\"", "group cannot be kept"}, true, {}, {CAP_CHOWN}, {}},
        {"a linked table whose target's group cannot be given",
         [daemon](const QString& folder, const QString& rip) {
             linkTable(folder, "set Cyan.txt", rip + QStringLiteral("/cyan.crv"), "the RIP's cyan");
             ASSERT_TRUE(giveTo(rip + QStringLiteral("/cyan.crv"), 0, daemon, 0640));
         },
         {}, false, {"\"set Cyan.txt\"", "group cannot be kept"}, true, {}, {CAP_CHOWN}, {}},
    };
    for (const FolderStateCase& c : cases)
        runFolderStateCase(c);
}

// A set's folder that is to be made in a folder marked append-only (it
// could be made there, but not renamed into place, nor removed) is refused
// before anything is made.
TEST(SafeFileSetWriter, aNewFolderInAnAppendOnlyFolderIsRefusedBeforeAnythingIsMade)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "marking a folder append-only needs root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString above = dir.filePath(QStringLiteral("jobs"));
    ASSERT_TRUE(QDir().mkpath(above));
    const FlagsTakenOff flagsTakenOff({above});
    if (!setFileFlag(above, kAppendOnlyFlag))
        GTEST_SKIP() << "the temporary folder's file system takes no append-only flag";
    QString error;
    EXPECT_FALSE(SafeFileSetWriter::write(above + QStringLiteral("/press 4"), setOfTables("new"), &error));
    EXPECT_TRUE(error.contains(u"\"press 4\"") &&
                error.contains(u"the folder \"jobs\" is marked append-only"))
        << qPrintable(error);
    EXPECT_EQ(entriesOf(above), QStringList());
}

// What a killed write left in the folder is finished (a set that was ready)
// or put back (a set that was being put back) by the next start; one that
// can be neither is told, kept, and tried again at the start after, without
// a second hidden folder.
TEST(SafeFileSetWriter, theNextStartFinishesOrPutsBackAPendingSetOrSaysSo)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    const QString pending = folder + QStringLiteral("/.new set.tonvale2-00000000-1-abcdef");
    const auto makePending = [&](const QByteArray& marker, const QByteArray& markerText) {
        ASSERT_TRUE(QDir().mkpath(pending + QStringLiteral("/.tonvale2 old set")));
        for (const SafeFileSetWriter::File& file : setOfTables("old")) {
            ASSERT_TRUE(writeAll(folder + u'/' + file.name, file.bytes));
            ASSERT_TRUE(writeAll(pending + QStringLiteral("/.tonvale2 old set/") + file.name, file.bytes));
        }
        ASSERT_TRUE(writeAll(pending + u'/' + QString::fromUtf8(marker), markerText));
    };
    const QStringList tables{QStringLiteral("set Black.txt"), QStringLiteral("set Cyan.txt"),
                             QStringLiteral("set Magenta.txt"), QStringLiteral("set Yellow.txt")};

    // Killed while the new tables were moved in: Cyan is in, the rest wait.
    makePending(".tonvale2 set ready", "set Cyan.txt\nset Magenta.txt\nset Yellow.txt\nset Black.txt\n");
    for (const SafeFileSetWriter::File& file : setOfTables("new"))
        ASSERT_TRUE(writeAll((file.name == u"set Cyan.txt" ? folder : pending) + u'/' + file.name, file.bytes));
    EXPECT_TRUE(SafeFileSetWriter::settleAbandonedFolder(pending));
    for (const SafeFileSetWriter::File& file : setOfTables("new"))
        EXPECT_EQ(readAll(folder + u'/' + file.name), file.bytes);
    EXPECT_EQ(entriesOf(folder), tables);

    // Killed while the old tables were put back: Cyan is back, Magenta new.
    makePending(".tonvale2 set undo", "+set Magenta.txt\n");
    ASSERT_TRUE(writeAll(folder + QStringLiteral("/set Magenta.txt"), "new Magenta\n"));
    EXPECT_TRUE(SafeFileSetWriter::settleAbandonedFolder(pending));
    for (const SafeFileSetWriter::File& file : setOfTables("old"))
        EXPECT_EQ(readAll(folder + u'/' + file.name), file.bytes);
    EXPECT_EQ(entriesOf(folder), tables);

    // Killed while it put back a table that was a link to a file the write
    // made through it: that file goes again, and the link stays.
    QTemporaryDir ripDir;
    ASSERT_TRUE(ripDir.isValid());
    const QString ripCyan = ripDir.filePath(QStringLiteral("cyan.crv"));
    makePending(".tonvale2 set undo", "-set Cyan.txt\n");
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/set Cyan.txt")));
    ASSERT_TRUE(QFile::link(ripCyan, folder + QStringLiteral("/set Cyan.txt")));
    ASSERT_TRUE(writeAll(ripCyan, "new Cyan\n"));
    EXPECT_TRUE(SafeFileSetWriter::settleAbandonedFolder(pending));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/set Cyan.txt")).isSymLink());
    EXPECT_EQ(entriesOf(ripDir.path()), QStringList());
    // A link that leads nowhere is a "system" entry to QDir.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                     QDir::Name),
              tables);
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/set Cyan.txt")));
    EXPECT_TRUE(messages.messageTexts().isEmpty());

    // A new table that cannot be moved in (a folder took its name): told,
    // kept, and finished at a later start.
    makePending(".tonvale2 set ready", "set Yellow.txt\n");
    ASSERT_TRUE(writeAll(pending + QStringLiteral("/set Yellow.txt"), "new Yellow\n"));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/set Yellow.txt")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/set Yellow.txt/in the way")));
    for (int start = 0; start < 2; ++start) {
        EXPECT_FALSE(SafeFileSetWriter::settleAbandonedFolder(pending));
        ASSERT_EQ(messages.messageTexts().size(), start + 1);
        EXPECT_TRUE(messages.messageTexts().back().contains(u"\"set Yellow.txt\""))
            << qPrintable(messages.messageTexts().back());
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral(".new set*")}, QDir::Dirs | QDir::Hidden).size(), 1);
    }
    ASSERT_TRUE(QDir(folder + QStringLiteral("/set Yellow.txt")).removeRecursively());
    EXPECT_TRUE(SafeFileSetWriter::settleAbandonedFolder(pending));
    EXPECT_EQ(readAll(folder + QStringLiteral("/set Yellow.txt")), QByteArray("new Yellow\n"));
    EXPECT_EQ(entriesOf(folder), tables);
}

namespace {

// Writes the new set into `folder` with `atStep` at each step of the write
// and `space` as the room each file has on the disk (either may be empty).
bool writeNewSetWith(const QString& folder, const std::function<void(const QString&)>& atStep,
                     const std::function<qint64(const QString&)>& space, QString* error, bool* unchanged)
{
    const AppServices previous = AppServices::change([&atStep, &space](AppServices& s) {
        s.writeSteps = atStep;
        s.diskSpace = space;
    });
    const bool written = SafeFileSetWriter::write(folder, setOfTables("new"), error, unchanged);
    AppServices::change([&previous](AppServices& s) {
        s.writeSteps = previous.writeSteps;
        s.diskSpace = previous.diskSpace;
    });
    return written;
}

// The tables the folder holds, as "old Cyan" or "new Cyan" (and so on).
// The owner tag a process of this machine had that has ended: the records
// and hidden folders of a write it was killed in.
QString tagOfAnEndedProcess()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    if (!ended.waitForFinished(TestWait::kHungMs))
        return {};
    return SafeFileWriter::ownerTag().section(u'-', 0, 0) + u'-' + QString::number(ended.processId());
}

QStringList tablesIn(const QString& folder)
{
    QStringList held;
    for (const SafeFileSetWriter::File& file : setOfTables("new"))
        held.append(QString::fromUtf8(readAll(folder + u'/' + file.name)).trimmed());
    return held;
}

const QStringList kOldTables{QStringLiteral("old Cyan"), QStringLiteral("old Magenta"),
                             QStringLiteral("old Yellow"), QStringLiteral("old Black")};
const QStringList kNewTables{QStringLiteral("new Cyan"), QStringLiteral("new Magenta"),
                             QStringLiteral("new Yellow"), QStringLiteral("new Black")};
const QStringList kTableNames{QStringLiteral("set Black.txt"), QStringLiteral("set Cyan.txt"),
                              QStringLiteral("set Magenta.txt"), QStringLiteral("set Yellow.txt")};

} // namespace

// A put-back that cannot restore an old table (a folder took its name) keeps
// that table's copy in the hidden folder and says where; the next start, or
// the next write into the folder, puts it back before anything else.
TEST(SafeFileSetWriter, anOldTableThatCannotBePutBackIsKeptWhereTheErrorSays)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    for (const bool byTheNextWrite : {false, true}) {
        SCOPED_TRACE(byTheNextWrite ? "put back by the next write into the folder"
                                    : "put back by the next start");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("hot folder"));
        const QString cyan = folder + QStringLiteral("/set Cyan.txt");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(SafeFileSetWriter::write(folder, setOfTables("old")));
        const auto atStep = [&folder, &cyan](const QString& step) {
            if (step == u"move set Yellow.txt") {
                ASSERT_TRUE(QFile::remove(newSetFolderIn(folder) + QStringLiteral("/set Yellow.txt")));
            } else if (step == u"put back set Cyan.txt") {
                ASSERT_TRUE(QFile::remove(cyan));
                ASSERT_TRUE(QDir().mkpath(cyan + QStringLiteral("/in the way")));
            }
        };
        QString error;
        bool unchanged = true;
        EXPECT_FALSE(writeNewSetWith(folder, atStep, {}, &error, &unchanged));
        EXPECT_FALSE(unchanged);
        const QString hidden = newSetFolderIn(folder);
        ASSERT_FALSE(hidden.isEmpty()) << "the old table's copy is gone";
        const QString copies = hidden + QStringLiteral("/.tonvale2 old set");
        EXPECT_EQ(readAll(copies + QStringLiteral("/set Cyan.txt")), QByteArray("old Cyan\n"));
        EXPECT_TRUE(error.contains(u"The old \"set Cyan.txt\" could not be put back") &&
                    error.contains(u'"' + QDir::toNativeSeparators(copies) + u'"'))
            << qPrintable(error);
        EXPECT_EQ(tablesIn(folder).mid(1), kOldTables.mid(1));

        ASSERT_TRUE(QDir(cyan).removeRecursively());
        if (byTheNextWrite) {
            QString again;
            EXPECT_TRUE(SafeFileSetWriter::write(folder, setOfTables("new"), &again)) << qPrintable(again);
            EXPECT_EQ(tablesIn(folder), kNewTables);
        } else {
            EXPECT_TRUE(SafeFileSetWriter::settleAbandonedFolder(hidden));
            EXPECT_EQ(tablesIn(folder), kOldTables);
        }
        EXPECT_EQ(entriesOf(folder), kTableNames);
    }
    EXPECT_EQ(messages.messageTexts(), QStringList());
}

// The mark that lets the next start finish a put-back cannot be written (the
// disk is full): the put-back does not begin, and the error says what the
// folder holds and that the next start moves the rest of the new set in,
// which it then does. (A kill once the mark is written: the export's killed
// tests.)
TEST(SafeFileSetWriter, aPutBackWhoseMarkCannotBeWrittenDoesNotBegin)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("hot folder"));
    const QString aside = dir.filePath(QStringLiteral("yellow aside"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(SafeFileSetWriter::write(folder, setOfTables("old")));
    // Yellow's move fails for a moment: its new file is elsewhere.
    const auto atStep = [&folder, &aside](const QString& step) {
        if (step == u"move set Yellow.txt") {
            ASSERT_TRUE(QFile::rename(newSetFolderIn(folder) + QStringLiteral("/set Yellow.txt"), aside));
        }
    };
    const auto space = [](const QString& path) -> qint64 {
        return path.endsWith(u".tonvale2 set undo") ? 0 : -1;
    };
    QString error;
    bool unchanged = true;
    EXPECT_FALSE(writeNewSetWith(folder, atStep, space, &error, &unchanged));
    EXPECT_FALSE(unchanged);
    const QString hidden = newSetFolderIn(folder);
    ASSERT_FALSE(hidden.isEmpty());
    EXPECT_TRUE(
        error.contains(u"\"set Yellow.txt\"") && error.contains(u"No space left on device") &&
        error.contains(u"could not be put back") &&
        error.contains(u"holds the new \"set Cyan.txt\", \"set Magenta.txt\" and the old \"set Yellow.txt\", "
                       u"\"set Black.txt\"") &&
        error.contains(u'"' + QDir::toNativeSeparators(hidden) + u'"') && error.contains(u"next start"))
        << qPrintable(error);
    EXPECT_EQ(tablesIn(folder), (QStringList{QStringLiteral("new Cyan"), QStringLiteral("new Magenta"),
                                             QStringLiteral("old Yellow"), QStringLiteral("old Black")}));
    EXPECT_TRUE(QFileInfo::exists(hidden + QStringLiteral("/.tonvale2 set ready")));
    EXPECT_FALSE(QFileInfo::exists(hidden + QStringLiteral("/.tonvale2 set undo")));

    ASSERT_TRUE(QFile::rename(aside, hidden + QStringLiteral("/set Yellow.txt")));
    EXPECT_TRUE(SafeFileSetWriter::settleAbandonedFolder(hidden));
    EXPECT_EQ(tablesIn(folder), kNewTables);
    EXPECT_EQ(entriesOf(folder), kTableNames);
}

// The hidden folder of a write that failed cannot be removed (the folder
// turned read-only midway): the error names it, and the next write into the
// folder removes it.
TEST(SafeFileSetWriter, aHiddenFolderThatCannotBeRemovedIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("hot folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(SafeFileSetWriter::write(folder, setOfTables("old")));
    const QFileDevice::Permissions open = QFile::permissions(folder);
    const auto atStep = [&folder](const QString& step) {
        if (step == u"move set Cyan.txt") {
            ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
    };
    QString error;
    bool unchanged = false;
    bool written = true;
    {
        ScopedFilePermissionsApply permissionsCount; // also for root
        written = writeNewSetWith(folder, atStep, {}, &error, &unchanged);
    }
    ASSERT_TRUE(QFile::setPermissions(folder, open));
    EXPECT_FALSE(written);
    EXPECT_TRUE(unchanged);
    const QString hidden = newSetFolderIn(folder);
    ASSERT_FALSE(hidden.isEmpty());
    EXPECT_TRUE(error.contains(u"\"set Cyan.txt\"") && error.contains(u"Permission denied") &&
                error.contains(QStringLiteral("The hidden folder \"") + QDir::toNativeSeparators(hidden) +
                               QStringLiteral("\" could not be removed")))
        << qPrintable(error);
    EXPECT_EQ(tablesIn(folder), kOldTables);

    QString again;
    EXPECT_TRUE(SafeFileSetWriter::write(folder, setOfTables("new"), &again)) << qPrintable(again);
    EXPECT_EQ(tablesIn(folder), kNewTables);
    EXPECT_EQ(entriesOf(folder), kTableNames);
}

// A set that the start cannot settle keeps the record of its dead writer:
// every start after it looks there again and says so, until the set is
// settled; then the record goes with the hidden folder.
TEST(SafeFileSetWriter, aSetTheStartCannotSettleIsLookedAtAgainAtEveryStart)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString records = dir.filePath(QStringLiteral("records"));
    const QString folder = dir.filePath(QStringLiteral("hot folder"));
    ASSERT_TRUE(QDir().mkpath(records));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(SafeFileSetWriter::write(folder, setOfTables("old")));
    const QString deadTag = tagOfAnEndedProcess();
    ASSERT_FALSE(deadTag.isEmpty());
    const QString record = records + QStringLiteral("/writes-") + deadTag;
    ASSERT_TRUE(writeAll(record, QFile::encodeName(folder) + '\n'));
    // Killed after "ready"; the new Yellow cannot be moved in, a folder took
    // its name.
    const QString pending = folder + QStringLiteral("/.new set.tonvale2-%1-abcdef").arg(deadTag);
    ASSERT_TRUE(QDir().mkpath(pending));
    ASSERT_TRUE(writeAll(pending + QStringLiteral("/.tonvale2 set ready"), "set Yellow.txt\n"));
    ASSERT_TRUE(writeAll(pending + QStringLiteral("/set Yellow.txt"), "new Yellow\n"));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/set Yellow.txt")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/set Yellow.txt/in the way")));

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        SafeFileWriter::removeAbandonedWrites(records, {});
        ASSERT_EQ(messages.messageTexts().size(), start);
        EXPECT_TRUE(messages.messageTexts().back().contains(u"\"set Yellow.txt\"") &&
                    messages.messageTexts().back().contains(QFileInfo(pending).fileName()))
            << qPrintable(messages.messageTexts().back());
        EXPECT_TRUE(QFileInfo::exists(pending));
        EXPECT_EQ(readAll(record), QFile::encodeName(folder) + '\n');
    }
    ASSERT_TRUE(QDir(folder + QStringLiteral("/set Yellow.txt")).removeRecursively());
    SafeFileWriter::removeAbandonedWrites(records, {});
    EXPECT_EQ(messages.messageTexts().size(), 2);
    EXPECT_EQ(readAll(folder + QStringLiteral("/set Yellow.txt")), QByteArray("new Yellow\n"));
    EXPECT_EQ(entriesOf(folder), kTableNames);
    EXPECT_EQ(entriesOf(records), QStringList());
}

// A folder the start cannot look into now (a share that does not answer, a
// folder the user may not enter for the moment) stays in the record that
// names it, for a later start; a folder that is gone leaves it.
TEST(SafeFileSetWriter, aFolderTheStartCannotLookIntoStaysInTheRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString records = dir.filePath(QStringLiteral("records"));
    const QString closed = dir.filePath(QStringLiteral("closed"));
    const QString folder = closed + QStringLiteral("/hot folder");
    const QString gone = dir.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(records));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(SafeFileSetWriter::write(folder, setOfTables("old")));
    const QString deadTag = tagOfAnEndedProcess();
    ASSERT_FALSE(deadTag.isEmpty());
    const QString record = records + QStringLiteral("/writes-") + deadTag;
    ASSERT_TRUE(writeAll(record, QFile::encodeName(folder) + '\n' + QFile::encodeName(gone) + '\n'));
    // Killed after "ready", with the new Yellow still to move in.
    const QString pending = folder + QStringLiteral("/.new set.tonvale2-%1-abcdef").arg(deadTag);
    ASSERT_TRUE(QDir().mkpath(pending));
    ASSERT_TRUE(writeAll(pending + QStringLiteral("/.tonvale2 set ready"), "set Yellow.txt\n"));
    ASSERT_TRUE(writeAll(pending + QStringLiteral("/set Yellow.txt"), "new Yellow\n"));

    const QFileDevice::Permissions open = QFile::permissions(closed);
    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::Permissions()));
    {
        ScopedFilePermissionsApply permissionsCount; // also for root
        SafeFileWriter::removeAbandonedWrites(records, {});
    }
    ASSERT_TRUE(QFile::setPermissions(closed, open));
    EXPECT_EQ(readAll(record), QFile::encodeName(folder) + '\n');
    EXPECT_EQ(readAll(folder + QStringLiteral("/set Yellow.txt")), QByteArray("old Yellow\n"));

    SafeFileWriter::removeAbandonedWrites(records, {});
    EXPECT_EQ(tablesIn(folder), (QStringList{QStringLiteral("old Cyan"), QStringLiteral("old Magenta"),
                                             QStringLiteral("new Yellow"), QStringLiteral("old Black")}));
    EXPECT_EQ(entriesOf(folder), kTableNames);
    EXPECT_EQ(entriesOf(records), QStringList());
}
