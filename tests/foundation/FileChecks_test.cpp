// SPDX-License-Identifier: GPL-3.0-or-later
// Paths of the file system built from names the program is given or finds:
// a name beginning with ":" (which Qt takes for one of the program's built-in
// files) is a name like any other, and every path built is absolute.
#include "foundation/FileChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

TEST(FileChecks, namesAreJoinedAsText)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* joined;
    };
    const Case cases[] = {
        {":x.txt", "/jobs", "/jobs/:x.txt"},
        {":", "/jobs", "/jobs/:"},
        {":/ui/credits.txt", "/jobs", "/jobs/:/ui/credits.txt"},
        {":x/..", "/jobs", "/jobs/:x/.."},
        {"a:b.txt", "/jobs/", "/jobs/a:b.txt"},
        {":x.txt", "/", "/:x.txt"},
        {"/abs/:x.txt", "/jobs", "/abs/:x.txt"},
        {"/abs/:x.txt", "", "/abs/:x.txt"},
        // Nothing to take a relative name in: no path.
        {":x.txt", "", ""},
        {":x.txt", ":jobs", ""},
        {"x.txt", "jobs", ""},
        {"", "/jobs", ""},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        const QString folder = QString::fromUtf8(c.folder);
        EXPECT_EQ(FileChecks::fileSystemPath(path, folder), QString::fromUtf8(c.joined))
            << c.path << " in " << c.folder;
    }
    EXPECT_EQ(FileChecks::inFolder(QStringLiteral("/jobs"), QStringLiteral(":")), QStringLiteral("/jobs/:"));
    EXPECT_EQ(FileChecks::inFolder(QStringLiteral("/"), QStringLiteral(":x")), QStringLiteral("/:x"));
    for (const char* path : {":x.txt", ":/ui/credits.txt", "x.txt", ""})
        EXPECT_FALSE(FileChecks::isFileSystemPath(QString::fromUtf8(path))) << path;
    EXPECT_TRUE(FileChecks::isFileSystemPath(QStringLiteral("/:x.txt")));
}

// What the path names is the file of the file system: Qt's own calls on it
// find the file, never a built-in one.
TEST(FileChecks, aJoinedPathNamesTheFileOfTheFileSystem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = FileChecks::inFolder(dir.path(), QStringLiteral(":x.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write("data"), 4);
    out.close();
    const QFileInfo info(FileChecks::fileSystemPath(QStringLiteral(":x.txt"), dir.path()));
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(info.size(), 4);
    EXPECT_EQ(info.canonicalFilePath(), QFileInfo(file).canonicalFilePath());
}

TEST(FileChecks, aDroppedAddressNamesAnAbsoluteLocalFileOrNothing)
{
    struct Case
    {
        QUrl url;
        const char* file;
    };
    const Case cases[] = {
        {QUrl::fromLocalFile(QStringLiteral("/jobs/:x.txt")), "/jobs/:x.txt"},
        {QUrl(QStringLiteral("file:///jobs/a:b.txt")), "/jobs/a:b.txt"},
        {QUrl(QStringLiteral("file:///jobs/%3Ax.txt")), "/jobs/:x.txt"},
        // Relative: a drop names no folder to take it in.
        {QUrl::fromLocalFile(QStringLiteral(":/ui/credits.txt")), ""},
        {QUrl(QStringLiteral("file::x.txt")), ""},
        {QUrl::fromLocalFile(QStringLiteral("x.txt")), ""},
        {QUrl(QStringLiteral("qrc:/ui/credits.txt")), ""},
        {QUrl(QStringLiteral("https://example.invalid/x.txt")), ""},
        {QUrl(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileChecks::localFile(c.url), QString::fromUtf8(c.file)) << qPrintable(c.url.toString());
}
