// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QObject;

// The model never shows a window. Whatever it must tell or ask the user goes
// through this interface: the application installs a Qt implementation that
// shows modal message boxes on the GUI thread, and tests install a recording
// fake. Without an installed implementation, messages go to the log and every
// question is answered Cancel, so nothing destructive happens unattended.
//
// Thread contract: current() and the static helpers may be called from any
// thread; an implementation must be safe to call from worker threads.
class UserMessages
{
public:
    enum class Kind { Note, Caution, Stop };
    // NotAsked: the question was not shown, because by its turn it no
    // longer mattered (stillMatters), or the same question was already
    // waiting (about).
    enum class Answer { Yes, No, Cancel, NotAsked };

    struct Question
    {
        QString text;              // the question itself
        QString detail;            // optional explanation under it
        QString yesText = QStringLiteral("Yes");
        QString noText = QStringLiteral("No");
        bool withCancel = true;    // offer a Cancel button as a third answer
        // Asked in turn: whether the question still matters when its turn
        // comes (its target is still there, the answer would still change
        // something). Empty: it always does.
        std::function<bool()> stillMatters;
        // Asked in turn: what the question is about, as a key. While a
        // question of the same owner about the same thing waits or is up
        // (and still matters), asking again asks nothing. Empty: no key.
        QString about;
    };

    virtual ~UserMessages();

    // A modal message with a fixed text; returns once the user has seen it
    // (said while another message is shown, it waits behind that one, and
    // returns at once).
    virtual void message(const QString& text, Kind kind) = 0;
    // A modal question; Cancel also stands for "closed without an answer".
    // Asked while another message is shown, it waits until that one is
    // closed.
    virtual Answer ask(const Question& question) = 0;
    // The same question asked in its turn, for code whose window, pane or
    // read can go while the user thinks: the caller goes on at once, and
    // `answered` runs with the answer once it is given, on the thread that
    // asked, or never when `owner` (null: the program) has gone before. A
    // question that no longer matters when its turn comes is answered
    // NotAsked without being shown. This default asks at once (ask) and
    // answers before it returns.
    virtual void askInTurn(const Question& question, QObject* owner, std::function<void(Answer)> answered);

    // The implementation in the installed AppServices, or the logging fallback.
    static UserMessages& current();
    // Puts an implementation into the installed AppServices (nullptr restores
    // the fallback) and returns the one it replaces. The caller keeps ownership.
    static UserMessages* install(UserMessages* messages);

    static void show(const QString& text, Kind kind = Kind::Note) { current().message(text, kind); }
};

// Installs an implementation for the lifetime of the guard.
class ScopedUserMessages
{
public:
    explicit ScopedUserMessages(UserMessages& messages) : m_previous(UserMessages::install(&messages)) {}
    ~ScopedUserMessages() { UserMessages::install(m_previous); }
    ScopedUserMessages(const ScopedUserMessages&) = delete;
    ScopedUserMessages& operator=(const ScopedUserMessages&) = delete;

private:
    UserMessages* m_previous;
};
