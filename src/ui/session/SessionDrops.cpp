// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/SessionDrops.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace SessionDrops {

namespace {
constexpr int kMaxDepth = 6;
constexpr int kMaxFiles = 2000;

void walk(const QString& folder, int depth, QSet<QString>& seen, QStringList& out)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (depth > kMaxDepth || canonical.isEmpty() || seen.contains(canonical))
        return;
    seen.insert(canonical);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (out.size() >= kMaxFiles)
            return;
        if (entry.isDir())
            walk(entry.filePath(), depth + 1, seen, out);
        else if (entry.isFile() && isMeasurementName(entry.fileName()))
            out.append(entry.filePath());
    }
}
} // namespace

bool isMeasurementName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == u"txt" || suffix == u"cgats" || suffix == u"it8";
}

QStringList measurementFiles(const QStringList& dropped, QStringList* emptyFolders)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& path : dropped) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const qsizetype before = out.size();
            walk(path, 0, seen, out);
            if (emptyFolders && out.size() == before)
                emptyFolders->append(path);
        } else if (info.isFile()) {
            out.append(path);
        }
    }
    return out;
}

} // namespace SessionDrops
