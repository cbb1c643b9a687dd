// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cRecentItemsList.h"

#include "foundation/FileChecks.h"
#include "foundation/REALEasyPrefs.h"

#include <QFileInfo>

namespace {

QString itemKey(int i)
{
    return QStringLiteral("recentItem") + QString::number(i);
}

// Entries are absolute paths of the file system: Qt would take a relative
// one beginning with ":" for one of the built-in files.
bool exists(const QString& path)
{
    return FileChecks::isFileSystemPath(path) && QFileInfo::exists(path);
}

} // namespace

cRecentItemsList::cRecentItemsList()
{
    // A damaged count must not make us read millions of keys.
    const int n = std::clamp(REALEasyPrefs::GetPrefNumber(u"recentItemsNum", 0), 0, maxStored);
    for (int i = 1; i <= n; ++i) {
        const QString path = REALEasyPrefs::GetPrefFolderItem(itemKey(i), QString());
        if (exists(path))
            m_recentItems.append(path);
    }
}

void cRecentItemsList::addItem(const QString& given)
{
    const QString path = FileChecks::fileSystemPath(given);
    if (!exists(path))
        return;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    m_recentItems.removeOne(canonical);
    m_recentItems.prepend(canonical);

    int c = 0;
    for (const QString& item : std::as_const(m_recentItems)) {
        if (c >= maxStored)
            break;
        if (exists(item))
            REALEasyPrefs::SetPrefString(itemKey(++c), item);
    }
    REALEasyPrefs::SetPrefNumber(QStringLiteral("recentItemsNum"), c);
    REALEasyPrefs::WritePrefsFile();
}

QStringList cRecentItemsList::menuItems() const
{
    QStringList items;
    for (const QString& item : m_recentItems) {
        if (items.size() >= maxStored)
            break;
        if (exists(item))
            items.append(item);
    }
    return items;
}
