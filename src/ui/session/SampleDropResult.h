// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/session/SessionDrops.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// What each drop of files (or file chosen) on Ink Test or G7 Verify gave,
// said in one message of its own once its files are listed: what is said of
// each file as the pane takes it (a file that could not be read, one the
// pane refuses, a caution) is held back, and with it each item of the drop
// that was no file to read. One file: what was said of it, as it was said.
// More: how many were added, then every line in the order given, as a run's
// list says it. Hundreds of unreadable files dropped at once so give one
// message, not hundreds of boxes one after another; a second drop made
// while the first is read gives a message of its own, never one merged with
// the first's.
class SampleDropResult final
{
public:
    // A drop: its files to read, handed to the reader after those of the
    // drops before it, and its lines naming each item that gives none, with
    // the reason; counted by its items.
    void given(const SessionDrops::Drop& drop);
    // The messages said are `owner`'s (QtUserMessages::SpeakingFor): they
    // go with it.
    void speakFor(const QObject* owner) { m_owner = owner; }
    // Takes the next file of the reader through `take`, true when the pane
    // took it; the file belongs to the first drop whose files are not all
    // in. What is said meanwhile is held for that drop's message (questions
    // go to the user at once). No answer: the file is taken later (the
    // pane asks the user in turn first), by another take; what was said
    // now is dropped, to be said then.
    void take(const std::function<std::optional<bool>()>& take);
    // The files handed on so far are listed: each drop whose files are all
    // in says what it gave.
    void listed();
    // The read has ended (or was stopped): every drop not yet told says what
    // it gave, in the order dropped.
    void tell();
    // The read was stopped before its end (the window closes): what every
    // drop not yet told gave until then, said as one stop of the reading
    // into `pane` with how many files of those given were added, then every
    // line held. Starts anew; the tell that follows the read's end has
    // nothing left to say.
    QString stopped(const QString& pane);
    // The drop just given holds nothing to read: it says what it gave once
    // the drop is over (the platform's drag waits for its end). `context`
    // owns this.
    void tellAfterTheDrop(QObject* context);

private:
    struct Drop
    {
        quint64 id = 0;
        QStringList lines;
        int given = 0;  // items handed over (SessionDrops::Drop::items)
        int files = 0;  // files to read
        int handed = 0; // files the reader handed on
        int taken = 0;
        bool stop = false; // a line said as a refusal, not a caution
    };
    void say(const Drop& drop) const;
    std::deque<Drop> m_drops;
    quint64 m_lastId = 0;
    const QObject* m_owner = nullptr;
};
