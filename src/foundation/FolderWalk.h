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
// passed over. A hostile tree costs a bounded walk, each bound named in one
// line where it cuts:
// - folders deeper than kMaxDepth are not entered;
// - the first kMaxItems items in the walk's order (name order, each folder's
//   items where the folder comes) are looked at, and no more: the line names
//   the folder of the first item left;
// - no more than kMaxNamesRead names are read from folders in all, counting
//   every entry a folder lists (hidden ones too) in the order the system
//   lists them: a folder of millions of entries is read that far and no
//   further. Where the bound cuts a folder's list, its items are chosen in
//   name order among the names read, the line names that folder, and no
//   folder is read after it.
class FolderWalk
{
public:
    // Folders nested deeper than this are not walked: a link that leads back
    // up the tree, or a hostile tree, must not exhaust the stack.
    static constexpr int kMaxDepth = 32;
    // Items of folders looked at in one walk, at most: a tree of many files
    // is not walked to its end.
    static constexpr int kMaxItems = 10000;
    // Names read from folders in one walk, at most (one more tells that a
    // folder lists more): what reading a folder of millions of entries may
    // cost.
    static constexpr int kMaxNamesRead = 100000;

    // A file found (a regular file, directly or through links): `path` as
    // handed over or as its folder lists it, `target` where its links lead.
    // False stops the walk.
    std::function<bool(const QString& path, const QString& target)> file;
    // One line naming an item that gives nothing to open, and why: an item
    // handed over or found that is no file (a pipe, a loop of links …), a
    // folder nested too deeply, the items beyond kMaxItems, the names beyond
    // the names read.
    std::function<void(const QString& line)> problem;
    // A folder is entered and left, all it holds walked in between; not
    // called for a folder passed over.
    std::function<void(const QString& path)> entered;
    std::function<void(const QString& path)> left;
    // Asked before each item: false stops the walk (a Cancel).
    std::function<bool()> goOn;
    // Items inside folders whose names begin with "." are passed over
    // without a word (an item handed over is walked whatever its name).
    bool skipHidden = false;
    // The bound on names read (kMaxNamesRead; a test lowers it to reach it
    // with a small tree).
    int maxNamesRead = kMaxNamesRead;

    // Walks one item handed over: a file is given to `file` (a link that
    // leads nowhere is passed over, as a file removed meanwhile), a folder
    // walked. An item that is neither is named to `problem`.
    void walk(const QString& item);

    // A folder was walked (one with items, or one passed over as seen
    // before or too deep): what the walk names is told as a list.
    bool folderSeen() const { return m_folderSeen; }
    // The items looked at so far.
    int itemsLookedAt() const { return m_items; }
    // The names read from folders so far (the one read to tell that a
    // folder lists more too).
    qsizetype namesRead() const { return m_namesRead; }

    // The one order of a folder's items, whoever walks it: name order,
    // character by character by the characters' codes, letter case counting
    // as the system counts it ("Sheet_2.txt" and "sheet_2.txt" are two names:
    // "Sheet_2.txt" before "item_1.dat" before "sheet_2.txt"), and digits as
    // characters ("Sheet_10.txt" before "Sheet_9.txt"). True when `a` comes
    // before `b`.
    static bool inNameOrder(const QString& a, const QString& b);

    static QString tooDeepLine(const QString& folder);
    static QString tooManyLine(const QString& folder);
    // `bound`: the names read at most (maxNamesRead).
    static QString tooManyNamesLine(const QString& folder, int bound = kMaxNamesRead);

private:
    // False once the walk is to stop.
    bool walkItem(const QString& item, int depth);
    QSet<QString> m_visited; // canonical paths of the folders walked
    int m_items = 0;
    qsizetype m_namesRead = 0;
    bool m_folderSeen = false;
    bool m_cut = false; // kMaxItems reached: named once, nothing more looked at
    bool m_readCut = false; // maxNamesRead reached: named once, no folder read after
};
