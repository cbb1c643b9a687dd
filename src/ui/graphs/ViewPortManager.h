// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The zoomed and panned window of a chart: four fractions of the full chart
// (left, top, width, height, each within 0..1; the full chart is 0, 0, 1, 1)
// and the pixel geometry of the chart last drawn, through which pointer
// positions become fractions. Plain arithmetic; no widget involved.
//
// Chart pixels map linearly onto the window: a pixel at the plot area's left
// edge is the window's left fraction, one at its right edge left + width;
// likewise top to bottom. Callers whose axis runs the other way mirror their
// pixels about the plot area before handing them over.
class ViewPortManager
{
public:
    // The smallest window side allowed, as a fraction of the full chart.
    static constexpr double kMinimumSide = 1.0 / 1000.0;

    double getViewPortLeft() const { return m_left; }
    double getViewPortTop() const { return m_top; }
    double getViewPortWidth() const { return m_width; }
    double getViewPortHeight() const { return m_height; }
    void setViewPortLeft(double left) { m_left = left; }
    void setViewPortTop(double top) { m_top = top; }
    void setViewPortWidth(double width) { m_width = width; }
    void setViewPortHeight(double height) { m_height = height; }

    // Brings the fractions into range: sides within kMinimumSide..1, the
    // window inside the full chart. Answers whether anything changed.
    bool validateViewPort();

    // The text of the chart kit's getChartMetrics; unreadable text keeps the
    // metrics from before.
    bool setChartMetrics(const QString& metrics);
    void setPlotArea(int left, int top, int width, int height);
    int getPlotAreaLeft() const { return m_plotLeft; }
    int getPlotAreaTop() const { return m_plotTop; }
    int getPlotAreaWidth() const { return m_plotWidth; }
    int getPlotAreaHeight() const { return m_plotHeight; }

    // Direction codes: 0 horizontal, 1 vertical, 2 both.
    void startDrag();
    // Moves the window from the origin recorded by startDrag by the pixel
    // distances dx, dy of the plot area: content follows a pointer that
    // moved by -dx (x) and dy (y).
    bool dragTo(int direction, int dx, int dy);
    // Scales the window by 1 / ratio around chart pixel (x, y), which shows
    // the same chart point before and after (unless the window must be
    // clamped at the chart's edge).
    bool zoomAt(int direction, int x, int y, double ratio);
    // Shows the pixel rectangle between two corners given in either order.
    // A rectangle without width or height changes nothing.
    bool zoomTo(int direction, int x1, int y1, int x2, int y2);
    bool canZoomIn(int direction) const;
    bool canZoomOut(int direction) const;

private:
    double fractionX(double x) const;
    double fractionY(double y) const;

    double m_left = 0;
    double m_top = 0;
    double m_width = 1;
    double m_height = 1;
    double m_dragLeft = 0;
    double m_dragTop = 0;
    int m_plotLeft = 0;
    int m_plotTop = 0;
    int m_plotWidth = 0;
    int m_plotHeight = 0;
};
