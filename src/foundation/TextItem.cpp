// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/TextItem.h"

#include "foundation/SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>

QString FileTextItem::name() const
{
    // Only the last part of the path, for messages; the folder is left out.
    return QFileInfo(m_path).fileName();
}

bool FileTextItem::exists() const
{
    // isFile, so a folder or nothing at m_path counts as not existing.
    return QFileInfo(m_path).isFile();
}

bool FileTextItem::read(QByteArray& bytes, QString* error) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": %2").arg(m_path, file.errorString());
        return false;
    }
    bytes = file.readAll();
    // readAll can fail after a successful open; checking the error afterwards reports a partly
    // read file instead of returning it as whole.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}

bool FileTextItem::write(const QByteArray& bytes, QString* error)
{
    return SafeFileWriter::writeFile(m_path, bytes, error);
}
