// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// Runs every chart test object in one offscreen application.
#include "GraphsTests.h"

#include <QApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QtTest>

int main(int argc, char** argv)
{
    // Must precede QApplication so the offscreen platform is chosen without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    // The C locale keeps number text identical across machines.
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    int failed = 0;
    for (auto& make : graphsTestObjects()) {
        std::unique_ptr<QObject> test = make();
        // qExec returns each object's failure count; every object still runs after a failure.
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
