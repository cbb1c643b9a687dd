// SPDX-License-Identifier: GPL-3.0-or-later
// The one main of every test program. Model tests (GoogleTest) need nothing
// from here. A window test file declares its QtTest classes with
// TONVALE_QTEST(Class) instead of QTEST_MAIN, so several classes share one
// program and every program starts in the same environment: Qt's test
// paths, the C locale, the offscreen platform and a pixel ratio of 1.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace TestMain
{
using ObjectFactory = std::function<std::unique_ptr<QObject>()>;

// Adds a QtTest class to the program; they run in the order of registration.
bool registerQtTest(ObjectFactory factory);

// The settings applied before the application object exists. Exposed so a
// helper program that a test starts can match the test's environment.
void prepareEnvironment();
} // namespace TestMain

#define TONVALE_QTEST_JOIN2(a, b) a##b
#define TONVALE_QTEST_JOIN(a, b) TONVALE_QTEST_JOIN2(a, b)
#define TONVALE_QTEST(Class)                                                                        \
    [[maybe_unused]] static const bool TONVALE_QTEST_JOIN(registered_, Class) =                    \
        TestMain::registerQtTest([] { return std::unique_ptr<QObject>(new Class); })
