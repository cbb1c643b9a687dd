// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Each test file registers its QtTest object here; one main runs them all.
std::vector<std::function<std::unique_ptr<QObject>()>>& graphsTestObjects();

template <typename T> struct RegisterGraphsTest
{
    RegisterGraphsTest()
    {
        graphsTestObjects().push_back([] { return std::make_unique<T>(); });
    }
};

// Where sample pictures go: the build folder.
QString graphsSampleFolder();
