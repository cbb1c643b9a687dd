// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/ChartCanvasModel.h"

#include <QPainter>

#include <algorithm>
#include <tuple>
#include <cmath>

using namespace chartkit;

// Null marks are ignored; the model shares ownership of each mark through the shared pointer.
void ChartCanvasModel::addMark(std::shared_ptr<cPlotMark> mark)
{
    if (mark)
        plotMarks.append(std::move(mark));
}

void ChartCanvasModel::addPlotItem(std::shared_ptr<cPlotItem> item)
{
    if (item)
        plotItems.append(std::move(item));
}

// Only the series and marks are removed; the backdrop, viewport and axis settings stay as they
// are.
void ChartCanvasModel::clearPlotItems()
{
    plotItems.clear();
    plotMarks.clear();
}

// (0, 0) resets the picture from the design backdrop and drops the scaled copy. A positive size
// scales that picture to the plot area. Any other size does nothing.
void ChartCanvasModel::setupBackdrop(int width, int height)
{
    if (width == 0 && height == 0) {
        backdropPicture = m_designBackdrop;
        backdropPictureAvailable = !backdropPicture.isNull();
        backdropGworld = QImage();
        return;
    }
    if (width <= 0 || height <= 0 || !backdropPictureAvailable)
        return;
    // A scaled copy of the requested size is reused, so redrawing a chart at an unchanged size
    // skips the smooth rescale.
    if (!backdropGworld.isNull() && backdropGworld.width() == width && backdropGworld.height() == height)
        return;
    // Kept in memory: a chart's backdrop is never written anywhere.
    backdropGworld = backdropPicture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // If scaling yields a null image, the backdrop stays unavailable until the next reset with (0,
    // 0).
    backdropPictureAvailable = !backdropGworld.isNull();
}

// Replacing the viewport with the full 0..1 view discards any zoom in effect.
void ChartCanvasModel::setupViewPort()
{
    viewport = std::make_unique<ViewPortManager>();
    viewport->setViewPortHeight(1.0);
    viewport->setViewPortTop(0.0);
    viewport->setViewPortWidth(1.0);
    viewport->setViewPortLeft(0.0);
    // Red at 20 % opacity: the chart stays readable under the rectangle.
    rectanglePicture = QImage(32, 32, QImage::Format_ARGB32);
    // 51 out of 255 is the 20 % alpha.
    rectanglePicture.fill(QColor(255, 0, 0, 51));
}

int ChartCanvasModel::devicePointSymbolSize(int chartWidth)
{
    // For example, a width of 449 gives 4, 500 gives 6, and 550 or more gives 8.
    return chartWidth < 450 ? 4 : chartWidth < 550 ? 6 : 8;
}

namespace {
KitColor kitColour(const RGBColor& c) { return opaque(c.red, c.green, c.blue); }

// The a*b* plane's axis: the chart's own limits where its owner set both,
// else -110..110. The zoom window shows its part of it.
std::pair<double, double> isoRange(double lower, double upper)
{
    constexpr double kAutomatic = ChartCanvasModel::kAutomatic;
    // Both limits must be set and ordered. A lower limit of -50 with the upper limit automatic
    // still yields -110..110.
    if (lower != kAutomatic && upper != kAutomatic && lower < upper)
        return {lower, upper};
    return {-110, 110};
}

// The part of a fixed range that the zoom window shows: `from` counts from
// the upper end, as it does for the axes that follow their series.
std::pair<double, double> windowed(std::pair<double, double> range, double from, double size)
{
    // With range -110..110 (span 220), from 0.25 and size 0.5: upper = -110 + 0.75 × 220 = 55, and
    // lower = 55 - 110 = -55.
    const double span = range.second - range.first;
    const double upper = range.first + (1 - from) * span;
    return {upper - size * span, upper};
}

// A range about the origin that holds both ends.
std::pair<double, double> symmetricRange(double lower, double upper)
{
    // -3..8 becomes -8..8. The 1e-9 floor keeps an all-zero range from having zero span.
    const double reach = std::max({std::abs(lower), std::abs(upper), 1e-9});
    return {-reach, reach};
}
} // namespace

