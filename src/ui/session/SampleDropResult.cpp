// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/SampleDropResult.h"

#include "foundation/HeldUserMessages.h"
#include "foundation/UserMessages.h"
#include "ui/foundation/QtUserMessages.h"

#include <algorithm>
#include <utility>

void SampleDropResult::given(const SessionDrops::Drop& dropped)
{
    Drop drop;
    // Ids count up from 1, so tellAfterTheDrop can still find this drop after the ones before it
    // have been removed.
    drop.id = ++m_lastId;
    drop.lines = dropped.refused;
    drop.given = dropped.items();
    drop.files = int(dropped.files.size());
    // A refused item marks the drop for a Stop message, as a Stop message said during a take does.
    drop.stop = !dropped.refused.isEmpty();
    m_drops.push_back(std::move(drop));
}

void SampleDropResult::tellAfterTheDrop(QObject* context)
{
    // The call is queued, so it runs after the current event (the drag) returns; it captures the
    // id of the drop given last.
    QMetaObject::invokeMethod(
        context,
        [this, context, id = m_lastId] {
            // Told already when a read's end came first.
            const auto drop =
                std::find_if(m_drops.begin(), m_drops.end(), [id](const Drop& d) { return d.id == id; });
            // Nothing is said if the drop was told already by listed() or tell(), or if some of
            // its files are still unread.
            if (drop == m_drops.end() || drop->handed < drop->files)
                return;
            // The drop is copied before erase, which invalidates the iterator.
            const Drop told = *drop;
            m_drops.erase(drop);
            // The drop's word is its pane's, and goes with it.
            const QtUserMessages::SpeakingFor speaking(context);
            say(told);
        },
        Qt::QueuedConnection);
}

void SampleDropResult::take(const std::function<std::optional<bool>()>& take)
{
    // A file belongs to the first drop in queue order that still has files outstanding.
    auto drop =
        std::find_if(m_drops.begin(), m_drops.end(), [](const Drop& d) { return d.handed < d.files; });
    if (drop == m_drops.end()) {
        // A file no drop announced is a drop of its own.
        SessionDrops::Drop one;
        one.files.append(QString());
        given(one);
        drop = std::prev(m_drops.end());
    }
    std::optional<bool> answer;
    QList<HeldUserMessages::Entry> said;
    {
        // Messages said inside take() are held in this scope and collected before it ends.
        const HeldUserMessages held;
        answer = take();
        said = held.held();
    }
    // With no answer, neither counts nor lines are kept, and the next take goes to the same drop.
    if (!answer)
        return;
    const bool took = *answer;
    ++drop->handed;
    // For example, three files answered true, false, true give handed 3 and taken 2.
    drop->taken += took ? 1 : 0;
    for (const HeldUserMessages::Entry& e : std::as_const(said)) {
        drop->lines.append(e.text);
        drop->stop = drop->stop || e.kind == UserMessages::Kind::Stop;
    }
}

void SampleDropResult::listed()
{
    // Drops are told only from the front, so a finished drop waits behind an unfinished earlier
    // one and messages keep the drop order.
    while (!m_drops.empty() && m_drops.front().handed >= m_drops.front().files) {
        const Drop told = std::move(m_drops.front());
        m_drops.pop_front();
        say(told);
    }
}

void SampleDropResult::tell()
{
    // The queue is emptied before anything is said, so later calls find nothing left to tell.
    const std::deque<Drop> drops = std::exchange(m_drops, {});
    for (const Drop& drop : drops)
        say(drop);
}

void SampleDropResult::say(const Drop& drop) const
{
    // A drop with no lines says nothing, whatever its counts.
    if (drop.lines.isEmpty())
        return;
    const QtUserMessages::SpeakingFor speaking(m_owner);
    QString text = drop.lines.join(u'\n');
    // It is Stop when nothing was taken, or when a single item carried a refusal; otherwise
    // Caution. Given 3 and taken 0 gives Stop; given 3 and taken 2 with a refusal gives Caution.
    if (drop.given > 1)
        text = SessionDrops::addedLine(drop.taken, drop.given) + QStringLiteral("\n\n") + text;
    UserMessages::show(text, drop.taken == 0 || (drop.given == 1 && drop.stop) ? UserMessages::Kind::Stop
                                                                               : UserMessages::Kind::Caution);
}

QString SampleDropResult::stopped(const QString& pane)
{
    const std::deque<Drop> drops = std::exchange(m_drops, {});
    QStringList lines;
    int given = 0;
    int taken = 0;
    // The counts and lines of all untold drops are summed into one message; the drops' own
    // messages are never said.
    for (const Drop& drop : drops) {
        lines += drop.lines;
        given += drop.given;
        taken += drop.taken;
    }
    QString text =
        QStringLiteral("Closing the window stopped the reading of measurement files into %1: ").arg(pane) +
        SessionDrops::addedLine(taken, given);
    if (!lines.isEmpty())
        text += QStringLiteral("\n\n") + lines.join(u'\n');
    return text;
}
