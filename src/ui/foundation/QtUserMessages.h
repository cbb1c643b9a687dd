// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/UserMessages.h"

#include <QObject>

class QWidget;

// Shows the model's messages and questions as modal message boxes. Calls from
// a worker thread are carried over to the GUI thread and wait for the answer.
class QtUserMessages final : public QObject, public UserMessages
{
    Q_OBJECT
public:
    explicit QtUserMessages(QObject* parent = nullptr);

    void message(const QString& text, Kind kind) override;
    Answer ask(const Question& question) override;

private:
    void showOnGuiThread(const QString& text, Kind kind);
    Answer askOnGuiThread(const Question& question);
};
