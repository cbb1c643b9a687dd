// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "color/Curve.h"
#include "export/CurveExportInput.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <initializer_list>
#include <memory>
#include <utility>

namespace ExportTest {

// A tone curve through the given control points.
inline std::shared_ptr<cCurve> curve(std::initializer_list<std::pair<double, double>> points)
{
    auto c = std::make_shared<cCurve>();
    for (const auto& [x, y] : points)
        c->appendControlPoint(x, y);
    return c;
}

inline std::shared_ptr<cCurve> identity()
{
    return curve({{0, 0}, {255, 255}});
}

// Linear curves whose values are easy to state: cyan y = x, magenta
// y = 0.8x, yellow y = 0.9x, black y = 10.2 + 0.96x; in percent of full
// ink at the points 0, 25, 50, 75, 100 % that is C 0 25 50 75 100,
// M 0 20 40 60 80, Y 0 22.5 45 67.5 90, K 4 28 52 76 100.
inline cCurveExportInput linearRun()
{
    cCurveExportInput in;
    in.cyan = identity();
    in.magenta = curve({{0, 0}, {255, 204}});
    in.yellow = curve({{0, 0}, {255, 229.5}});
    in.black = curve({{0, 10.2}, {255, 255}});
    in.outputCurvePoints = {0, 25 * 2.55, 50 * 2.55, 75 * 2.55, 255};
    in.runName = QStringLiteral("Run 1 - Calibration");
    return in;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace ExportTest
