// SPDX-License-Identifier: GPL-3.0-or-later
// What the measurement fuzz targets share: arbitrary bytes read the way the
// program reads a measurement file.
#pragma once

#include "measurement/QVcolorList.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstdlib>

inline void checkMeasurement(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads the bytes as a JSON colour set when they begin with "{" (handing a
// list read that way to `use`), then as measurement text into `list`. A
// refused read must leave the list empty with a message. Returns whether the
// text read succeeded; `use` has been given `list` by then. Inputs over
// 256 KB are skipped: they only slow the fuzzer down.
template <class Use>
bool readMeasurementInput(const std::uint8_t* data, std::size_t size, QVcolorList& list, Use use)
{
    if (size > 256 * 1024)
        return false;
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (size > 0 && data[0] == '{') {
        QVcolorList json;
        QString error;
        if (json.readFromJSON(text, &error))
            use(json);
        else
            checkMeasurement(json.colorCount0() == -1);
    }

    QString error;
    if (!list.readText(text, QStringLiteral("fuzz.txt"), &error)) {
        checkMeasurement(list.colorCount0() == -1 && !error.isEmpty());
        return false;
    }
    use(list);
    return true;
}
