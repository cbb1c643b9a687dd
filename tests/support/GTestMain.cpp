// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// GoogleTest main for model tests: a QCoreApplication for the Qt services the
// model uses (threads, resources, timers) and Qt's test mode, so that no test
// can read or write the user's own settings.
#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
