// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/CgatsCurvesWriter.h"

#include "export/OutputCurveSampler.h"
#include "foundation/NumberText.h"

#include <QStringList>

#include <algorithm>

// Reads the display curves, which may be the measured ones, at each output control point. The
// result gives one row per point, in list order.
std::optional<std::vector<CgatsCurvesWriter::Row>>
CgatsCurvesWriter::workingSet(const cCurveExportInput& input, QString* error)
{
    auto sampler = cOutputCurveSampler::make(input, cOutputCurveSampler::Source::Display, error);
    if (!sampler)
        return std::nullopt;
    std::vector<Row> rows;
    rows.reserve(input.outputCurvePoints.size());
    for (double x : input.outputCurvePoints) {
        Row row;
        // The row name is the point in percent. For example, 63.75 / 2.55 = 25 gives "25.00".
        row.name = NumberText::format(x / 2.55, u"-##.00");
        for (int channel = 0; channel < 4; ++channel)
            row.values[channel] = sampler->percent(channel, x, input.outputCurvesAsDelta);
        rows.push_back(std::move(row));
    }
    // Any sampling failure above voids the whole set.
    if (sampler->failed(error))
        return std::nullopt;
    return rows;
}

// For example, precision 2 gives "-#.00", while 0 or a negative value gives "-#". A value of 20 is
// cut to 15 zeros.
QString CgatsCurvesWriter::valuePattern(int savingPrecision)
{
    const int places = std::min(savingPrecision, 15);
    QString pattern = QStringLiteral("-#");
    if (places > 0)
        pattern += u'.' + QString(places, u'0');
    return pattern;
}

namespace {

// A run name goes into a comment line; a line break in it would end the
// comment and put the rest of the name among the file's keywords.
QString oneLine(QString text)
{
    // Both characters are replaced, so a CR-LF pair becomes two spaces.
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

QByteArray CgatsCurvesWriter::build(const cCurveExportInput& input, QString* error)
{
    const auto rows = workingSet(input, error);
    if (!rows)
        return {};
    // A run with no control points is refused here rather than written as a file with zero data
    // sets.
    if (rows->empty()) {
        if (error)
            *error = QStringLiteral("Error: the run has no output control points, so there are no curve "
                                    "values to export.");
        return {};
    }

    QStringList lines;
    lines << QStringLiteral("\"File created by Tonvale2\"");
    // User-supplied header lines go between the creator line and the run comment block.
    lines << input.outputFileHeaderLines;
    lines << QStringLiteral("#") << QStringLiteral("# Tonvale2 Run Information") << QStringLiteral("#");
    lines << QStringLiteral("# Run: ") + oneLine(input.runName);
    lines << QStringLiteral("# Based On: ") + oneLine(input.basedOnName.value_or(QStringLiteral("<none>")));
    lines << QStringLiteral("#");
    lines << (input.displayAsMeasured ? QStringLiteral("# Values in this file are 'Measured'")
                                      : QStringLiteral("# Values in this file are 'Wanted'"));
    lines << QStringLiteral("#");
    lines << QStringLiteral("# Gray Balance: ") +
                 (input.doGrayBalance ? QStringLiteral("On") : QStringLiteral("Off"));
    // The feather and aim details appear only when gray balance is on.
    if (input.doGrayBalance) {
        lines << QStringLiteral("#    reduced after ") +
                     CurveExportFiles::generalNumber(input.featherOffStart100) + u'%';
        lines << QStringLiteral("#    until ") + CurveExportFiles::generalNumber(input.featherOffStop100) +
                     u'%';
        lines << QStringLiteral("#    media white values: ") +
                     (input.grayAimCustom ? QStringLiteral("Supplied") : QStringLiteral("Measured"));
        lines << QStringLiteral("#    media aim points: ") + NumberText::format(input.mediaAimA, u"-#.00") +
                     QStringLiteral(" / ") + NumberText::format(input.mediaAimB, u"-#.00");
    }
    lines << QStringLiteral("#");
    // A CGATS reader that sizes its columns by the field count (lcms2's,
    // given a sheet type in place of the creator line) needs it before the
    // data format.
    lines << QStringLiteral("NUMBER_OF_FIELDS 6");
    lines << QStringLiteral("BEGIN_DATA_FORMAT");
    lines << QStringLiteral("SampleID\tSampleName\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K");
    lines << QStringLiteral("END_DATA_FORMAT");
    // Must equal the number of data lines written below.
    lines << QStringLiteral("NUMBER_OF_SETS ") + QString::number(rows->size());
    lines << QStringLiteral("BEGIN_DATA");
    const QString pattern = valuePattern(input.savingPrecision);
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const Row& row = (*rows)[i];
        // Sample IDs run A0, A1, … in row order. The name is quoted because it can start with a
        // minus sign.
        QString line = u'A' + QString::number(i) + u'\t' + u'"' + row.name + u'"';
        for (double v : row.values)
            line += u'\t' + NumberText::format(v, pattern);
        lines << line;
    }
    lines << QStringLiteral("END_DATA");
    // Lines are joined with LF and end with one, then encoded as UTF-8.
    return (lines.join(u'\n') + u'\n').toUtf8();
}

ExportResult CgatsCurvesWriter::exportOutputCurvesCGATS(const cCurveExportInput& input, const QString& path)
{
    // An empty path writes nothing; the build runs only through the helper.
    return CurveExportFiles::buildAndWrite(path, [&](QString* e) { return build(input, e); });
}
