// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/FolderWalk.h"

#include "foundation/FileChecks.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

struct FolderListing
{
    QStringList names;  // the first `keep` in name order of the names read
    qsizetype read = 0; // names read, hidden ones too
    bool more = false;  // the folder lists more than `budget` names
};

// Reads at most `budget` names of a folder (and one more, to tell that it
// lists more), keeping the first `keep` in name order; hidden names are read
// and counted but not kept when `skipHidden`. What is kept stays within
// twice `keep` while the folder is read, whatever its size.
FolderListing listFolder(const QString& folder, qsizetype keep, qsizetype budget, bool skipHidden)
{
    const auto before = &FolderWalk::inNameOrder;
    const auto trim = [&](QStringList& names) {
        if (names.size() <= keep)
            return;
        std::nth_element(names.begin(), names.begin() + keep, names.end(), before);
        names.resize(keep);
    };
    FolderListing out;
    QDirIterator items(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (items.hasNext()) {
        if (out.read >= budget) {
            out.more = true;
            break;
        }
        items.next();
        ++out.read;
        QString name = items.fileName();
        if (skipHidden && name.startsWith(u'.'))
            continue;
        out.names.append(std::move(name));
        if (out.names.size() >= 2 * keep + 64)
            trim(out.names);
    }
    trim(out.names);
    std::sort(out.names.begin(), out.names.end(), before);
    return out;
}

} // namespace

bool FolderWalk::inNameOrder(const QString& a, const QString& b)
{
    // By code point, as the names' bytes on disk (UTF-8) compare: a
    // character beyond the 16-bit range (a surrogate pair) comes after every
    // one within it, also after U+E000 to U+FFFF.
    const auto key = [](char16_t u) -> char32_t {
        return u >= 0xE000 ? char32_t(u) - 0x800 : u >= 0xD800 ? char32_t(u) + 0x2000 : char32_t(u);
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return key(a[i].unicode()) < key(b[i].unicode());
    return a.size() < b.size();
}

QString FolderWalk::tooDeepLine(const QString& folder)
{
    return QStringLiteral("Folders nested too deeply were not opened: ") + QDir::toNativeSeparators(folder);
}

QString FolderWalk::tooManyLine(const QString& folder)
{
    return QStringLiteral("Only the first %1 items found in folders, in name order, were looked at; the rest "
                          "were not opened, from: %2")
        .arg(kMaxItems)
        .arg(QDir::toNativeSeparators(folder));
}

QString FolderWalk::tooManyNamesLine(const QString& folder, int bound)
{
    return QStringLiteral("Folders were read no further than %1 names in all: of this folder only the names "
                          "read were looked at, in name order, and no folder after it was opened: %2")
        .arg(bound)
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
    // Nothing more is listed once the walk has looked at all it may, nor
    // read once it has read all it may.
    if (m_cut)
        return false;
    if (m_readCut) {
        m_folderSeen = true;
        return true;
    }
    m_visited.insert(target);
    // One more name than the walk may still look at tells whether it cuts
    // in this folder; the folders inside it may make it cut sooner.
    const FolderListing listing =
        listFolder(target, qsizetype(kMaxItems - m_items) + 1,
                   std::max<qsizetype>(maxNamesRead - m_namesRead, 0), skipHidden);
    m_namesRead += listing.read + (listing.more ? 1 : 0);
    if (listing.more) {
        m_readCut = true;
        if (problem)
            problem(tooManyNamesLine(target, maxNamesRead));
    }
    if (listing.read > 0 || listing.more)
        m_folderSeen = true;
    if (entered)
        entered(item);
    bool more = true;
    for (const QString& name : listing.names) {
        // The first item beyond the bound, in the walk's order, is in this
        // folder: it is named.
        if (m_items >= kMaxItems) {
            m_cut = true;
            if (problem)
                problem(tooManyLine(target));
            more = false;
            break;
        }
        ++m_items;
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
