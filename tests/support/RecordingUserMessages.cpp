// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RecordingUserMessages.h"

void RecordingUserMessages::message(const QString& text, Kind kind)
{
    // Every method takes this one mutex, so messages and questions from several threads are kept
    // in a single order.
    QMutexLocker lock(&m_mutex);
    m_messages.append({kind, text});
}

UserMessages::Answer RecordingUserMessages::ask(const Question& question)
{
    QMutexLocker lock(&m_mutex);
    // The question is recorded even when no answer is queued.
    m_questions.append(question.text);
    // With two answers queued, the first two questions get them in order and a third gets Cancel.
    if (m_answers.empty())
        return Answer::Cancel;
    const Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

void RecordingUserMessages::queueAnswer(Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_answers.push_back(answer);
}

QList<RecordingUserMessages::Entry> RecordingUserMessages::messages() const
{
    QMutexLocker lock(&m_mutex);
    // Returns a snapshot taken under the lock.
    return m_messages;
}

QStringList RecordingUserMessages::messageTexts() const
{
    QMutexLocker lock(&m_mutex);
    QStringList texts;
    for (const Entry& e : m_messages)
        texts.append(e.text);
    return texts;
}

QStringList RecordingUserMessages::questions() const
{
    QMutexLocker lock(&m_mutex);
    return m_questions;
}

void RecordingUserMessages::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
    m_questions.clear();
    // Answers queued but never asked for are dropped too.
    m_answers.clear();
}
