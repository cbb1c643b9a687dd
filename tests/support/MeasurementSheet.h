// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

// A measurement text cut into its header lines, its field names and its
// data rows (each a list of fields), so that a variant of it can be written:
// rows in another order, renumbered, repeated, other separators.
struct MeasurementSheet
{
    QList<QByteArray> header; // up to BEGIN_DATA_FORMAT
    QList<QByteArray> fields;
    QList<QByteArray> between; // END_DATA_FORMAT up to BEGIN_DATA
    QList<QList<QByteArray>> rows;

    // A text that lacks one of the markers fails the test that parses it
    // and gives what was read before the missing marker.
    static MeasurementSheet parse(const QByteArray& text)
    {
        MeasurementSheet s;
        const QList<QByteArray> lines = text.split('\n');
        qsizetype i = 0;
        const auto reached = [&lines, &i](const char* marker) {
            if (i < lines.size())
                return lines[i].trimmed() == marker;
            ADD_FAILURE() << "the measurement text has no line " << marker;
            return true;
        };
        for (; !reached("BEGIN_DATA_FORMAT"); ++i)
            s.header << lines[i];
        if (++i >= lines.size()) {
            ADD_FAILURE() << "the measurement text has no field names";
            return s;
        }
        s.fields = lines[i].trimmed().split('\t');
        for (++i; !reached("BEGIN_DATA"); ++i)
            s.between << lines[i];
        if (i >= lines.size())
            return s;
        for (++i; !reached("END_DATA"); ++i)
            s.rows << lines[i].trimmed().split('\t');
        return s;
    }

    // The line number of data row r (from 0) in the text write() gives.
    int lineOfRow(int r) const { return int(header.size() + between.size()) + 4 + r; }

    QByteArray write(const QByteArray& separator = "\t", const QByteArray& lineEnd = "\n") const
    {
        QList<QByteArray> out = header;
        out << "BEGIN_DATA_FORMAT" << fields.join(separator);
        for (const QByteArray& line : between) {
            if (line.startsWith("NUMBER_OF_FIELDS"))
                out << "NUMBER_OF_FIELDS " + QByteArray::number(fields.size());
            else if (line.startsWith("NUMBER_OF_SETS"))
                out << "NUMBER_OF_SETS " + QByteArray::number(rows.size());
            else
                out << line;
        }
        out << "BEGIN_DATA";
        for (const QList<QByteArray>& row : rows)
            out << row.join(separator);
        out << "END_DATA";
        return out.join(lineEnd) + lineEnd;
    }
};
