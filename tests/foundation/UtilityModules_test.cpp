// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/UtilityModules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(UtilityModules, resolveAliasFollowsSymbolicLinksOnly)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.txt"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString link = dir.filePath(QStringLiteral("alias.txt"));
    const QString chain = dir.filePath(QStringLiteral("alias of alias.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    // The second link points at the first, so resolveAlias must follow the whole chain to the
    // canonical path.
    ASSERT_TRUE(QFile::link(link, chain));
    const QString canonical = QFileInfo(target).canonicalFilePath();
    EXPECT_EQ(fileWorx::resolveAlias(link), canonical);
    EXPECT_EQ(fileWorx::resolveAlias(chain), canonical);
    // A path that is not a link comes back exactly as given, not canonicalised.
    EXPECT_EQ(fileWorx::resolveAlias(target), target);
    EXPECT_EQ(fileWorx::resolveAlias(QString()), QString());
    const QString broken = dir.filePath(QStringLiteral("broken.txt"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.txt")), broken));
    // A broken link yields the path it points at, even though that file does not exist.
    EXPECT_EQ(fileWorx::resolveAlias(broken), dir.filePath(QStringLiteral("gone.txt")));
}

// The caller removes the files it is given, whatever the test's outcome.
TEST(UtilityModules, tempFileFromStringHoldsTheTextUnchanged)
{
    // CRLF, a tab and the non-ASCII "ä" check that nothing is translated; the bytes read back are
    // decoded as UTF-8.
    const QString text = QStringLiteral("NUMBER_OF_FIELDS 3\r\nBEGIN_DATA\tä\n");
    QStringList made;
    // The guard exists before any file is made, so every path recorded in "made" is removed even
    // after a failed ASSERT.
    const auto removeMade = qScopeGuard([&made] {
        for (const QString& path : std::as_const(made))
            QFile::remove(path);
    });
    const QString path = made.emplace_back(fileWorx::tempFileFromString(text));
    ASSERT_FALSE(path.isEmpty());
    // The file lies directly in the system temp folder; both sides are made absolute before
    // comparing.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), text);
    file.close();
    const QString again = made.emplace_back(fileWorx::tempFileFromString(text));
    EXPECT_FALSE(again.isEmpty());
    EXPECT_NE(again, path) << "every call makes a new file";
}

TEST(UtilityModules, pictureScaledToFitKeepsItsAspectFromTheCorner)
{
    struct Case
    {
        QSize picture, surface, drawn;
    };
    // The expected sizes follow one factor, the smaller of surface/picture over the two axes, with
    // the result truncated. For example, 30x20 into 100x100 gives min(3.33, 5) = 3.33, so 20
    // becomes 66. 50x50 into 200x100 is scaled up by 2.
    const Case cases[] = {
        {QSize(200, 100), QSize(100, 100), QSize(100, 50)},
        {QSize(100, 200), QSize(100, 100), QSize(50, 100)},
        {QSize(50, 50), QSize(200, 100), QSize(100, 100)},
        {QSize(30, 20), QSize(100, 100), QSize(100, 66)}, // 66.67 truncated
        {QSize(0, 0), QSize(100, 100), QSize(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanvasWorks::scaledPictureSize(c.picture, c.surface), c.drawn) << c.picture.width();
}

TEST(UtilityModules, valuesAndAssertions)
{
    // IFF returns its second argument when the condition is true and its third otherwise, for any
    // value type.
    EXPECT_EQ(logicWorks::IFF(true, 1, 2), 1);
    EXPECT_EQ(logicWorks::IFF(false, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(Globals::asString(true), QStringLiteral("True"));
    EXPECT_EQ(Globals::asString(false), QStringLiteral("False"));
    EXPECT_EQ(Globals::asStringCustom(true, QStringLiteral("On"), QStringLiteral("Off")),
              QStringLiteral("On"));
    // The false text is returned even when it is empty.
    EXPECT_EQ(Globals::asStringCustom(false, QStringLiteral("Supplied"), QString()), QString());
    // Only non-emptiness is checked, since the values depend on the machine running the test.
    EXPECT_FALSE(Globals::OSplatform().isEmpty());
    EXPECT_FALSE(Globals::OSversion().isEmpty());
    const int* none = nullptr;
    // The test passes only if the call returns for a null pointer.
    assertions::assert_NotNil(none, QStringLiteral("imCurve in cCurve.calcGRACoLrefCurve")); // carries on
}
