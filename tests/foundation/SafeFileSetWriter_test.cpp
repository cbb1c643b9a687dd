// SPDX-License-Identifier: GPL-3.0-or-later
// A set of files written into the folder the user chose: the folder stays
// that folder, and a file of the set that is a link is written through to
// its target. What a kill leaves is the export tests' part
// (tests/export/ChannelTablesKilled_test.cpp).
#include "FileBytes.h"
#include "WriteProtection.h"

#include "foundation/AppServices.h"
#include "foundation/SafeFileSetWriter.h"
#include "support/FullDisk.h"
#include "support/RecordingUserMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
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

// The file flags of chattr (linux/fs.h, which clashes with sys/mount.h of
// the full-disk helpers): immutable and append-only; only root sets them.
const unsigned long kGetFileFlags = _IOR('f', 1, long);
const unsigned long kSetFileFlags = _IOW('f', 2, long);
constexpr int kImmutableFlag = 0x10;
constexpr int kAppendOnlyFlag = 0x20;

// Sets `flag` (0: neither) on a file; false where the file system has no
// such flags.
bool setFileFlag(const QString& path, int flag)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, kGetFileFlags, &flags) == 0;
    flags = (flags & ~(kImmutableFlag | kAppendOnlyFlag)) | flag;
    done = done && ::ioctl(fd, kSetFileFlags, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return done;
}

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
    for (const QString& name : entriesOf(folder))
        (void)setFileFlag(folder + u'/' + name, 0);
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
