// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/SessionContainerItem.h"
#include "measurement/QVcolorList.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class SessionContainer;

// What one save of a session writes, taken on the GUI thread: the session
// container with every entry of the session and its runs, except the texts
// of the measurement sets, which are kept as copies of their values
// (QVcolorListText). Making those texts and the archive is most of a save's
// work; archive() does it from the snapshot alone, so it may run on a
// worker while the session goes on changing. Used by one thread at a time.
class SessionSaveSnapshot
{
public:
    SessionSaveSnapshot();
    ~SessionSaveSnapshot();
    SessionSaveSnapshot(const SessionSaveSnapshot&) = delete;
    SessionSaveSnapshot& operator=(const SessionSaveSnapshot&) = delete;

    SessionContainerItem root() const;
    // The item the text of a set goes to when the archive is made.
    void addSetText(SessionContainerItem item, QVcolorListText text);
    // The archive's bytes: the sets' texts are stored, then the archive is
    // built. Empty, with the reason in *error, when a text cannot be made,
    // exceeds the container's limits, or the archive cannot be built.
    QByteArray archive(QString* error = nullptr);

private:
    struct SetText
    {
        SessionContainerItem item;
        QVcolorListText text;
    };
    std::unique_ptr<SessionContainer> m_container;
    std::vector<SetText> m_sets;
};
