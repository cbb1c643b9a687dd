// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>

#include <functional>

// Walks what the user hands over (a file, or a folder with the folders
// inside it), the one way every road that takes folders walks them: the
// files and folders given at start, File > Open and a later start, and
// folders dropped on a run. A folder's items come in name order, each folder
// inside it walked where it comes; links are followed to what they name,
// and a folder reached a second time (a link that leads back up the tree) is
// passed over. A hostile tree costs a bounded walk: folders deeper than
// kMaxDepth are not entered, and no more than kMaxItems items are looked at
// in all, each limit named in one line where it cuts.
class FolderWalk
{
public:
    // Folders nested deeper than this are not walked: a link that leads back
    // up the tree, or a hostile tree, must not exhaust the stack.
    static constexpr int kMaxDepth = 32;
    // Items of folders looked at in one walk, at most: a folder of millions
    // of files is not listed whole, and a tree of them not walked to its end.
    static constexpr int kMaxItems = 10000;

    // A file found (a regular file, directly or through links): `path` as
    // handed over or as its folder lists it, `target` where its links lead.
    // False stops the walk.
    std::function<bool(const QString& path, const QString& target)> file;
    // One line naming an item that gives nothing to open, and why: an item
    // handed over or found that is no file (a pipe, a loop of links …), a
    // folder nested too deeply, the items beyond kMaxItems.
    std::function<void(const QString& line)> problem;
    // A folder is entered (`items`: how many it lists) and left, all it
    // holds walked in between; not called for a folder passed over.
    std::function<void(const QString& path, int items)> entered;
    std::function<void(const QString& path)> left;
    // Asked before each item: false stops the walk (a Cancel).
    std::function<bool()> goOn;
    // Items inside folders whose names begin with "." are passed over
    // without a word (an item handed over is walked whatever its name).
    bool skipHidden = false;
    // The order of a folder's items: by name, in this case sensitivity
    // (names equal but for case in their own order).
    Qt::CaseSensitivity nameOrder = Qt::CaseSensitive;

    // Walks one item handed over: a file is given to `file` (a link that
    // leads nowhere is passed over, as a file removed meanwhile), a folder
    // walked. An item that is neither is named to `problem`.
    void walk(const QString& item);

    // A folder was walked (one with items, or one passed over as seen
    // before or too deep): what the walk names is told as a list.
    bool folderSeen() const { return m_folderSeen; }
    // The items looked at so far.
    int itemsLookedAt() const { return m_items; }

    static QString tooDeepLine(const QString& folder);
    static QString tooManyLine(const QString& folder);

private:
    // False once the walk is to stop.
    bool walkItem(const QString& item, int depth);
    QSet<QString> m_visited; // canonical paths of the folders walked
    int m_items = 0;
    bool m_folderSeen = false;
    bool m_cut = false; // kMaxItems reached: named once, nothing more looked at
};
