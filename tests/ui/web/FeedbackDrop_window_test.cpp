// SPDX-License-Identifier: GPL-3.0-or-later
// Files dragged onto the feedback window's file list: attached in the order
// of the drag, local files only; a drag that brings no local file is refused
// on entering, and nothing is taken while the upload page is shown.
#include "foundation/REALEasyPrefs.h"
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/web/WebConnection.h"
#include "ui/web/wFeedbackSystem.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

QStringList listedNames(const wFeedbackSystem& w)
{
    QStringList names;
    for (int i = 0; i < w.listFiles()->topLevelItemCount(); ++i)
        names << w.listFiles()->topLevelItem(i)->text(0);
    return names;
}

QStringList attachedPaths(const wFeedbackSystem& w)
{
    QStringList paths;
    for (const QFileInfo& f : w.files())
        paths << f.absoluteFilePath();
    return paths;
}

} // namespace

class FeedbackDropTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString file(const QString& name)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
            return {};
        return QFileInfo(f.fileName()).absoluteFilePath();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(REALEasyPrefs::InitPrefFileIn(m_dir.path(), QStringLiteral("Tonvale 2 Prefs")));
    }

    void droppedFilesAreAttachedInDragOrderLocalFilesOnly()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        cQVWebConnection connection;
        connection.setBaseURL(QStringLiteral("https://feedback.invalid"));
        QPointer<wFeedbackSystem> w = wFeedbackSystem::showWindow(connection);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));

        const QString c = file(QStringLiteral("c-log.txt"));
        const QString a = file(QStringLiteral("a-measurements.txt"));
        const QString b = file(QStringLiteral("b picture.png"));
        QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty());
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("a folder")));

        // Not in name order, with a web address, a folder and a file that is
        // gone among them: the local files, in the order of the drag.
        DragOutcome dropped = dragOnto(
            w->listFiles(),
            {QUrl::fromLocalFile(c), QUrl(QStringLiteral("http://example.test/remote.txt")),
             QUrl::fromLocalFile(a), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a folder"))),
             QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.txt"))), QUrl::fromLocalFile(b)});
        QVERIFY(dropped.enterAccepted && dropped.movesAccepted && dropped.dropAccepted);
        QCOMPARE(attachedPaths(*w), (QStringList{c, a, b}));
        QCOMPARE(listedNames(*w),
                 (QStringList{QStringLiteral("c-log.txt"), QStringLiteral("a-measurements.txt"),
                              QStringLiteral("b picture.png")}));
        QCOMPARE(w->textFileNum()->text(), QStringLiteral("3"));

        // A second drag goes after them; the same file may come again.
        dropped = dragOnto(w->listFiles(), {QUrl::fromLocalFile(a)});
        QVERIFY(dropped.dropAccepted);
        QCOMPARE(attachedPaths(*w), (QStringList{c, a, b, a}));
        QCOMPARE(w->textFileNum()->text(), QStringLiteral("4"));

        // A drag that carries no local file is refused as it enters: web
        // addresses alone, a folder alone.
        for (const QList<QUrl>& refused :
             {QList<QUrl>{QUrl(QStringLiteral("http://example.test/a.txt")),
                          QUrl(QStringLiteral("https://example.test/b.txt"))},
              QList<QUrl>{QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a folder")))}}) {
            dropped = dragOnto(w->listFiles(), refused);
            QVERIFY(!dropped.enterAccepted);
            QVERIFY(!dropped.dropAccepted);
        }
        QCOMPARE(attachedPaths(*w), (QStringList{c, a, b, a}));

        // While the upload page is shown, nothing is taken.
        w->pagePanel()->setCurrentIndex(1);
        dropped = dragOnto(w->pagePanel()->currentWidget(), {QUrl::fromLocalFile(b)});
        QVERIFY(!dropped.dropAccepted);
        QCOMPARE(w->files().size(), 4);
        QVERIFY(messages.messages().isEmpty());

        w->close();
        QTRY_VERIFY(!w);
    }
};

TONVALE_QTEST(FeedbackDropTest);
#include "FeedbackDrop_window_test.moc"
