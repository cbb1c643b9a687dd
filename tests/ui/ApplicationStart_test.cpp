// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// The application starts, shows its main window and quits cleanly when the
// window closes, as it does on a desktop.
#include "app/Application.h"
#include "app/MainWindow.h"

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
};

QTEST_MAIN(ApplicationStartTest)
#include "ApplicationStart_test.moc"
