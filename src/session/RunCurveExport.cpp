// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/RunCurveExport.h"

#include "session/cSessionDocRoot.h"

#include <QDir>

#include <array>

namespace {

using RunCurveExport::Format;
using RunCurveExport::FormatInfo;

const std::array<FormatInfo, 7>& table()
{
    // Built once, on the first call. The five pop-up forms come first in pop-up order, then the
    // two radio-button forms with -1. Indexes skip 0 ("<select format>") and 4 (the separator) so
    // they match popupItems row by row.
    static const std::array<FormatInfo, 7> rows{{
        {Format::CGATS, 1, QStringLiteral("CGATS"), QStringLiteral("TEXT"), QStringLiteral(".txt"),
         QStringLiteral("untitled curves.txt"), false},
        {Format::TED, 2, QStringLiteral("TED"), QStringLiteral("TED"), QStringLiteral(".TED"),
         QStringLiteral("untitled curves.TED"), false},
        {Format::SingleChannel, 3, QStringLiteral("Single channel file set"), QStringLiteral("folder"),
         QString(), QStringLiteral("untitled curve set"), true},
        {Format::Apogee, 5, QStringLiteral("AGFA apogee RIP"), QStringLiteral("XML"), QStringLiteral(".xml"),
         QStringLiteral("untitled curves.xml"), false},
        {Format::KonicaMinolta, 6, QStringLiteral("Konica Minolta XML"), QStringLiteral("XML"),
         QStringLiteral(".xml"), QStringLiteral("untitled curves.xml"), false},
        {Format::Photoshop, -1, QString(), QStringLiteral("acv"), QStringLiteral(".acv"),
         QStringLiteral("untitled curves.acv"), false},
        {Format::DeviceLink, -1, QString(), QStringLiteral("profile"), QStringLiteral(".icc"),
         QStringLiteral("untitled link.icc"), false},
    }};
    return rows;
}

} // namespace

std::span<const FormatInfo> RunCurveExport::formats()
{
    // A view over the static table, so it stays valid for the whole run of the program.
    return table();
}

const FormatInfo& RunCurveExport::info(Format format)
{
    // Every Format value has a row, so the fallback to the first row (CGATS) is reached only for a
    // value outside the enum.
    for (const FormatInfo& row : table())
        if (row.format == format)
            return row;
    return table().front();
}

const FormatInfo* RunCurveExport::formatForPopupIndex(int index)
{
    // The >= 0 test keeps -1 from matching the Photoshop or device-link rows. Example: 5 gives
    // Apogee, while 0, 4 and 7 give nullptr.
    for (const FormatInfo& row : table())
        if (row.popupIndex >= 0 && row.popupIndex == index)
            return &row;
    return nullptr;
}

const QStringList& RunCurveExport::popupItems()
{
    // Row positions must stay in step with popupIndex in the table and with kSeparatorRow.
    static const QStringList items{
        QStringLiteral("<select format>"),         QStringLiteral("CGATS"), QStringLiteral("TED"),
        QStringLiteral("Single channel file set"), QStringLiteral("-"),     QStringLiteral("AGFA apogee RIP"),
        QStringLiteral("Konica Minolta XML")};
    return items;
}

ExportResult RunCurveExport::write(const cSessionDocRoot& run, Format format, const QString& path,
                                   bool optionKey)
{
    // Each form goes to its own writer on the run; the Photoshop writer is the only one that takes
    // no optionKey.
    switch (format) {
    case Format::CGATS:
        return run.exportOutputCurvesCGATS(path, optionKey);
    case Format::TED:
        return run.exportOutputCurvesTED(path, optionKey);
    case Format::SingleChannel:
        return run.exportOutputCurvesSingleRaw(path, optionKey);
    case Format::Apogee:
        return run.exportOutputCurvesApogee(path, optionKey);
    case Format::KonicaMinolta:
        return run.exportOutputCurvesKonicaMinolta(path, optionKey);
    case Format::Photoshop:
        return run.exportOutputCurvesAsPScurves(path);
    case Format::DeviceLink:
        return run.exportOutputCurvesAsDevLink(path, optionKey);
    }
    // Reached only for a Format value outside the enum.
    return ExportResult::failure(QStringLiteral("Error: unknown curve export format."));
}

QString RunCurveExport::successMessage(Format format, const QString& path)
{
    // cleanPath first folds doubled separators and "." parts, and the result is then shown with
    // the platform's separators, so "C:/out//curves.txt" appears as "C:\out\curves.txt" on
    // Windows.
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(path));
    // The single-channel set writes a folder, so its message names a folder instead of a file.
    if (info(format).folder)
        return QStringLiteral("The curve tables were written into the folder \"%1\".").arg(shown);
    return QStringLiteral("The curves were written to \"%1\".").arg(shown);
}
