// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/DocumentDialogs.h"

#include <QString>

#include <functional>

class QObject;
class QPainter;

// The question before a session with changes closes, answered at once with
// `answer`; `whileAsked` is what happens while the user reads it (the event
// loop runs under the question).
class AnsweredCloseQuestion final : public DocumentDialogs
{
public:
    QString answer;
    int asked = 0;
    std::function<void()> whileAsked;
    QString askSaveBeforeClose(QObject*, const QString&) override
    {
        ++asked;
        if (whileAsked)
            whileAsked();
        return answer;
    }
    bool runPageSetup(QString&, QObject*) override { return false; }
    bool runPrint(const QString*, QObject*, const std::function<void(QPainter*)>&) override { return false; }
};
