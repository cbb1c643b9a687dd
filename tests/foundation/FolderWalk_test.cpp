// SPDX-License-Identifier: GPL-3.0-or-later
// The walk of what a user hands over, which every road that takes folders
// shares: files in name order with the folders inside them where they come,
// each file once however links lead back up the tree, and a hostile tree cut
// at its bounds (the depth, the items looked at) with one line naming where.
#include "foundation/FolderWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

bool makeWalkedFile(const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

struct WalkedTree
{
    QStringList files; // relative to the walked folder, as found
    QStringList problems;
    bool folderSeen = false;
};

WalkedTree walkTree(const QString& item, bool skipHidden = false)
{
    WalkedTree out;
    FolderWalk walk;
    walk.skipHidden = skipHidden;
    const QString base = QFileInfo(item).canonicalFilePath() + u'/';
    walk.file = [&out, &base](const QString& path, const QString&) {
        out.files.append(path.startsWith(base) ? path.mid(base.size()) : QFileInfo(path).fileName());
        return true;
    };
    walk.problem = [&out](const QString& line) { out.problems.append(line); };
    walk.walk(item);
    out.folderSeen = walk.folderSeen();
    return out;
}

} // namespace

// A tree is walked in name order, the folders inside it where their names
// come. Name order is one, whoever walks: character by character by code,
// capitals before small letters, digits as characters.
TEST(FolderWalk, aTreeIsWalkedInNameOrderWithItsFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"b.txt", "A.txt", "c/d.txt", "c/e/f.txt", "a2.txt", "B0.txt", "Sheet_10.txt",
                             "item_1.dat", "Sheet_9.txt", "sheet_9.txt", "SHEET_9.txt", "Sheet_1.txt"})
        ASSERT_TRUE(makeWalkedFile(dir.filePath(QString::fromLatin1(name))));
    const WalkedTree walked = walkTree(dir.path());
    EXPECT_EQ(walked.files,
              (QStringList{QStringLiteral("A.txt"), QStringLiteral("B0.txt"), QStringLiteral("SHEET_9.txt"),
                           QStringLiteral("Sheet_1.txt"), QStringLiteral("Sheet_10.txt"), QStringLiteral("Sheet_9.txt"),
                           QStringLiteral("a2.txt"), QStringLiteral("b.txt"), QStringLiteral("c/d.txt"),
                           QStringLiteral("c/e/f.txt"), QStringLiteral("item_1.dat"), QStringLiteral("sheet_9.txt")}));
    EXPECT_TRUE(walked.problems.isEmpty());
    EXPECT_TRUE(walked.folderSeen);
}

// The one order of names, from both sides: each pair is in order one way
// and not the other, and no name comes before itself. A character beyond
// the 16-bit range comes after every one within it, as in the names' bytes.
TEST(FolderWalk, nameOrderIsByCharacterCode)
{
    const std::pair<QString, QString> inOrder[] = {
        {QStringLiteral("Sheet_2.txt"), QStringLiteral("item_1.dat")},
        {QStringLiteral("item_1.dat"), QStringLiteral("sheet_2.txt")},
        {QStringLiteral("SHEET"), QStringLiteral("Sheet")},
        {QStringLiteral("Sheet_1.txt"), QStringLiteral("Sheet_10.txt")},
        {QStringLiteral("Sheet_10.txt"), QStringLiteral("Sheet_9.txt")},
        {QStringLiteral("a"), QStringLiteral("ab")},
        {QStringLiteral("Z"), QStringLiteral("\u00e4")},
        {QStringLiteral("\uffe0"), QString::fromUcs4(U"\U0001F600")},
        {QStringLiteral("\ud7ff"), QString::fromUcs4(U"\U00010000")},
    };
    for (const auto& [first, second] : inOrder) {
        EXPECT_TRUE(FolderWalk::inNameOrder(first, second)) << first.toStdString() << " | " << second.toStdString();
        EXPECT_FALSE(FolderWalk::inNameOrder(second, first)) << first.toStdString() << " | " << second.toStdString();
        EXPECT_FALSE(FolderWalk::inNameOrder(first, first)) << first.toStdString();
    }
}

