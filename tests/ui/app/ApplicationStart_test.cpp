// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// The application starts, shows its main window and quits cleanly when the
// window closes, as it does on a desktop.
#include "app/Application.h"
#include "app/MainWindow.h"
#include "support/RecordingUserMessages.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

class ApplicationStartTest : public QObject
{
    Q_OBJECT
private slots:
    void startsShowsMainWindowAndQuits()
    {
        Application app;
        app.start({});
        MainWindow* window = app.mainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Tonvale2"));

        QTimer::singleShot(50, [] { QApplication::closeAllWindows(); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!window->isVisible());
    }

    void givesBackTheMessagesItReplaced()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        {
            Application app;
            QVERIFY(&UserMessages::current() != &messages);
        }
        QCOMPARE(&UserMessages::current(), static_cast<UserMessages*>(&messages));
    }

    void opensASampleMeasurementIntoASession()
    {
        Application app;
        RecordingUserMessages messages; // answers for the message boxes
        ScopedUserMessages scope(messages);
        app.start({QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt"),
                   QStringLiteral(TONVALE_SAMPLES_DIR "/not there.txt")});
        MainWindow* window = app.mainWindow();
        QVERIFY(window);
        QCOMPARE(window->sessionCount(), 1); // the missing file is refused with a message
        QCOMPARE(messages.messages().size(), 1);
        window->close();
    }
};

TONVALE_QTEST(ApplicationStartTest);
#include "ApplicationStart_test.moc"
