// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <utility>

#include "ui/graphs/ChartKit.h"
#include "plot/PlotItems.h"
#include "ui/graphs/ViewPortManager.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

// The model of one interactive chart: its series and marks, fixed or
// automatic bounds, margins and display options, the zoom window, and the
// building of a kit chart from all of them. The chart canvas widget paints
// what this builds; tests build charts from it without any widget.
class ChartCanvasModel
{
public:
    // A bound of this value is automatic.
    static constexpr double kAutomatic = -1000000;

    // The chart kinds whose axes the rendering fixes.
    enum class Kind { Plain, ISO, Graybal, TVI };

    virtual ~ChartCanvasModel() = default;
    virtual Kind chartKind() const { return Kind::Plain; }

    bool axisAtOriginX = false;
    bool axisAtOriginY = false;
    QImage backdropGworld;   // the backdrop at the plot area's size
    QImage backdropPicture;  // the backdrop as given
    bool backdropPictureAvailable = false;
    bool flatCurveLine = false;
    double graphMaxX = kAutomatic;
    double graphMaxY = kAutomatic;
    double graphMinX = kAutomatic;
    double graphMinY = kAutomatic;
    // The ranges the chart shows while it has nothing to draw (unset: 0 to
    // 10), so that an empty chart keeps the axes it has with its curves.
    std::optional<std::pair<double, double>> emptyRangeX;
    std::optional<std::pair<double, double>> emptyRangeY;
    bool keepSquare = false;
    bool legend = false;
    int marginLeft = 30;
    int marginRight = 20;
    int marginTop = 20;
    QList<std::shared_ptr<cPlotItem>> plotItems;
    QList<std::shared_ptr<cPlotMark>> plotMarks;
    double resFactor = 1.0;
    QString title;
    std::unique_ptr<ViewPortManager> viewport;
    QImage rectanglePicture;

    void addMark(std::shared_ptr<cPlotMark> mark);
    void addPlotItem(std::shared_ptr<cPlotItem> item);
    void clearPlotItems();

    // The picture the owner gives the chart as its plot-area background;
    // a null picture means none. setupBackdrop(0, 0) takes it up.
    void setBackdrop(const QImage& picture) { m_designBackdrop = picture; }
    const QImage& backdrop() const { return m_designBackdrop; }
    // (0, 0) captures the given backdrop; a plot-area size prepares it at
    // that size, in memory, once per size.
    void setupBackdrop(int width, int height);
    // Creates the zoom window (the full chart) and the zoom rectangle's
    // picture.
    virtual void setupViewPort();

    bool isPrinting() const { return m_printing; }

    // What one build worked out.
    struct Built
    {
        double plotWidth = 0;  // w of the drawing steps
        double plotHeight = 0; // h
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        int marginLeft = 0, marginRight = 0, marginTop = 0;
    };
    // Builds the chart at the target size: ranges, plot area, backdrop,
    // styles, series, marks, origin axes, the reference line, fixed limits,
    // the viewport's window and the legend, in that order.
    Built buildChart(chartkit::XYChart& chart, int targetWidth, int targetHeight);

    // Symbol size of the curve-marker series on a chart of this width.
    static int devicePointSymbolSize(int chartWidth);

protected:
    bool m_printing = false;

private:
    QImage m_designBackdrop;
};
