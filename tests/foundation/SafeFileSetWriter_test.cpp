// SPDX-License-Identifier: GPL-3.0-or-later
// A set of files written into the folder the user chose: the folder stays
// that folder, and a file of the set that is a link is written through to
// its target. What a kill leaves is the export tests' part
// (tests/export/ChannelTablesKilled_test.cpp).
#include "FileBytes.h"
#include "WriteProtection.h"

#include "foundation/SafeFileSetWriter.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <grp.h>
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

// A group's hot folder (setgid, group "daemon", mode 2775, an extended
// attribute) keeps its inode, owner, group, mode and attributes through a
// write, whether it was empty, held an earlier set only, or the user's
// files too; a program inside the folder sees the new set there.
TEST(SafeFileSetWriter, theFolderTheUserChoseStaysThatFolder)
{
    const group* daemon = ::getgrnam("daemon");
    ASSERT_NE(daemon, nullptr) << "the tests expect the system's group \"daemon\"";
    ASSERT_EQ(::geteuid(), 0u) << "giving a folder to another group needs root";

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
        ASSERT_EQ(::chown(folderName.constData(), ::geteuid(), daemon->gr_gid), 0);
        ASSERT_EQ(::chmod(folderName.constData(), 02775), 0);
        ASSERT_EQ(::setxattr(folderName.constData(), "user.press", "4", 1, 0), 0);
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
        EXPECT_EQ(after.st_gid, daemon->gr_gid);
        EXPECT_EQ(after.st_mode & 07777, 02775u);
        char value[8] = {};
        EXPECT_EQ(::getxattr(folderName.constData(), "user.press", value, sizeof value), 1);
        EXPECT_EQ(value[0], '4');
        for (const SafeFileSetWriter::File& file : setOfTables("new")) {
            EXPECT_EQ(readAt(inside, file.name), file.bytes) << qPrintable(file.name);
            // Files made in a setgid folder belong to its group.
            EXPECT_EQ(statOf(folder + u'/' + file.name).st_gid, daemon->gr_gid) << qPrintable(file.name);
        }
        ::close(inside);
        QStringList expected{QStringLiteral("set Black.txt"), QStringLiteral("set Cyan.txt"),
                             QStringLiteral("set Magenta.txt"), QStringLiteral("set Yellow.txt")};
        if (c.usersFile)
            expected.insert(0, QStringLiteral("notes.txt"));
        EXPECT_EQ(entriesOf(folder), expected);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("hot folder")});
    }
}

// A table that is a link (to a RIP's curve file elsewhere, on this file
// system or another) stays a link: its target gets the new table, replaced
// whole with its permissions, and nothing of the write is left beside it.
TEST(SafeFileSetWriter, aLinkedFileIsWrittenThroughToItsTarget)
{
    std::optional<FullTmpfs> otherFileSystem(std::in_place);
    ASSERT_TRUE(otherFileSystem->ok()) << "mounting a tmpfs needs root";

    struct Case
    {
        const char* name;
        bool otherFileSystem;
        bool usersFile;
    };
    const Case cases[] = {
        {"to this file system", false, false},
        {"to another file system", true, false},
        {"beside the user's file", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("set"));
        const QString rip = c.otherFileSystem ? otherFileSystem->filePath(QString::fromLatin1(c.name))
                                              : dir.filePath(QStringLiteral("rip"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(rip));
        ASSERT_TRUE(SafeFileSetWriter::write(folder, setOfTables("old")));
        const QString target = rip + QStringLiteral("/cyan.crv");
        const QString link = folder + QStringLiteral("/set Cyan.txt");
        ASSERT_TRUE(writeAll(target, "the RIP's cyan"));
        ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        ASSERT_TRUE(QFile::remove(link));
        ASSERT_TRUE(QFile::link(target, link));
        if (c.usersFile) {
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
        EXPECT_EQ(entriesOf(folder).size(), c.usersFile ? 5 : 4);
    }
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
