// SPDX-License-Identifier: GPL-3.0-or-later
// What the system says is one file, however the path to it is spelt: the
// writers' test of two tables that lead to one file, and of a save over the
// file a session was opened from.
#include "FileBytes.h"

#include "foundation/FileChecks.h"
#include "support/BindMount.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct IdentityCase
{
    const char* name;
    const char* first; // paths in the work folder
    const char* second;
    bool sameName; // a write to either replaces the other
    bool sameFile; // or they are two names of one file
};

// The work folder:
//   store/d1/file.txt    a file
//   store/d2 -> d1       a linked folder
//   store/deep/inner/    and store/up -> deep/inner
//   store/hard.txt       a second name of store/d1/file.txt
//   store/copy.txt       a file with the same contents
//   links/absolute -> <work>/store/d1/new.txt, from the root (new.txt is missing)
//   links/relative -> ../store/d1/new.txt, from the link's folder
//   links/chain -> relative
//   links/file -> ../store/d1/file.txt
//   links/loop -> loop
void makeWorkFolder(const QString& work)
{
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/store/d1")));
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/store/deep/inner")));
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/links")));
    ASSERT_TRUE(writeAll(work + QStringLiteral("/store/d1/file.txt"), "table"));
    ASSERT_TRUE(writeAll(work + QStringLiteral("/store/copy.txt"), "table"));
    ASSERT_EQ(::link(QFile::encodeName(work + QStringLiteral("/store/d1/file.txt")).constData(),
                     QFile::encodeName(work + QStringLiteral("/store/hard.txt")).constData()),
              0);
    const struct
    {
        const char* link;
        QString text;
    } links[] = {
        {"store/d2", QStringLiteral("d1")},
        {"store/up", QStringLiteral("deep/inner")},
        {"links/absolute", work + QStringLiteral("/store/d1/new.txt")},
        {"links/relative", QStringLiteral("../store/d1/new.txt")},
        {"links/chain", QStringLiteral("relative")},
        {"links/file", QStringLiteral("../store/d1/file.txt")},
        {"links/loop", QStringLiteral("loop")},
    };
    for (const auto& l : links)
        ASSERT_TRUE(QFile::link(l.text, work + u'/' + QString::fromUtf8(l.link))) << l.link;
}

void expectIdentities(const QString& work, const std::vector<IdentityCase>& cases)
{
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FileChecks::FileIdentity first =
            FileChecks::identityOf(work + u'/' + QString::fromUtf8(c.first));
        const FileChecks::FileIdentity second =
            FileChecks::identityOf(work + u'/' + QString::fromUtf8(c.second));
        EXPECT_EQ(first.sameName(second), c.sameName);
        EXPECT_EQ(second.sameName(first), c.sameName);
        EXPECT_EQ(first.sameFile(second), c.sameFile);
        EXPECT_EQ(second.sameFile(first), c.sameFile);
    }
}

} // namespace

TEST(FileIdentity, isWhatTheSystemSaysHoweverThePathIsSpelt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeWorkFolder(dir.path());
    expectIdentities(
        dir.path(),
        {
            {"a file and itself", "store/d1/file.txt", "store/d1/file.txt", true, true},
            {"a file through a linked folder", "store/d1/file.txt", "store/d2/file.txt", true, true},
            {"a missing file through a linked folder", "store/d1/new.txt", "store/d2/new.txt", true, true},
            {"\"..\" after a linked folder", "store/up/../../d1/new.txt", "store/d1/new.txt", true, true},
            // Read as text, "store/up/.." would be "store".
            {"\"..\" after a linked folder is not the folder that holds the link", "store/up/../new.txt",
             "store/new.txt", false, false},
            {"a link from the root and one from its folder", "links/absolute", "links/relative", true, true},
            {"a chain of links to a missing file", "links/chain", "store/d1/new.txt", true, true},
            {"a link to a file", "links/file", "store/d1/file.txt", true, true},
            // Each name is replaced by its own rename; a save over one loses
            // the file under the other name too.
            {"two names of one file", "store/hard.txt", "store/d1/file.txt", false, true},
            {"a copy", "store/copy.txt", "store/d1/file.txt", false, false},
            {"two missing names in one folder", "store/d1/a.txt", "store/d1/b.txt", false, false},
            {"a loop of links leads nowhere", "links/loop", "links/loop", false, false},
            {"a missing folder leads nowhere", "store/gone/new.txt", "store/gone/new.txt", false, false},
        });
}

