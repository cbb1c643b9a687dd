// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ChannelTablesWriter.h"

#include "export/CgatsCurvesWriter.h"
#include "export/OutputCurveSampler.h"
#include "foundation/NumberText.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QByteArray ChannelTablesWriter::tableText(const std::vector<CgatsCurvesWriter::Row>& rows, int channel,
                                          int savingPrecision)
{
    const QString pattern = CgatsCurvesWriter::valuePattern(savingPrecision);
    QString text;
    for (const auto& row : rows)
        text += row.name + u'\t' + NumberText::format(row.values[channel], pattern) + u'\n';
    return text.toUtf8();
}

ExportResult ChannelTablesWriter::exportOutputCurvesSingleRaw(const cCurveExportInput& input,
                                                              const QString& folderPath)
{
    if (folderPath.isEmpty())
        return ExportResult::success();

    const auto rows = CgatsCurvesWriter::workingSet(input, nullptr);
    if (!rows)
        return ExportResult::failure(CurveExportFiles::invalidCurvesMessage());

    const QString folder = QDir::cleanPath(folderPath);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        return ExportResult::failure(
            QStringLiteral("Error: \"%1\" is a file, not a folder; the curve tables need a folder.")
                .arg(folder));
    }
    // The folders this export makes (the set's own and any missing above it),
    // innermost first: a failed export takes back those it leaves empty.
    QStringList made;
    for (QString f = folder; !f.isEmpty() && !QFileInfo::exists(f); f = QFileInfo(f).absolutePath()) {
        made.append(f);
        if (QFileInfo(f).absolutePath() == f)
            break;
    }
    const auto takeBackFolders = [&made] {
        for (const QString& f : made)
            if (!QDir().rmdir(f))
                break;
    };
    if (!info.exists() && !QDir().mkpath(folder)) {
        takeBackFolders();
        return ExportResult::failure(
            QStringLiteral("Error: the folder \"%1\" could not be created.").arg(folder));
    }

    const QString folderName = QDir(folder).dirName();
    QStringList failed;
    QString firstError;
    for (int channel = 0; channel < 4; ++channel) {
        const QString path = QDir(folder).filePath(
            folderName + u' ' + cOutputCurveSampler::channelName(channel) + QStringLiteral(".txt"));
        const ExportResult written =
            CurveExportFiles::writeFile(path, tableText(*rows, channel, input.savingPrecision));
        if (!written) {
            failed << QFileInfo(path).fileName();
            if (firstError.isEmpty())
                firstError = written.message;
        }
    }
    if (!failed.isEmpty()) {
        takeBackFolders();
        return ExportResult::failure(
            QStringLiteral("Error: %1 of the four curve tables could not be written (%2). %3")
                .arg(QString::number(failed.size()), failed.join(QStringLiteral(", ")), firstError));
    }
    return ExportResult::success();
}
