// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ChannelTablesWriter.h"

#include "export/CgatsCurvesWriter.h"
#include "export/OutputCurveSampler.h"
#include "foundation/NumberText.h"
#include "foundation/SafeFileSetWriter.h"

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
    // The folders missing above the set's own, innermost first: a failed
    // export takes back those it made. The set's own folder is made by the
    // set's write, together with the tables.
    const QString above = QFileInfo(folder).absolutePath();
    QStringList made;
    for (QString f = above; !f.isEmpty() && !QFileInfo::exists(f); f = QFileInfo(f).absolutePath()) {
        made.append(f);
        if (QFileInfo(f).absolutePath() == f)
            break;
    }
    const auto takeBackFolders = [&made] {
        for (const QString& f : made)
            if (!QDir().rmdir(f))
                break;
    };
    if (!made.isEmpty() && !QDir().mkpath(above)) {
        takeBackFolders();
        return ExportResult::failure(
            QStringLiteral("Error: the folder \"%1\" could not be created.").arg(above));
    }

    // The four tables belong together: a failed or killed export leaves
    // those of an earlier export, or (after the next start) all four new
    // ones, never curves of two calculations side by side. The folder is
    // the user's, often a RIP's hot folder: it is written into, never
    // replaced.
    const QString folderName = QDir(folder).dirName();
    QList<SafeFileSetWriter::File> tables;
    for (int channel = 0; channel < 4; ++channel)
        tables.append({folderName + u' ' + cOutputCurveSampler::channelName(channel) + QStringLiteral(".txt"),
                       tableText(*rows, channel, input.savingPrecision)});
    QString why;
    bool unchanged = true;
    if (!SafeFileSetWriter::write(folder, tables, &why, &unchanged)) {
        takeBackFolders();
        if (!info.exists())
            return ExportResult::failure(QStringLiteral("Error: the four curve tables could not be written, and "
                                                        "their folder was not made. ") +
                                         why);
        // When the old tables could not all be put back, the writer's
        // reason says what the folder holds now.
        return ExportResult::failure(
            (unchanged ? QStringLiteral("Error: the four curve tables could not be written; the folder holds "
                                        "the files it held before. ")
                       : QStringLiteral("Error: the four curve tables could not be written. ")) +
            why);
    }
    return ExportResult::success();
}
