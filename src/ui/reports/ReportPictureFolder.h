// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QTemporaryDir>

// The pictures of one report: a private temporary folder, made when the
// report starts and removed with everything in it when the report is done.
// Pictures are written as PNG, so the transparency of a picture survives.
class ReportPictureFolder
{
public:
    ReportPictureFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Writes the picture under a new name and answers its file URL; "" when
    // the picture is empty or could not be written.
    QString write(const QImage& picture);
    int count() const { return m_count; }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};
