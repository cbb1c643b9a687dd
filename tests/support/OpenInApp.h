// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Application.h"
#include "support/TestWait.h"

#include <QString>
#include <QTest>

// Opens `path` as the program does and waits until what it holds is open
// or refused: the program reads it on a worker and opens what it found from
// a later pass of the event loop. False when the opening never ended.
inline bool openAndWait(Application& app, const QString& path)
{
    app.openfile(path);
    return QTest::qWaitFor([&app] { return !app.opening(); }, TestWait::kHungMs);
}
