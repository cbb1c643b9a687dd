// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/SessionSaveSnapshot.h"

#include "foundation/SessionContainer.h"

#include <optional>

// Builds one save's archive in two steps. The container made here is filled through root(), and
// addSetText queues each set's item with a copy of its values. archive() then turns each copy into
// text, writes it to its item and serializes the whole container.
SessionSaveSnapshot::SessionSaveSnapshot() : m_container(SessionContainer::create(QString())) {}

SessionSaveSnapshot::~SessionSaveSnapshot() = default;

SessionContainerItem SessionSaveSnapshot::root() const
{
    return m_container->root();
}

void SessionSaveSnapshot::addSetText(SessionContainerItem item, QVcolorListText text)
{
    m_sets.push_back({std::move(item), std::move(text)});
}

QByteArray SessionSaveSnapshot::archive(QString* error)
{
    for (SetText& set : m_sets) {
        QString why;
        const std::optional<QByteArray> text = set.text.text(&why);
        // The first text that cannot be made, or that its item refuses, ends the save with nothing
        // serialized; the sets before it stay written, and the reason is given only when error is
        // not null.
        if (!text || !set.item.write(*text, &why)) {
            if (error)
                *error = why;
            return QByteArray();
        }
        // Its values are done with: the copy goes before the next text grows.
        set.text = QVcolorListText();
    }
    // Every queued text now sits in the container, so a second call writes no texts and only
    // serializes again.
    m_sets.clear();
    return m_container->toBytes(error);
}
