// SPDX-License-Identifier: GPL-3.0-or-later
// Telling files apart and opening them: kinds by name and content, folders
// walked once each however their links are tangled, one message for what
// could not be opened, and paths that differ in letter case kept apart.
#include "ShellTestSupport.h"

#include "app/Application.h"
#include "app/FileTypes.h"
#include "ui/session/wTonvale2.h"
#include "app/cRecentItemsList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/RecordingUserMessages.h"

#include "ui/controls/wDocOpenProgress.h"
#include "ui/graphs/wSinglaneExtract.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>

namespace {

const QString kSample = QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt");

QByteArray iccHeader()
{
    QByteArray bytes(128, '\0');
    bytes.replace(36, 4, "acsp");
    return bytes;
}

} // namespace

class OpenFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useOwnHome(); }

    void tellsKindsByNameAndContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        const QByteArray measurement = "CGATS.17\nBEGIN_DATA_FORMAT\nSampleID\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\n";
        QTest::newRow("measurement .txt") << "m.txt" << measurement << "TEXT";
        QTest::newRow("measurement without ending") << "measured" << measurement << "TEXT";
        QTest::newRow("profile named .txt") << "p.txt" << iccHeader() << "profile";
        QTest::newRow("profile without ending") << "p" << iccHeader() << "profile";
        QTest::newRow("profile .icm") << "p.ICM" << QByteArray("x") << "profile";
        QTest::newRow("session") << "s.sess2" << QByteArray("PK") << "sess2Doc";
        QTest::newRow("older session") << "s.sess" << QByteArray("x") << "sessDoc";
        QTest::newRow("image") << "picture.png" << QByteArray("\x89PNG") << "image";
        QTest::newRow("image .jpeg") << "picture.JPEG" << QByteArray("x") << "image";
        QTest::newRow("10 bytes") << "short" << QByteArray("0123456789") << "unknown";
        QTest::newRow("10 bytes .txt") << "short.txt" << QByteArray("0123456789") << "TEXT";
        QTest::newRow("empty") << "empty" << QByteArray() << "unknown";
        QTest::newRow("binary") << "data.bin" << QByteArray(200, '\x01') << "unknown";
    }
    void tellsKindsByNameAndContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        QCOMPARE(FileTypes::whatisit(path), kind);
    }

    void foldersLinkLoopsAndNothingAreUnknown()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("b")), dir.filePath(QStringLiteral("a"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b"))));
        QCOMPARE(FileTypes::whatisit(dir.path()), QStringLiteral("unknown"));
        QCOMPARE(FileTypes::whatisit(dir.filePath(QStringLiteral("a"))), QStringLiteral("unknown"));
        QCOMPARE(FileTypes::whatisit(dir.filePath(QStringLiteral("missing.txt"))), QStringLiteral("unknown"));
        QCOMPARE(FileTypes::whatisit(QString()), QStringLiteral("unknown"));
    }

    void folderOpensEachFileOnceWithOneMessage()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);

        QTemporaryDir dir;
        const QString inner = dir.filePath(QStringLiteral("inner"));
        QVERIFY(QDir().mkpath(inner));
        QVERIFY(QFile::copy(kSample, dir.filePath(QStringLiteral("1 first.txt"))));
        QVERIFY(QFile::copy(kSample, inner + QStringLiteral("/2 second.txt")));
        writeFile(dir.filePath(QStringLiteral("3 notes.dat")), "nothing we know");
        // Links back up the tree and a loop of links between two names.
        QVERIFY(QFile::link(dir.path(), inner + QStringLiteral("/up")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("y")), dir.filePath(QStringLiteral("x"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("x")), dir.filePath(QStringLiteral("y"))));

        app.openfile(dir.path());

        QCOMPARE(app.sessions().size(), std::size_t(2));
        QCOMPARE(messages.messages().size(), 1);
        QVERIFY(messages.messageTexts().front().contains(QStringLiteral("This is an unknown filetype: 3 notes.dat")));
        QCOMPARE(platform.beeps, 1);
        for (wTonvale2* w : app.sessionWindows())
            QVERIFY(w->windowTitle().startsWith(QStringLiteral("Tonvale2 Session: untitled session ")));
    }

    // A refused measurement file opens no window; the folder's summary names
    // every refused file and says why.
    void refusedMeasurementFilesOpenNoWindow()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(kSample, dir.filePath(QStringLiteral("1 good.txt"))));
        writeFile(dir.filePath(QStringLiteral("2 empty.txt")), "");
        writeFile(dir.filePath(QStringLiteral("3 no data.txt")),
                  "CGATS.17\nBEGIN_DATA_FORMAT\nSampleID\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\n");
        QVERIFY(QFile::copy(QStringLiteral(TONVALE_TEST_DATA_DIR "/measurement/rgb_lch.txt"),
                            dir.filePath(QStringLiteral("4 rgb.txt"))));
        QVERIFY(QFile::copy(kSample, dir.filePath(QStringLiteral("5 good.txt"))));

        app.openfile(dir.path());
        QApplication::processEvents();
        QCOMPARE(app.sessions().size(), std::size_t(2));
        QCOMPARE(app.sessionWindows().size(), 2);
        QCOMPARE(messages.messages().size(), 1);
        const QString summary = messages.messageTexts().front();
        for (const char* name : {"2 empty.txt", "3 no data.txt", "4 rgb.txt"})
            QVERIFY2(summary.contains(QStringLiteral("\"%1\" was not opened: ").arg(QLatin1String(name))),
                     qPrintable(summary));
        QVERIFY(!summary.contains(QStringLiteral("good.txt")));

        // One refused file alone: its message names it, and no window.
        messages.clear();
        app.openfile(dir.filePath(QStringLiteral("4 rgb.txt")));
        QApplication::processEvents();
        QCOMPARE(app.sessionWindows().size(), 2);
        QCOMPARE(messages.messages().size(), 1);
        QVERIFY(messages.messageTexts().front().startsWith(QStringLiteral("\"4 rgb.txt\" was not opened: ")));
    }

    // Cancelling the choice a file with the P2P target and a profiling
    // target asks for opens nothing and says nothing; the session open
    // before stays as it was.
    void cancellingACombinedTargetOpensNothingAndSaysNothing()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        const auto before = app.newDocument();
        before->setDirty(false);
        const std::size_t runs = before->mySessRunDocs.size();

        int cancelled = 0;
        QTimer presser;
        presser.setInterval(5);
        connect(&presser, &QTimer::timeout, this, [&cancelled] {
            if (auto* dialog = qobject_cast<wSinglaneExtract*>(QApplication::activeModalWidget())) {
                dialog->cancelButton()->click();
                ++cancelled;
            }
        });
        presser.start();
        app.openfile(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_with_IT8.7-4.txt"));
        presser.stop();

        QCOMPARE(cancelled, 1);
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));
        QTRY_COMPARE(app.sessions().size(), std::size_t(1));
        QCOMPARE(app.sessions().front(), before);
        QCOMPARE(app.sessionWindows().size(), 1);
        QVERIFY(!before->dirty());
        QCOMPARE(before->mySessRunDocs.size(), runs);
        for (const auto& run : before->mySessRunDocs)
            QVERIFY(run->measLists.empty());
        QCOMPARE(platform.beeps, 0);
    }

    void aTreeTooDeepIsCutWithOneMessage()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        QString path = dir.path();
        for (int i = 0; i < 40; ++i)
            path += QStringLiteral("/d");
        QVERIFY(QDir().mkpath(path));
        QVERIFY(QFile::copy(kSample, dir.filePath(QStringLiteral("d/shallow.txt"))));
        QVERIFY(QFile::copy(kSample, path + QStringLiteral("/deep.txt")));
        app.openfile(dir.path());
        QCOMPARE(app.sessions().size(), std::size_t(1));
        QCOMPARE(messages.messages().size(), 1);
        QVERIFY(messages.messageTexts().front().contains(QStringLiteral("nested too deeply")));
    }

    void singleUnknownFileGetsThePlainMessage()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("old.sess")), "x");
        writeFile(dir.filePath(QStringLiteral("odd")), "x");

        app.openfile(dir.filePath(QStringLiteral("old.sess")));
        app.openfile(dir.filePath(QStringLiteral("odd")));
        app.openfile(dir.filePath(QStringLiteral("gone.txt"))); // silently nothing

        QCOMPARE(messages.messageTexts(),
                 QStringList({QStringLiteral("Tonvale2 does not directly open Tonvale1 documents at this time"),
                              QStringLiteral("This is an unknown filetype")}));
        QCOMPARE(platform.beeps, 1);
        QVERIFY(app.sessions().empty());
    }

    void pathsDifferingInCaseAreDifferentFiles()
    {
        Application app;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        FakeShellPlatform platform;
        ScopedShellPlatform platformScope(platform);
        QTemporaryDir dir;
        const QString upper = dir.filePath(QStringLiteral("Job.sess2"));
        const QString lower = dir.filePath(QStringLiteral("job.sess2"));
        writeFile(upper, "PK");
        writeFile(lower, "PK");

        const auto session = app.newDocument();
        session->filespec = upper;
        auto* window = qobject_cast<wTonvale2*>(session->myWindow.data());
        QVERIFY(window);
        QCOMPARE(app.documentIsOpen(upper), window);
        QCOMPARE(app.documentIsOpen(lower), nullptr);
        // Through a link to it, it is the same file.
        const QString link = dir.filePath(QStringLiteral("link.sess2"));
        QVERIFY(QFile::link(upper, link));
        QCOMPARE(app.documentIsOpen(link), window);

        // Opening it again brings its window forward and reads nothing.
        platform.broughtToFront.clear();
        app.openfile(link);
        QCOMPARE(app.sessions().size(), std::size_t(1));
        QVERIFY(messages.messages().isEmpty());
        QCOMPARE(platform.broughtToFront.size(), 1);
        QCOMPARE(platform.broughtToFront.front().data(), window);
    }

    // A file whose reading blocks (a share that stopped answering; here the
    // worker's read is held): the program goes on drawing under the
    // document-open window, the user cancels, and a file handed over
    // meanwhile is opened after it. The read that answers later opens nothing.
    void aFileThatStallsKeepsTheProgramAliveAndIsCancellable()
    {
        Application app;
        app.OKtoOpen = true;
        app.openProgressDelayMs = 50;
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        QTemporaryDir dir;
        const QString stalled = dir.filePath(QStringLiteral("on a share.txt"));
        QVERIFY(QFile::copy(kSample, stalled));
        auto answer = std::make_shared<QSemaphore>();
        app.beforeRead = [stalled, answer](const QString& path) {
            if (path == QFileInfo(stalled).canonicalFilePath())
                answer->acquire();
        };

        int ticks = 0;
        bool sawWindow = false;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            wDocOpenProgress* progress = app.openProgress();
            if (!progress || !progress->isVisible())
                return;
            // The handed-over file may show its own window after the stalled one.
            if (progress->textProgress()->text() != QStringLiteral("on a share.txt"))
                return;
            sawWindow = true;
            if (ticks == 10)
                app.openDocumentEvent(kSample); // a second start hands a file over
            if (ticks >= 20) {
                QVERIFY(progress->cancelButton());
                QTest::keyClick(progress, Qt::Key_Escape);
            }
        });
        ticker.start(5);
        app.openfile(stalled);
        ticker.stop();
        QVERIFY(sawWindow);
        QVERIFY(ticks >= 20);
        QVERIFY(!app.openProgress());
        // Nothing of the stalled file; the handed-over file is open.
        QCOMPARE(app.sessions().size(), std::size_t(1));
        QCOMPARE(app.sessions().front()->mySessRunDocs.front()->measLists.size(), std::size_t(1));
        QVERIFY2(messages.messages().isEmpty(), qPrintable(messages.messageTexts().join(u'\n')));

        // The file answers at last: its worker ends and nothing more opens.
        QCOMPARE(Application::openReadsRunning(), 1);
        answer->release();
        QTRY_COMPARE_WITH_TIMEOUT(Application::openReadsRunning(), 0, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(app.sessions().size(), std::size_t(1));

        // A file that answers in time opens without any window.
        app.beforeRead = {};
        app.openProgressDelayMs = 10000;
        app.openfile(stalled);
        QCOMPARE(app.sessions().size(), std::size_t(2));
    }
};

TONVALE_QTEST(OpenFilesTest);
#include "OpenFiles_test.moc"
