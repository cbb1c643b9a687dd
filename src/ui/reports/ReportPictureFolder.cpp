// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/reports/ReportPictureFolder.h"

#include "foundation/Log.h"
#include "foundation/SafeFileWriter.h"

#include <QDir>
#include <QImageWriter>
#include <QUrl>

ReportPictureFolder::ReportPictureFolder() : m_dir(SafeFileWriter::tempFolderTemplate(QStringLiteral("report")))
{
}

QString ReportPictureFolder::write(const QImage& picture)
{
    // Nothing is written and the counter does not move when the picture is null or the folder
    // could not be made.
    if (picture.isNull() || !m_dir.isValid())
        return QString();
    // The counter is raised first, so names run img1.png, img2.png and on; a failed write still
    // uses up its number.
    const QString file = m_dir.filePath(QStringLiteral("img%1.png").arg(++m_count));
    QImageWriter writer(file, "png");
    // Light compression: the pictures live only until the page is laid out.
    writer.setQuality(90);
    if (!writer.write(picture)) {
        App::debugLog(QStringLiteral("report picture not written: ") + writer.errorString());
        return QString();
    }
    return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
}
