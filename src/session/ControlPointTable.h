// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/RGBColor.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

class cSessionDocRoot;

// One row of the control-point table: a control point of the run and the
// four channel values at it, as the table shows them.
struct ControlPointRow
{
    int pointIndex = 0; // the point's index in the run's outputCurvePoints
    double point = 0.0; // its input on 0..255
    // Entry (percent), then C, M, Y, K (percent, or the change against the
    // entry in the delta view).
    std::array<QString, 5> texts;
};

// What the run pane's control-point table shows and how it turns what the
// user types into control points. Reads the run; changes nothing.
namespace ControlPointTable {

// One row per control point, in the order of outputCurvePoints; none while
// the run has no aggregate of included sets or no final curves. Without gray
// balance the three colour columns show the cyan curve, in both views.
std::vector<ControlPointRow> rows(const cSessionDocRoot& run);

// The caption beside the table's title, and its colour.
QString caption(bool displayAsMeasured);
RGBColor captionColor(bool displayAsMeasured);

// The background of a cell (rows and columns counted from 0; column 0 is
// Entry): a light tint of the column's ink, alternating by row.
RGBColor cellBackground(int row, int column);

// An entry typed by the user, in percent, held to 0 ... 100; nothing when
// the text does not start with a number.
std::optional<double> readEntry(QStringView text);
// The control point of a percentage (percent x 2.55; 100 % is 255).
double pointOfPercent(double percent);

// The run's points after point `index` became `percent`, sorted; nothing
// when another point already lies there or the index is not a point.
std::optional<std::vector<double>> editedPoints(const std::vector<double>& points, int index, double percent);
// The points with one more at `percent`, sorted; nothing for a duplicate.
std::optional<std::vector<double>> addedPoints(const std::vector<double>& points, double percent);
// The points without point `index`; nothing when the index is not a point.
std::optional<std::vector<double>> removedPoints(const std::vector<double>& points, int index);

// The table's sort order: two cell texts compared as numbers (-1, 0, 1).
int compareCells(QStringView first, QStringView second);

} // namespace ControlPointTable