TEST(FileIdentity, isTheSameThroughABindMount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << ScopedBindMount::needs();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeWorkFolder(dir.path());
    const ScopedBindMount mounted(dir.filePath(QStringLiteral("store/d1")),
                                  dir.filePath(QStringLiteral("mounted")));
    ASSERT_TRUE(mounted.ok());
    expectIdentities(dir.path(), {
                                     {"a file", "mounted/file.txt", "store/d1/file.txt", true, true},
                                     {"a missing file", "mounted/new.txt", "store/d2/new.txt", true, true},
                                     {"a link into it", "links/chain", "mounted/new.txt", true, true},
                                     {"another name", "mounted/other.txt", "store/d1/new.txt", false, false},
                                 });
}

// A file known by its identity when it was opened is the same file after a
// rename or a move, and by a second name; a file put in its place under its
// old name, a copy, or nothing, is not.
TEST(FileIdentity, aFileIsKnownByItsIdentityWhereverItIsMoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeWorkFolder(dir.path());
    const QString work = dir.path();
    const auto at = [&work](const char* name) { return work + u'/' + QString::fromUtf8(name); };
    const FileChecks::FileIdentity opened = FileChecks::identityOf(at("store/d1/file.txt"));
    ASSERT_TRUE(opened.exists);
    ASSERT_TRUE(QFile::rename(at("store/d1/file.txt"), at("store/deep/moved.txt")));
    ASSERT_TRUE(writeAll(at("store/d1/file.txt"), "another table"));
    const struct
    {
        const char* path;
        bool same;
    } cases[] = {
        {"store/deep/moved.txt", true},  // moved to another folder
        {"store/up/../moved.txt", true}, // by another path
        {"store/hard.txt", true},        // a second name it had
        {"store/d1/file.txt", false},    // another file under its old name
        {"store/d2/file.txt", false},    {"store/copy.txt", false}, {"store/d1/new.txt", false}, // nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const FileChecks::FileIdentity now = FileChecks::identityOf(at(c.path));
        EXPECT_EQ(now.sameExistingFile(opened), c.same);
        EXPECT_EQ(opened.sameExistingFile(now), c.same);
    }
    EXPECT_FALSE(FileChecks::FileIdentity().sameExistingFile(FileChecks::FileIdentity()));
}

// A file read whole is known by the numbers of the file its bytes came from
// and by their size and SHA-256 digest: a copy elsewhere holds the same
// bytes; a file of the same size and other bytes, or of another size, does
// not; a pipe or a file beyond the cap is never read for it.
TEST(FileIdentity, aFileReadWholeIsKnownByItsBytesWhereverTheyAre)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("read.bin"));
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i * 7 % 251));
    ASSERT_TRUE(writeAll(file, bytes));
    const std::optional<FileChecks::WholeFile> whole = FileChecks::readWholeFile(file, bytes.size());
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->bytes, bytes);
    EXPECT_EQ(whole->identity.size, bytes.size());
    // The digest of a well-known library, on the same bytes.
    EXPECT_EQ(whole->identity.digest, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    EXPECT_TRUE(whole->identity.sameFileAt(file));

    QByteArray otherBytes = bytes;
    otherBytes[bytes.size() / 3] = char(otherBytes[bytes.size() / 3] ^ 1);
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct
    {
        const char* name;
        QByteArray contents; // null: made otherwise
        qint64 cap;
        bool sameBytes;
    } cases[] = {
        {"copy.bin", bytes, bytes.size(), true},
        {"same size, one byte other.bin", otherBytes, bytes.size(), false},
        {"one byte more.bin", bytes + 'x', bytes.size() + 1, false},
        {"one byte less.bin", bytes.left(bytes.size() - 1), bytes.size(), false},
        {"copy beyond the cap.bin", bytes, bytes.size() - 1, false},
        {"pipe", QByteArray(), bytes.size(), false},
        {"missing.bin", QByteArray(), bytes.size(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        if (!c.contents.isNull()) {
            ASSERT_TRUE(writeAll(path, c.contents));
        }
        EXPECT_EQ(whole->identity.sameBytesAt(path, c.cap), c.sameBytes);
        EXPECT_FALSE(whole->identity.sameFileAt(path));
    }

    // What is not read whole.
    QString detail;
    EXPECT_FALSE(FileChecks::readWholeFile(file, bytes.size() - 1, &detail));
    EXPECT_EQ(detail, QStringLiteral("the file is too large"));
    EXPECT_FALSE(FileChecks::readWholeFile(fifo, bytes.size(), &detail));
    EXPECT_TRUE(detail.contains(QStringLiteral("not a regular file"))) << qPrintable(detail);
    bool cancelled = false;
    EXPECT_FALSE(FileChecks::readWholeFile(
        file, bytes.size(), &detail, [] { return false; }, &cancelled));
    EXPECT_TRUE(cancelled);
}
