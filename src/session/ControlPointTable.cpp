// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/ControlPointTable.h"

#include "color/Curve.h"
#include "foundation/NumberText.h"
#include "session/cSessionDocRoot.h"

#include <algorithm>
#include <cmath>

namespace {

// Two points closer than this are the same point: typed percentages pass
// through x 2.55, so the same entry can land a rounding step away.
constexpr double SamePoint = 1e-6;

// A linear scan; ignoredIndex skips the point being edited so its own old position is no clash,
// and -1 checks every point. Example: points {0, 127.5, 255} with x = 127.5000001 and -1 gives
// true.
bool occupied(const std::vector<double>& points, double x, int ignoredIndex)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (static_cast<int>(i) != ignoredIndex && std::abs(points[i] - x) < SamePoint)
            return true;
    }
    return false;
}

} // namespace

namespace ControlPointTable {

std::vector<ControlPointRow> rows(const cSessionDocRoot& run)
{
    std::vector<ControlPointRow> result;
    // No rows while there is no aggregate or no final cyan curve.
    if (!run.agListAvailable || !run.CgrayCurvePts)
        return result;
    cCurve* display[4] = {run.CgrayCurvePtsDisplay.get(), run.MgrayCurvePtsDisplay.get(),
                          run.YgrayCurvePtsDisplay.get(), run.KgrayCurvePtsDisplay.get()};
    // All four display curves must exist because every row looks up each channel, and black is
    // always looked up from its own curve.
    if (std::any_of(std::begin(display), std::end(display), [](const cCurve* c) { return c == nullptr; }))
        return result;
    const bool delta = run.options().outputCurvesAsDelta;
    const bool grayBalance = run.options().doGrayBalance;
    result.reserve(run.outputCurvePoints.size());
    for (std::size_t i = 0; i < run.outputCurvePoints.size(); ++i) {
        const double x = run.outputCurvePoints[i];
        ControlPointRow row;
        row.pointIndex = static_cast<int>(i);
        row.point = x;
        // The 0..255 input is shown as a percentage: 127.5 / 2.55 gives "50.0".
        row.texts[0] = NumberText::format(x / 2.55, u"-##.0");
        for (int channel = 0; channel < 4; ++channel) {
            // Without gray balance C, M and Y print one curve: show cyan's.
            cCurve* curve = (!grayBalance && channel < 3) ? display[0] : display[channel];
            double value = curve->lookup(x);
            // The delta view shows the change against the entry: a curve value of 140.25 at x =
            // 127.5 gives 12.75, shown as 12.75 / 2.55 = "5.00".
            if (delta)
                value -= x;
            row.texts[static_cast<std::size_t>(channel) + 1] = NumberText::format(value / 2.55, u"-##.00");
        }
        result.push_back(std::move(row));
    }
    return result;
}

QString caption(bool displayAsMeasured)
{
    return displayAsMeasured ? QStringLiteral("\"measured\" values") : QStringLiteral("\"wanted\" values");
}

RGBColor captionColor(bool displayAsMeasured)
{
    return displayAsMeasured ? RGBColor{127, 0, 0} : RGBColor{0, 0, 0};
}

RGBColor cellBackground(int row, int column)
{
    // Odd rows use the lighter shade 19 and even rows 30. Example: row 0, column 2 gives c = 225,
    // so (255, 225, 255); column 0 gives 255 − 15 = 240 grey. Column 4 (K) and any column past it
    // get the neutral grey.
    const int shade = (row % 2 != 0) ? 19 : 30;
    const auto c = static_cast<std::uint8_t>(255 - shade);
    switch (column) {
    case 0: {
        // Entry is tinted half as much; for odd rows 255 − 9.5 = 245.5 is truncated to 245 by the
        // cast.
        const auto g = static_cast<std::uint8_t>(255.0 - shade / 2.0);
        return {g, g, g};
    }
    case 1:
        return {c, 255, 255};
    case 2:
        return {255, c, 255};
    case 3:
        return {255, 255, c};
    default:
        return {c, c, c};
    }
}

std::optional<double> readEntry(QStringView text)
{
    // Text that does not start with a number, or that reads as a non-finite value, gives nothing.
    // Anything else is held to 0…100, so "120" gives 100 and "-5" gives 0.
    if (!NumberText::startsWithNumber(text))
        return std::nullopt;
    const double value = NumberText::val(text);
    if (!std::isfinite(value))
        return std::nullopt;
    return std::clamp(value, 0.0, 100.0);
}

double pointOfPercent(double percent)
{
    // 100 % is the full 255, as in every generated set (100 x 2.55 falls a
    // rounding step short).
    if (percent >= 100.0)
        return 255.0;
    // For example, 50 % gives 127.5 and 25 % gives 63.75.
    return percent * 2.55;
}

std::optional<std::vector<double>> editedPoints(const std::vector<double>& points, int index, double percent)
{
    if (index < 0 || static_cast<std::size_t>(index) >= points.size())
        return std::nullopt;
    const double x = pointOfPercent(percent);
    // The edited point's own old value is ignored, so typing the same value again is accepted; any
    // other point within SamePoint refuses the edit.
    if (occupied(points, x, index))
        return std::nullopt;
    std::vector<double> result = points;
    result[static_cast<std::size_t>(index)] = x;
    // Sorting keeps the points ascending, so the edited point can change its index. Example: {0,
    // 63.75, 127.5, 255} with index 1 set to 60 % (153) gives {0, 127.5, 153, 255}.
    std::sort(result.begin(), result.end());
    return result;
}

std::optional<std::vector<double>> addedPoints(const std::vector<double>& points, double percent)
{
    const double x = pointOfPercent(percent);
    if (occupied(points, x, -1))
        return std::nullopt;
    std::vector<double> result = points;
    result.push_back(x);
    std::sort(result.begin(), result.end());
    return result;
}

std::optional<std::vector<double>> removedPoints(const std::vector<double>& points, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= points.size())
        return std::nullopt;
    std::vector<double> result = points;
    // Erasing one element keeps the remaining order, so sorted points stay sorted.
    result.erase(result.begin() + index);
    return result;
}

int compareCells(QStringView first, QStringView second)
{
    // Compared as numbers, not as text: "5.00" against "12.75" gives -1, although "5" sorts after
    // "1" as text.
    const double a = NumberText::val(first);
    const double b = NumberText::val(second);
    if (a > b)
        return 1;
    if (a < b)
        return -1;
    return 0;
}

} // namespace ControlPointTable
