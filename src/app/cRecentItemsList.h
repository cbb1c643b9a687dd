// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The session files the user opened or saved, most recent first. Up to ten
// are kept across runs in the application's preferences ("recentItemsNum",
// "recentItem1" ... "recentItem10"); in memory the list may grow longer and
// may hold files that have gone since, which are skipped when shown or saved.
//
// Files are the same entry when their canonical paths are equal, compared
// exactly: on Linux two names that differ only in letter case are two files.
class cRecentItemsList
{
public:
    static constexpr int maxStored = 10;

    // Reads the list from the current preferences store.
    cRecentItemsList();

    // Moves an existing file to the front (or puts it there), stores the list
    // and writes the preferences file. Nothing for "" or a missing file.
    void addItem(const QString& path);
    // The entries whose files exist, most recent first, at most ten: what
    // File > Open Recent lists.
    QStringList menuItems() const;

    const QStringList& recentItems() const { return m_recentItems; }

private:
    QStringList m_recentItems; // canonical paths as they were added
};
