// SPDX-License-Identifier: GPL-3.0-or-later
// The recent session files: ten kept across runs, most recent first, gaps
// and missing files passed over, and every change written to the
// preferences file.
#include "ShellTestSupport.h"

#include "app/cRecentItemsList.h"
#include "foundation/REALEasyPrefs.h"
#include "support/RecordingUserMessages.h"

// Each test works on its own preferences file and its own folder of session files, both removed
// with the test object.
class RecentItemsTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_prefsDir;
    QTemporaryDir m_files;

    // A fresh preferences store read from the test's file, as at a start.
    void reopenPrefs() { QVERIFY(REALEasyPrefs::InitPrefFileIn(m_prefsDir.path(), QStringLiteral("Prefs"))); }
    // Makes the numbered session file on first use, so the list sees a file that exists. It
    // returns the path as built, not its canonical form.
    QString sessionFile(int i)
    {
        const QString path = m_files.filePath(QStringLiteral("job %1.sess2").arg(i));
        if (!QFile::exists(path))
            writeFile(path, "PK");
        return path;
    }
    QByteArray prefsText() const
    {
        QFile f(m_prefsDir.filePath(QStringLiteral("Prefs")));
        // An empty result when the preferences file cannot be read, as before any save.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() { useOwnHome(); }

    // Removing the file before reading it makes every test start with no recent items.
    void init()
    {
        QFile::remove(m_prefsDir.filePath(QStringLiteral("Prefs")));
        reopenPrefs();
    }

    void twelveAddsKeepTenMostRecentFirstAcrossRuns()
    {
        QStringList expected;
        {
            cRecentItemsList list;
            QVERIFY(list.menuItems().isEmpty());
            // Prepending as each file is added builds the list newest first. With twelve adds,
            // mid(0, 10) keeps files 12 down to 3.
            for (int i = 1; i <= 12; ++i) {
                list.addItem(sessionFile(i));
                // The list holds canonical paths, so the expected ones are canonical too.
                expected.prepend(QFileInfo(sessionFile(i)).canonicalFilePath());
            }
            expected = expected.mid(0, 10);
            QCOMPARE(list.menuItems(), expected);
        }
        // Reading the file again stands for a new run, so the count and items must come from what
        // was written.
        reopenPrefs();
        QCOMPARE(REALEasyPrefs::GetPrefNumber(u"recentItemsNum", -1), 10);
        QCOMPARE(cRecentItemsList().menuItems(), expected);

        // Adding one that is already listed moves it to the front.
        cRecentItemsList list;
        list.addItem(sessionFile(5));
        QCOMPARE(list.menuItems().front(), QFileInfo(sessionFile(5)).canonicalFilePath());
        QCOMPARE(list.menuItems().size(), 10);
    }

    void storedGapsAndMissingFilesArePassedOver()
    {
        // With a count of 4, only items 1 to 4 are read. Item 3 is absent and item 2 names no
        // file, so only files 1 and 4 remain.
        REALEasyPrefs::SetPrefString(QStringLiteral("recentItemsNum"), QStringLiteral("4"));
        REALEasyPrefs::SetPrefString(QStringLiteral("recentItem1"), sessionFile(1));
        REALEasyPrefs::SetPrefString(QStringLiteral("recentItem2"), m_files.filePath(QStringLiteral("gone.sess2")));
        REALEasyPrefs::SetPrefString(QStringLiteral("recentItem4"), sessionFile(4));
        REALEasyPrefs::SetPrefString(QStringLiteral("recentItem5"), sessionFile(5)); // beyond the count
        cRecentItemsList list;
        QCOMPARE(list.menuItems(), QStringList({sessionFile(1), sessionFile(4)}));

        // A file deleted after loading leaves the menu, and the next save
        // numbers the rest without a gap.
        QVERIFY(QFile::remove(sessionFile(4)));
        list.addItem(sessionFile(2));
        QCOMPARE(list.menuItems(), QStringList({QFileInfo(sessionFile(2)).canonicalFilePath(), sessionFile(1)}));
        // The save after the add renumbers from 1, so file 1 moves from item 1 to item 2 and the
        // count becomes 2.
        QCOMPARE(REALEasyPrefs::GetPrefNumber(u"recentItemsNum", -1), 2);
        QCOMPARE(REALEasyPrefs::GetPrefString(u"recentItem2", QString()), sessionFile(1));
    }

    void missingFileChangesNothingAndCaseMakesTwoEntries()
    {
        cRecentItemsList list;
        // A missing path and an empty one must leave the file byte for byte as it was.
        const QByteArray before = prefsText();
        list.addItem(m_files.filePath(QStringLiteral("not there.sess2")));
        list.addItem(QString());
        QVERIFY(list.recentItems().isEmpty());
        QCOMPARE(prefsText(), before);

        const QString upper = m_files.filePath(QStringLiteral("Case.sess2"));
        const QString lower = m_files.filePath(QStringLiteral("case.sess2"));
        writeFile(upper, "PK");
        writeFile(lower, "PK");
        list.addItem(upper);
        list.addItem(lower);
        // Names differing only in case make two entries, and the later add comes first.
        QCOMPARE(list.menuItems(), QStringList({lower, upper}));
        QVERIFY(prefsText().contains("Case.sess2"));
    }

    void aDamagedCountReadsAtMostTen()
    {
        // A count far above ten still reads only ten of the eleven stored items.
        REALEasyPrefs::SetPrefString(QStringLiteral("recentItemsNum"), QStringLiteral("2000000000"));
        for (int i = 1; i <= 11; ++i)
            REALEasyPrefs::SetPrefString(QStringLiteral("recentItem%1").arg(i), sessionFile(i));
        QCOMPARE(cRecentItemsList().recentItems().size(), 10);
    }
};

TONVALE_QTEST(RecentItemsTest);
#include "RecentItems_test.moc"
