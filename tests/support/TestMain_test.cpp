// SPDX-License-Identifier: GPL-3.0-or-later
// Every test program starts in the same environment, whatever the user's
// locale and home folder are (CTest starts this one with a German locale).
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>

TEST(TestMain, StartsWithTestPathsAndTheCLocale)
{
    EXPECT_TRUE(QStandardPaths::isTestModeEnabled());
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1234.5"));
    EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral("."));
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    EXPECT_STREQ(text, "0.5");
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
}

// Nothing a test writes under the home folder (Qt's test paths are there)
// lands in the user's: the program has a home of its own in the temporary
// folder, which it removes as it ends.
TEST(TestMain, GivesTheProgramAHomeOfItsOwn)
{
    const QFileInfo home(QDir::homePath());
    EXPECT_TRUE(home.fileName().startsWith(QStringLiteral("tonvale-test-home-"))) << qPrintable(home.filePath());
    EXPECT_EQ(home.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_TRUE(home.isDir());
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(home.filePath()));
}