// The steps run in order. Items widen the range in step 11, fixed limits override it in step 15,
// the viewport windows it in steps 16 and 17, and Built reports the final ends.
ChartCanvasModel::Built ChartCanvasModel::buildChart(XYChart& chart, int gw, int gh)
{
    Built b;
    // 1. Start range.
    double minX = 100000, maxX = -100000, minY = 100000, maxY = -100000;
    if (plotItems.isEmpty()) {
        minX = 0;
        maxX = 10;
        minY = 0;
        maxY = 10;
    }
    // 2. Viewport.
    if (!viewport)
        setupViewPort();
    // The viewport is created on first use and validated before its values are read for the axis
    // ranges.
    viewport->validateViewPort();
    // 4. Margins and font factor.
    const double r = resFactor;
    // Printing shrinks fonts to 75 % and margins by 1.5, truncated: a left margin of 60 becomes
    // 40.
    const double f = m_printing ? 0.75 * r : r;
    const int L = m_printing ? int(marginLeft / 1.5) : marginLeft;
    const int R = m_printing ? int(marginRight / 1.5) : marginRight;
    const int T = m_printing ? int(marginTop / 1.5) : marginTop;
    b.marginLeft = L;
    b.marginRight = R;
    b.marginTop = T;
    // 5. Plot size; there is no bottom margin of its own, it equals the left.
    double w = gw - (L + R) * r;
    double h = gh - (L + T) * r;
    if (keepSquare)
        w = h = std::min(w, h);
    // A widget smaller than its margins would give a negative plot size, so both sizes are clamped
    // to 0.
    w = std::max(0.0, w);
    h = std::max(0.0, h);
    b.plotWidth = w;
    b.plotHeight = h;
    // 6. Plot area.
    PlotArea* area = chart.setPlotArea(int(L * r), int(T * r), int(w), int(h), 0xFFFFFF, kDefault, kDefault,
                                       0xC0C0C0, 0xC0C0C0);
    chart.setClipping(0);
    // 7. Backdrop.
    setupBackdrop(area->getWidth(), area->getHeight());
    if (backdropPictureAvailable && !backdropGworld.isNull())
        area->setBackground(backdropGworld, kAlignCentre);
    // 8. Chart background.
    chart.setBackground(m_printing ? 0xFFFFFF : 0xE3E3E3, kTransparent, 0);
    // 9. Title.
    if (!title.isEmpty())
        chart.addTitle(title, QStringLiteral("timesbi.ttf"), 18 * f, kPaletteText, kTransparent, kTransparent);
    // 10. Axis style.
    Axis* xa = chart.xAxis();
    Axis* ya = chart.yAxis();
    ya->setWidth(int(r));
    const KitColor axisColour = m_printing ? 0x333333 : 0x999999;
    ya->setColors(axisColour, kPaletteText);
    xa->setColors(axisColour, kPaletteText);
    // Printed charts space their ticks 25 % closer, in step with the smaller fonts.
    xa->setTickDensity(m_printing ? int(25 * r * 0.75) : int(25 * r), -1);
    ya->setTickDensity(m_printing ? int(20 * r * 0.75) : int(20 * r), -1);
    xa->setLabelStyle(QStringLiteral("arial"), 8 * f, 0x999999, 0);
    ya->setLabelStyle(QStringLiteral("arial"), 8 * f, 0x999999, 0);
    xa->setWidth(int(r));
    // 11. Plot items.
    for (const auto& item : std::as_const(plotItems)) {
        const KitColor c = kitColour(item->plotColor);
        // The item's type decides how it is drawn; the first matching cast wins, and any other
        // item becomes a line. Aim items get two translucent circle layers on the same points,
        // green for good and yellow for warn, sized in x-axis units so the circles grow with zoom.
        if (auto* aims = dynamic_cast<cPlotItem_pointAims*>(item.get())) {
            Layer* good = chart.addScatterLayer(aims->dataX, aims->dataY, QString(), kSymbolCircle, 8, 0x8800FF00,
                                                0x005500);
            good->setSymbolScale(aims->aimSizesGood, kScaleXAxis, aims->aimSizesGood, kScaleXAxis);
            Layer* warn = chart.addScatterLayer(aims->dataX, aims->dataY, QString(), kSymbolCircle, 8, 0x88FFFF00,
                                                0x555500);
            warn->setSymbolScale(aims->aimSizesWarn, kScaleXAxis, aims->aimSizesWarn, kScaleXAxis);
        } else if (dynamic_cast<cPlotItem_points*>(item.get())) {
            Layer* points =
                chart.addScatterLayer(item->dataX, item->dataY, QString(), kSymbolCircle, 3, kDefault, kDefault);
            // Plain points are moved to the front so that lines do not hide them.
            chart.moveFront(points, nullptr);
        } else if (dynamic_cast<cPlotItem_curveDevicePoints*>(item.get())) {
            // A grey dot half the symbol size goes under the coloured dot: at width 500, s = 6 and
            // the grey dot is 3.
            const int s = devicePointSymbolSize(gw);
            chart.addScatterLayer(item->dataX, item->dataY, QString(), kSymbolCircle, int(s / 2), 0xAAAAAA,
                                  0xAAAAAA);
            // A darker rim keeps light inks (yellow, cyan) readable on white.
            const QColor rim = QColor(item->plotColor.red, item->plotColor.green, item->plotColor.blue).darker(150);
            chart.addScatterLayer(item->dataX, item->dataY, QString(), kSymbolCircle, s, c,
                                  opaque(rim.red(), rim.green(), rim.blue()));
        } else {
            Layer* line = chart.addLineLayer(item->dataY, chart.dashLineColor(c, item->plotLineStyle), item->name, 0);
            line->setXData(item->dataX);
            line->setLineWidth(int(2 * r));
            // The drop shadow reuses the line's data, drawn wider (5 × r against 2 × r) in
            // translucent grey.
            if (item->dropShadow) {
                Layer* shadow = chart.addLineLayer(item->dataY, 0x77777777, QString(), 0);
                shadow->setXData(item->dataX);
                shadow->setLineWidth(int(5 * r));
            }
        }
        // Every item widens the collected range, whatever its type.
        if (item->maxValX > maxX)
            maxX = item->maxValX;
        if (item->maxValY > maxY)
            maxY = item->maxValY;
        if (item->minValX < minX)
            minX = item->minValX;
        if (item->minValY < minY)
            minY = item->minValY;
    }
    // 12. Plot marks.
    for (const auto& mark : std::as_const(plotMarks)) {
        // Only an axis name of "y", in any case, puts the mark on the y axis; any other name puts
        // it on the x axis.
        const bool onY = mark->myAxis.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0;
        Mark* m = (onY ? ya : xa)->addMark(mark->lineValue, 0xFF0000, mark->caption, QString(), 8);
        if (onY)
            m->setBackground(0xFFFFFF, 0xAAAAAA, 1);
        m->setFontSize(8 * f, 0);
        m->setLineWidth(int(r));
        m->setAlignment(kAlignTopRight);
    }
    // 13. Axes through the origin.
    if (axisAtOriginX && axisAtOriginY)
        chart.setAxisAtOrigin(kOriginBothAxes, kSymmetricBoth);
    else if (axisAtOriginY)
        chart.setAxisAtOrigin(kOriginYAxis, kSymmetricY);
    else if (axisAtOriginX)
        chart.setAxisAtOrigin(kOriginXAxis, kSymmetricX);
    // 14. Reference line.
    if (flatCurveLine) {
        // The reference line is the diagonal from (0, 0) to (100, 100).
        Layer* ref = chart.addLineLayer({0, 100}, 0xC0C0C0, QString(), 0);
        ref->setXData({0, 100});
        ref->setLineWidth(int(r));
    }
    // 15. Fixed limits.
    if (graphMaxX != kAutomatic)
        maxX = graphMaxX;
    if (graphMaxY != kAutomatic)
        maxY = graphMaxY;
    if (graphMinX != kAutomatic)
        minX = graphMinX;
    if (graphMinY != kAutomatic)
        minY = graphMinY;
    // Series that gave no extent at all leave the start range inverted: show
    // the empty chart's range instead of an upside-down axis.
    if (maxX < minX) {
        minX = 0;
        maxX = 10;
    }
    if (maxY < minY) {
        minY = 0;
        maxY = 10;
    }
    const Kind kind = chartKind();
    // The chart counts as zoomed whenever the viewport is anything other than the full 0..1
    // square.
    const bool zoomed = viewport->getViewPortLeft() != 0 || viewport->getViewPortTop() != 0 ||
                        viewport->getViewPortWidth() != 1 || viewport->getViewPortHeight() != 1;
    // 16. X axis range.
    if (axisAtOriginX) {
        xa->addMark(0, 0x6464DC, QString(), QString(), 8)->setLineWidth(int(r));
        if (kind == Kind::ISO) {
            const auto [lower, upper] = windowed(isoRange(graphMinX, graphMaxX), viewport->getViewPortLeft(),
                                                 viewport->getViewPortWidth());
            xa->setLinearScale(lower, upper, 0, 0);
            xa->setRounding(false, false);
        } else if (zoomed) {
            // Zoomed, the axis through the origin shows its window of the
            // range the kit would give it, symmetric about the origin.
            const auto [lower, upper] = windowed(symmetricRange(minX, maxX), viewport->getViewPortLeft(),
                                                 viewport->getViewPortWidth());
            xa->setLinearScale(lower, upper, 0, 0);
            xa->setRounding(false, false);
        }
    } else {
        const double vl = viewport->getViewPortLeft();
        const double vw = viewport->getViewPortWidth();
        const double span = maxX - minX;
        // The x window counts from the upper end: range 0..100 with left 0.2 and width 0.5 gives
        // upper 80 and lower 30.
        const double upper = minX + (1 - vl) * span;
        const double lower = upper - vw * span;
        xa->setLinearScale(lower, upper, 0, 0);
        xa->setRounding(false, false);
    }
    // 17. Y axis range.
    if (axisAtOriginY) {
        ya->addMark(0, 0x6464DC, QString(), QString(), 8)->setLineWidth(int(r));
        const double vt = viewport->getViewPortTop();
        const double vh = viewport->getViewPortHeight();
        if (kind == Kind::ISO) {
            const auto [lower, upper] = windowed(isoRange(graphMinY, graphMaxY), vt, vh);
            ya->setLinearScale(lower, upper, 0, 0);
            ya->setRounding(false, false);
        } else if (kind == Kind::Graybal && minY > -7 && maxY < 7) {
            const auto [lower, upper] = windowed({-7, 7}, vt, vh);
            ya->setLinearScale(lower, upper, 0, 0);
            ya->setRounding(false, false);
        } else if (zoomed) {
            const auto [lower, upper] = windowed(symmetricRange(minY, maxY), vt, vh);
            ya->setLinearScale(lower, upper, 0, 0);
            ya->setRounding(false, false);
        }
    } else {
        if (kind == Kind::TVI) {
            // With data from 0 to 20 the pad is 1, so the top becomes 21; the bottom gains the pad
            // only when it is negative.
            const double pad = 0.05 * std::abs(maxY - minY);
            maxY += pad;
            if (minY < 0)
                minY -= pad;
            ya->addMark(0, 0x6464DC, QString(), QString(), 8)->setLineWidth(int(r));
        }
        const double vt = viewport->getViewPortTop();
        const double vh = viewport->getViewPortHeight();
        const double span = maxY - minY;
        const double upper = minY + (1 - vt) * span;
        const double lower = upper - vh * span;
        ya->setLinearScale(lower, upper, 0, 0);
        ya->setRounding(false, false);
    }
    // An empty chart with a preset range takes that range as it is, ignoring the viewport's
    // window.
    if (plotItems.isEmpty()) {
        if (emptyRangeX) {
            std::tie(minX, maxX) = *emptyRangeX;
            xa->setLinearScale(minX, maxX, 0, 0);
            xa->setRounding(false, false);
        }
        if (emptyRangeY) {
            std::tie(minY, maxY) = *emptyRangeY;
            ya->setLinearScale(minY, maxY, 0, 0);
            ya->setRounding(false, false);
        }
    }
    // The reported ends include fixed limits, the TVI padding and the empty-chart ranges, but not
    // the zoom window applied to the axes.
    b.minX = minX;
    b.maxX = maxX;
    b.minY = minY;
    b.maxY = maxY;
    // 18. Legend.
    if (legend) {
        LegendBox* box = chart.addLegend(L + 10, T + 10, false, QStringLiteral("arial"), 9 * f);
        box->setBackground(kTransparent, kDefault, 0);
        chart.getLegend()->setMargin(int(9 * r / 2), int(9 * r / 2), 3, 3);
        // The legend is laid out first to learn its height, then moved to the bottom left. With gh
        // 400, a height of 50, T 30 and r 1 it is placed at y = 300.
        LegendBox* laid = chart.layoutLegend();
        const int lh = laid->getHeight();
        laid->setPos(int((L + 10) * r), int(gh - lh - (T + 20) * r));
        laid->setBackground(0x44CCCCCC, kDefault, 0);
    }
    return b;
}
