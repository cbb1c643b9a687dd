// SPDX-License-Identifier: GPL-3.0-or-later
// Built twice: as the GoogleTest main of the model tests (a QCoreApplication
// for threads, resources and timers) and, with TONVALE_TEST_WIDGETS, as the
// QtTest main of the window tests (a QApplication). Either way no test can
// read or write the user's own settings, depend on the user's locale or open
// a window on the user's screen.
#include "support/TestMain.h"

#include <QLocale>
#include <QStandardPaths>
#include <QtGlobal>

#include <clocale>
#include <vector>

#ifdef TONVALE_TEST_WIDGETS
#include <QApplication>
#include <QTest>
#else
#include <QCoreApplication>
#include <gtest/gtest.h>
#endif

namespace
{
std::vector<TestMain::ObjectFactory>& qtTests()
{
    static std::vector<TestMain::ObjectFactory> tests;
    return tests;
}

void useCLocale()
{
    // QCoreApplication sets the C library's locale from the environment, so
    // this runs again once the application object exists.
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr)
        std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}
} // namespace

bool TestMain::registerQtTest(ObjectFactory factory)
{
    qtTests().push_back(std::move(factory));
    return true;
}

void TestMain::prepareEnvironment()
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LANGUAGE");
    // A developer may watch the windows on a real screen by naming its
    // platform here; nothing else can put one there.
    const QByteArray platform = qgetenv("TONVALE_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", "1");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
    qputenv("QT_FONT_DPI", "96");
    useCLocale();
}

int main(int argc, char** argv)
{
    TestMain::prepareEnvironment();
#ifdef TONVALE_TEST_WIDGETS
    QApplication app(argc, argv);
    useCLocale();
    int status = 0;
    for (const TestMain::ObjectFactory& make : qtTests()) {
        const std::unique_ptr<QObject> test = make();
        status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
#else
    QCoreApplication app(argc, argv);
    useCLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
#endif
}
