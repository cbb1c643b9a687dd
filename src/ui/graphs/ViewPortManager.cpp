// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/ViewPortManager.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
// Using the header's direction codes, horizontal holds for 0 and 2 and vertical holds for 1 and 2;
// any other code counts as both.
bool horizontal(int direction) { return direction != 1; }
bool vertical(int direction) { return direction != 0; }

// The side within its limits, then its start so the side fits in 0..1.
void clampSide(double& start, double& side)
{
    // NaN fails every comparison, so the isfinite test is what turns it into 1. A negative or tiny
    // side is raised by the next line; for example, 0.0005 becomes 0.001.
    if (!std::isfinite(side) || side > 1)
        side = 1;
    side = std::max(side, ViewPortManager::kMinimumSide);
    if (!std::isfinite(start))
        start = 0;
    // The side is already within kMinimumSide..1 here, so the upper bound 1 - side is never below
    // 0. For example, side 0.4 with start 0.8 gives start 0.6.
    start = std::clamp(start, 0.0, 1.0 - side);
}

// The tolerance keeps rounding noise from counting as a change and triggering a needless redraw.
bool changed(double a, double b) { return std::abs(a - b) > 1e-12; }
} // namespace

bool ViewPortManager::validateViewPort()
{
    // The old values are kept so the clamping below can report whether it moved anything.
    const double l = m_left, t = m_top, w = m_width, h = m_height;
    clampSide(m_left, m_width);
    clampSide(m_top, m_height);
    return changed(l, m_left) || changed(t, m_top) || changed(w, m_width) || changed(h, m_height);
}

bool ViewPortManager::setChartMetrics(const QString& metrics)
{
    // The pattern is compiled once and found anywhere in the text. Left and top may be negative;
    // width and height take digits only.
    static const QRegularExpression pattern(QStringLiteral("plotarea=(-?\\d+),(-?\\d+),(\\d+),(\\d+)"));
    const QRegularExpressionMatch m = pattern.match(metrics);
    if (!m.hasMatch())
        return false;
    setPlotArea(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    return true;
}

void ViewPortManager::setPlotArea(int left, int top, int width, int height)
{
    m_plotLeft = left;
    m_plotTop = top;
    // A negative size is stored as 0, and the pixel-to-fraction mapping then falls back to the
    // window's start.
    m_plotWidth = std::max(0, width);
    m_plotHeight = std::max(0, height);
}

double ViewPortManager::fractionX(double x) const
{
    // For example, with plot left 50, plot width 400, window left 0.2 and width 0.5, x = 250 maps
    // to 0.2 + 200 / 400 * 0.5 = 0.45.
    return m_plotWidth > 0 ? m_left + (x - m_plotLeft) / m_plotWidth * m_width : m_left;
}

double ViewPortManager::fractionY(double y) const
{
    return m_plotHeight > 0 ? m_top + (y - m_plotTop) / m_plotHeight * m_height : m_top;
}

void ViewPortManager::startDrag()
{
    // dragTo measures from this origin, so its dx and dy are totals since this call, not steps
    // since the last move.
    m_dragLeft = m_left;
    m_dragTop = m_top;
}

bool ViewPortManager::dragTo(int direction, int dx, int dy)
{
    double left = m_left;
    double top = m_top;
    if (horizontal(direction) && m_plotWidth > 0)
        left = m_dragLeft - double(dx) / m_plotWidth * m_width;
    if (vertical(direction) && m_plotHeight > 0)
        top = m_dragTop - double(dy) / m_plotHeight * m_height;
    // A drag never resizes: the sides are copies, and only the clamped starts are stored.
    double w = m_width, h = m_height;
    clampSide(left, w);
    clampSide(top, h);
    const bool moved = changed(left, m_left) || changed(top, m_top);
    m_left = left;
    m_top = top;
    return moved;
}

bool ViewPortManager::zoomAt(int direction, int x, int y, double ratio)
{
    // Written this way, the test also rejects NaN, zero, negative and infinite ratios.
    if (!(ratio > 0) || !std::isfinite(ratio))
        return false;
    double left = m_left, top = m_top, w = m_width, h = m_height;
    if (horizontal(direction)) {
        const double fx = fractionX(x);
        // This is the pixel's share of the way across the plot; new start = fx - along * new width
        // keeps fx under the pixel. For example, fx 0.45, along 0.5, width 0.5 and ratio 2 give
        // width 0.25 and left 0.325.
        const double along = m_plotWidth > 0 ? double(x - m_plotLeft) / m_plotWidth : 0.0;
        w = m_width / ratio;
        clampSide(left, w); // the side first; the start follows from it
        left = fx - along * w;
        clampSide(left, w);
    }
    if (vertical(direction)) {
        const double fy = fractionY(y);
        const double along = m_plotHeight > 0 ? double(y - m_plotTop) / m_plotHeight : 0.0;
        h = m_height / ratio;
        clampSide(top, h);
        top = fy - along * h;
        clampSide(top, h);
    }
    const bool moved = changed(left, m_left) || changed(top, m_top) || changed(w, m_width) || changed(h, m_height);
    m_left = left;
    m_top = top;
    m_width = w;
    m_height = h;
    return moved;
}

bool ViewPortManager::zoomTo(int direction, int x1, int y1, int x2, int y2)
{
    // A rectangle with no extent in any direction it acts on rejects the whole call.
    if ((horizontal(direction) && x1 == x2) || (vertical(direction) && y1 == y2))
        return false;
    double left = m_left, top = m_top, w = m_width, h = m_height;
    if (horizontal(direction)) {
        // Sorting the corners makes their order irrelevant. The side is the fractional distance
        // between them, which clampSide then raises to at least kMinimumSide.
        left = fractionX(std::min(x1, x2));
        w = fractionX(std::max(x1, x2)) - left;
        clampSide(left, w);
    }
    if (vertical(direction)) {
        top = fractionY(std::min(y1, y2));
        h = fractionY(std::max(y1, y2)) - top;
        clampSide(top, h);
    }
    const bool moved = changed(left, m_left) || changed(top, m_top) || changed(w, m_width) || changed(h, m_height);
    m_left = left;
    m_top = top;
    m_width = w;
    m_height = h;
    return moved;
}

bool ViewPortManager::canZoomIn(int direction) const
{
    // The factor keeps a side that is kMinimumSide up to rounding from counting as zoomable. For
    // code 2, either side is enough.
    return (horizontal(direction) && m_width > kMinimumSide * 1.0000001) ||
           (vertical(direction) && m_height > kMinimumSide * 1.0000001);
}

bool ViewPortManager::canZoomOut(int direction) const
{
    return (horizontal(direction) && m_width < 1) || (vertical(direction) && m_height < 1);
}
