// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/UserMessages.h"

#include <QList>
#include <QMutex>
#include <QStringList>

#include <deque>

// A UserMessages fake: records every message and question in order and
// answers questions from a queue (Cancel once the queue is empty).
// Install it with ScopedUserMessages for the duration of a test.
class RecordingUserMessages final : public UserMessages
{
public:
    struct Entry
    {
        Kind kind;
        QString text;
    };

    void message(const QString& text, Kind kind) override;
    Answer ask(const Question& question) override;

    void queueAnswer(Answer answer);

    QList<Entry> messages() const;
    QStringList messageTexts() const;
    QStringList questions() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<Entry> m_messages;
    QStringList m_questions;
    std::deque<Answer> m_answers;
};
