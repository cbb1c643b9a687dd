// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/UserMessages.h"

#include <QList>
#include <QString>
#include <QStringList>

// Holds back the messages said while it is installed (for its lifetime), so
// that a caller can word them into one message of its own: naming the file
// they are about, or gathering the refusals of many files. Questions go on to
// the implementation it replaced.
class HeldUserMessages final : public UserMessages
{
public:
    struct Entry
    {
        QString text;
        Kind kind;
    };
    HeldUserMessages() : m_previous(UserMessages::install(this)) {}
    ~HeldUserMessages() override { UserMessages::install(m_previous); }
    HeldUserMessages(const HeldUserMessages&) = delete;
    HeldUserMessages& operator=(const HeldUserMessages&) = delete;

    void message(const QString& text, Kind kind) override { m_held.append({text, kind}); }
    Answer ask(const Question& question) override
    {
        return m_previous ? m_previous->ask(question) : Answer::Cancel;
    }
    void askInTurn(const Question& question, QObject* owner, std::function<void(Answer)> answered) override
    {
        if (m_previous)
            m_previous->askInTurn(question, owner, std::move(answered));
        else if (answered)
            answered(Answer::Cancel);
    }
    // Where questions go.
    UserMessages* passedOnTo() const { return m_previous; }
    const QList<Entry>& held() const { return m_held; }
    QStringList texts() const
    {
        QStringList list;
        for (const Entry& e : m_held)
            list.append(e.text);
        return list;
    }

private:
    UserMessages* m_previous;
    QList<Entry> m_held;
};
