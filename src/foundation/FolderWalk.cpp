// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/FolderWalk.h"

#include "foundation/FileChecks.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

// The names a folder lists, at most `most` + 1 of them (one more than is
// taken tells that there are more), in name order.
QStringList folderNames(const QString& folder, int most, Qt::CaseSensitivity order)
{
    QStringList names;
    QDirIterator items(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (names.size() <= most && items.hasNext()) {
        items.next();
        names.append(items.fileName());
    }
    std::sort(names.begin(), names.end(), [order](const QString& a, const QString& b) {
        const int c = a.compare(b, order);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace

QString FolderWalk::tooDeepLine(const QString& folder)
{
    return QStringLiteral("Folders nested too deeply were not opened: ") + QDir::toNativeSeparators(folder);
}

QString FolderWalk::tooManyLine(const QString& folder)
{
    return QStringLiteral("Only the first %1 items found in folders were looked at; the rest were not opened, "
                          "from: %2")
        .arg(kMaxItems)
        .arg(QDir::toNativeSeparators(folder));
}

void FolderWalk::walk(const QString& item)
{
    if (!item.isEmpty())
        walkItem(item, 0);
}

bool FolderWalk::walkItem(const QString& item, int depth)
{
    if (goOn && !goOn())
        return false;
    const auto notOpened = [this, &item](const QString& why) {
        if (problem)
            problem(FileChecks::notOpenedMessage(item, why));
    };
    // Links are followed to their target; a broken link has no target and
    // is passed over like a file deleted meanwhile. A loop of links is there
    // but leads nowhere: that is said.
    const QString target = QFileInfo(item).canonicalFilePath();
    if (target.isEmpty()) {
        if (const QString why = FileChecks::notARegularFile(item); !why.isEmpty())
            notOpened(why);
        return true;
    }
    if (!QFileInfo(target).isDir()) {
        // A pipe, socket or device: opening it could wait for ever, and it
        // holds nothing to read.
        if (const QString why = FileChecks::notARegularFile(item); !why.isEmpty()) {
            notOpened(why);
            return true;
        }
        return !file || file(item, target);
    }
    if (m_visited.contains(target)) {
        m_folderSeen = true;
        return true;
    }
    if (depth >= kMaxDepth) {
        m_folderSeen = true;
        if (problem)
            problem(tooDeepLine(target));
        return true;
    }
    // Nothing more is listed once the walk has looked at all it may.
    if (m_cut)
        return false;
    m_visited.insert(target);
    const int room = kMaxItems - m_items;
    QStringList names = folderNames(target, room, nameOrder);
    if (names.size() > room) {
        m_cut = true;
        if (problem)
            problem(tooManyLine(target));
        names.resize(room);
    }
    m_items += int(names.size());
    if (!names.isEmpty())
        m_folderSeen = true;
    if (entered)
        entered(item, int(names.size()));
    bool more = true;
    for (const QString& name : std::as_const(names)) {
        if (skipHidden && name.startsWith(u'.'))
            continue;
        // Joined as text: QDir::filePath keeps a name beginning with ":" as
        // it is, which Qt then takes for one of the built-in files.
        if (!walkItem(FileChecks::inFolder(target, name), depth + 1)) {
            more = false;
            break;
        }
    }
    if (left)
        left(item);
    return more;
}