// Each side of the depth bound: a file in the deepest folder walked is
// found, one in a folder a level deeper is not, and that folder is named.
TEST(FolderWalk, theDepthBoundCutsTheTreeAndSaysWhere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString deepest = dir.path();
    for (int depth = 1; depth < FolderWalk::kMaxDepth; ++depth)
        deepest += QStringLiteral("/d");
    ASSERT_TRUE(makeWalkedFile(deepest + QStringLiteral("/in.txt")));
    ASSERT_TRUE(makeWalkedFile(deepest + QStringLiteral("/d/out.txt")));
    const WalkedTree walked = walkTree(dir.path());
    ASSERT_EQ(walked.files.size(), 1);
    EXPECT_TRUE(walked.files.front().endsWith(u"/in.txt"));
    ASSERT_EQ(walked.problems.size(), 1);
    EXPECT_EQ(walked.problems.front(), FolderWalk::tooDeepLine(QFileInfo(deepest + QStringLiteral("/d")).canonicalFilePath()));
}

// Each side of the items bound: a tree of exactly as many items as the walk
// looks at is walked whole and silently; one more, and the walk stops there
// with one line naming the folder.
TEST(FolderWalk, theItemsBoundCutsTheWalkAndSaysWhere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("many"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < FolderWalk::kMaxItems; ++i) {
        QFile file(folder + QStringLiteral("/%1.txt").arg(i, 5, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const WalkedTree whole = walkTree(folder);
    EXPECT_EQ(whole.files.size(), FolderWalk::kMaxItems);
    EXPECT_TRUE(whole.problems.isEmpty());
    // The folder counts as an item of the folder above it.
    const WalkedTree cut = walkTree(dir.path());
    EXPECT_EQ(cut.files.size(), FolderWalk::kMaxItems - 1);
    ASSERT_EQ(cut.problems.size(), 1);
    EXPECT_EQ(cut.problems.front(), FolderWalk::tooManyLine(QFileInfo(folder).canonicalFilePath()));
}

// The items looked at are the first in the walk's order (name order, a
// folder's items where the folder comes), whatever order the system lists
// them in: of a folder holding more, the first kMaxItems names are walked,
// the next one is where the walk names its cut. In a tree, the items of a
// folder inside count where the folder comes, before the names after it.
TEST(FolderWalk, theItemsLookedAtAreTheFirstInNameOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One folder of kMaxItems + 2000 files, made in an order of names
    // unlike name order; every name is counted by its place in name order.
    const QString flat = dir.filePath(QStringLiteral("flat"));
    ASSERT_TRUE(QDir().mkpath(flat));
    const int made = FolderWalk::kMaxItems + 2000;
    QStringList inNameOrder;
    for (int i = 0; i < made; ++i)
        inNameOrder.append(QStringLiteral("%1.dat").arg(i, 5, 10, QLatin1Char('0')));
    for (int i = 0; i < made; ++i) {
        // 7919 is prime to `made`: every name once, out of order.
        QFile file(flat + u'/' + inNameOrder[int((qint64(i) * 7919) % made)]);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const WalkedTree walked = walkTree(flat);
    ASSERT_EQ(walked.files.size(), FolderWalk::kMaxItems);
    EXPECT_EQ(walked.files, inNameOrder.mid(0, FolderWalk::kMaxItems));
    ASSERT_EQ(walked.problems.size(), 1);
    EXPECT_EQ(walked.problems.front(), FolderWalk::tooManyLine(QFileInfo(flat).canonicalFilePath()));

    // A tree: "a" holds kMaxItems - 2 files, then "b.txt" and "c.txt" beside
    // it. "a" and its files are the first kMaxItems - 1 items, "b.txt" the
    // last one looked at, "c.txt" the first left, in the folder named.
    const QString tree = dir.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/a")));
    for (int i = 0; i < FolderWalk::kMaxItems - 2; ++i) {
        QFile file(tree + QStringLiteral("/a/%1.dat").arg(i, 5, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(makeWalkedFile(tree + QStringLiteral("/b.txt")));
    ASSERT_TRUE(makeWalkedFile(tree + QStringLiteral("/c.txt")));
    const WalkedTree cut = walkTree(tree);
    ASSERT_EQ(cut.files.size(), FolderWalk::kMaxItems - 1);
    EXPECT_EQ(cut.files.back(), QStringLiteral("b.txt"));
    EXPECT_FALSE(cut.files.contains(QStringLiteral("c.txt")));
    ASSERT_EQ(cut.problems.size(), 1);
    EXPECT_EQ(cut.problems.front(), FolderWalk::tooManyLine(QFileInfo(tree).canonicalFilePath()));
}

// Each side of the bound on names read, which counts every entry a folder
// lists (hidden ones too): a tree whose folders list exactly as many names
// as the walk reads is walked whole and silently; one more, and the folder
// where the reading stops is named, its items taken in name order among the
// names read, and no folder after it is read. However large a folder, the
// walk reads no more than one name beyond the bound.
TEST(FolderWalk, theNamesReadAreBoundedAndTheCutIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The root lists "a", "b" and "c"; "a" and "c" hold 10 files each, "b"
    // 10 hidden ones: 33 names in all.
    for (const char* folder : {"a", "b", "c"})
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(makeWalkedFile(
                dir.filePath(QStringLiteral("%1/%2%3.txt")
                                 .arg(QLatin1String(folder), *folder == 'b' ? QStringLiteral(".") : QString())
                                 .arg(i))));
    const auto walkWithin = [&dir](int bound) {
        WalkedTree out;
        FolderWalk walk;
        walk.skipHidden = true;
        walk.maxNamesRead = bound;
        const QString base = QFileInfo(dir.path()).canonicalFilePath() + u'/';
        walk.file = [&out, &base](const QString& path, const QString&) {
            out.files.append(path.mid(base.size()));
            return true;
        };
        walk.problem = [&out](const QString& line) { out.problems.append(line); };
        walk.walk(dir.path());
        EXPECT_LE(walk.namesRead(), bound + 1);
        return out;
    };
    const WalkedTree whole = walkWithin(33);
    EXPECT_EQ(whole.files.size(), 20);
    EXPECT_TRUE(whole.problems.isEmpty()) << whole.problems.join(u'\n').toStdString();
    // 3 + 10 + 10 read before "c"; of "c" only 9 names are read.
    const WalkedTree cut = walkWithin(32);
    ASSERT_EQ(cut.files.size(), 19);
    QStringList ofC = cut.files.filter(QRegularExpression(QStringLiteral("^c/")));
    EXPECT_EQ(ofC.size(), 9);
    QStringList sorted = ofC;
    sorted.sort();
    EXPECT_EQ(ofC, sorted);
    ASSERT_EQ(cut.problems.size(), 1);
    EXPECT_EQ(
        cut.problems.front(),
        FolderWalk::tooManyNamesLine(QFileInfo(dir.filePath(QStringLiteral("c"))).canonicalFilePath(), 32));
    // Cut in "a": "b" and "c" are not read.
    const WalkedTree early = walkWithin(8);
    EXPECT_EQ(early.files.size(), 5);
    ASSERT_EQ(early.problems.size(), 1);
    EXPECT_EQ(
        early.problems.front(),
        FolderWalk::tooManyNamesLine(QFileInfo(dir.filePath(QStringLiteral("a"))).canonicalFilePath(), 8));
}

// A link that leads back up the tree, or to a folder walked already, walks
// nothing twice; a link to a file is read as that file; a link to nothing is
// passed over without a word, a pipe is named and never opened.
TEST(FolderWalk, linksAndWhatIsNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(makeWalkedFile(dir.filePath(QStringLiteral("a.txt"))));
    ASSERT_TRUE(makeWalkedFile(dir.filePath(QStringLiteral("sub/b.txt"))));
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("sub/up"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("z sub again"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("a.txt")), dir.filePath(QStringLiteral("link to a.txt"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.txt")), dir.filePath(QStringLiteral("nowhere.txt"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.txt"))).constData(), 0600), 0);
    const WalkedTree walked = walkTree(dir.path());
    EXPECT_EQ(walked.files,
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("link to a.txt"), QStringLiteral("sub/b.txt")}));
    ASSERT_EQ(walked.problems.size(), 1);
    EXPECT_TRUE(walked.problems.front().startsWith(u"\"pipe.txt\" was not opened: it is not a regular file"))
        << walked.problems.front().toStdString();
}

// Hidden items inside folders are passed over when the road asks; an item
// handed over is walked whatever its name.
TEST(FolderWalk, hiddenItemsArePassedOverWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString given = dir.filePath(QStringLiteral(".given"));
    for (const char* name : {".hidden/a.txt", ".b.txt", "c.txt"})
        ASSERT_TRUE(makeWalkedFile(given + u'/' + QString::fromLatin1(name)));
    EXPECT_EQ(walkTree(given, true).files, QStringList{QStringLiteral("c.txt")});
    EXPECT_EQ(walkTree(given, false).files,
              (QStringList{QStringLiteral(".b.txt"), QStringLiteral(".hidden/a.txt"), QStringLiteral("c.txt")}));
}
