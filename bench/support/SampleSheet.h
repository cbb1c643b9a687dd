// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>

// Sample sheet 2 taken apart, for benchmarks that make sheets of their own
// from it: its lines, the rows of its data block split into fields, the
// columns they use and the row of its K 50 patch (no cyan, magenta or
// yellow). A sheet that lacks any of them ends the benchmark with a line.
struct SampleSheet
{
    QList<QByteArray> lines;
    qsizetype begin = -1; // the line "BEGIN_DATA"
    QList<QList<QByteArray>> rows;
    qsizetype id = -1;   // SampleID
    qsizetype cyan = -1; // CMYK_C; magenta, yellow and black follow it
    qsizetype L = -1;    // Lab_L; a* and b* follow it
    qsizetype k50 = -1;

    static SampleSheet read()
    {
        const auto fail = [](const char* why) {
            std::fprintf(stderr, "sample sheet 2 %s\n", why);
            std::exit(1);
        };
        QFile file(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet2.txt"));
        if (!file.open(QIODevice::ReadOnly))
            fail("cannot be read");
        SampleSheet sheet;
        sheet.lines = file.readAll().split('\n');
        const qsizetype format = sheet.lines.indexOf("BEGIN_DATA_FORMAT");
        sheet.begin = sheet.lines.indexOf("BEGIN_DATA");
        const qsizetype end = sheet.lines.indexOf("END_DATA");
        if (format < 0 || sheet.begin < 0 || end < 0)
            fail("has no data block");
        const QList<QByteArray> fields = sheet.lines[format + 1].trimmed().split('\t');
        sheet.id = fields.indexOf("SampleID");
        sheet.cyan = fields.indexOf("CMYK_C");
        sheet.L = fields.indexOf("Lab_L");
        if (sheet.id < 0 || sheet.cyan < 0 || fields.indexOf("CMYK_K") != sheet.cyan + 3 || sheet.L < 0)
            fail("lacks a field");
        for (qsizetype i = sheet.begin + 1; i < end; ++i)
            sheet.rows << sheet.lines[i].trimmed().split('\t');
        for (qsizetype r = 0; r < sheet.rows.size() && sheet.k50 < 0; ++r) {
            const QList<QByteArray>& row = sheet.rows[r];
            if (row[sheet.cyan].toDouble() == 0 && row[sheet.cyan + 1].toDouble() == 0 &&
                row[sheet.cyan + 2].toDouble() == 0 && row[sheet.cyan + 3].toDouble() == 50)
                sheet.k50 = r;
        }
        if (sheet.k50 < 0)
            fail("lacks its K 50 patch");
        return sheet;
    }

    // The sheet with its rows followed by `more`, numbered on from its last.
    QByteArray withMoreRows(QList<QList<QByteArray>> more) const
    {
        QList<QList<QByteArray>> all = rows;
        for (QList<QByteArray>& row : more) {
            row[id] = QByteArray::number(all.size() + 1);
            all << row;
        }
        QList<QByteArray> out = lines.mid(0, begin + 1);
        for (QByteArray& line : out)
            if (line.startsWith("NUMBER_OF_SETS"))
                line = "NUMBER_OF_SETS\t" + QByteArray::number(all.size());
        for (const QList<QByteArray>& row : std::as_const(all))
            out << row.join('\t');
        out << "END_DATA"
            << "";
        return out.join('\n');
    }
};
