// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/ChartKit.h"

#include "plot/PlotItems.h"

#include <qcustomplot.h>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace chartkit {

namespace {

// Colours for layers given kDefault: a calm palette that stays apart on a
// white plot area and in greyscale print.
const QColor kAutoColours[] = {
    QColor(0xC0, 0x39, 0x2B), QColor(0x1F, 0x5F, 0xB4), QColor(0x2B, 0x2B, 0x2B), QColor(0x8E, 0x44, 0xAD),
    QColor(0xD3, 0x6B, 0x00), QColor(0x11, 0x7A, 0x65), QColor(0x7B, 0x4B, 0x2A), QColor(0x70, 0x70, 0x70),
};

// Colours returned by dashLineColor live above the 32-bit range, so they
// never collide with a real colour.
constexpr KitColor kDashBase = KitColor(1) << 32;

// Converts a font size in points to whole pixels at 96 pixels per inch, with at least 1 pixel; for
// example, 9 points gives 12 pixels and 0.2 points still gives 1.
int pixelSize(double points) { return std::max(1, int(std::lround(points * 96.0 / 72.0))); }

// A range never has zero width: a flat series or a single value would make
// every pixel scale infinite. The widening keeps the value centred.
std::pair<double, double> guardedRange(double lower, double upper)
{
    // A range with an infinite or NaN end cannot be drawn, so it falls back to the same 0 to 10
    // that an empty chart gets.
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return {0.0, 10.0};
    if (upper < lower)
        std::swap(lower, upper);
    // Widths no larger than a trillionth of the upper end count as zero. For example, 5 to 5 has
    // centre 5 and half-width 0.5, giving 4.5 to 5.5.
    if (upper - lower > std::abs(upper) * 1e-12 && upper > lower)
        return {lower, upper};
    const double centre = (lower + upper) / 2;
    // A centre of exactly 0 has no scale to take a tenth of, so 0 to 0 becomes -1 to 1.
    const double half = centre == 0 ? 1.0 : std::abs(centre) * 0.1;
    return {centre - half, centre + half};
}

// Rounds a rough tick step up to 1, 2, 5 or 10 times a power of ten. For example, 37 has base 10
// and ratio 3.7, giving 50; 0.013 has base 0.01 and ratio 1.3, giving 0.02. A zero, negative or
// non-finite step gives 1.
double niceStep(double rough)
{
    if (!(rough > 0) || !std::isfinite(rough))
        return 1.0;
    const double base = std::pow(10.0, std::floor(std::log10(rough)));
    const double f = rough / base;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return nice * base;
}

// Builds the stroke for a line layer or legend swatch from the pattern code that baseColour
// recovers from a dash colour. The pattern is sized for a width of at least 1, so hairlines still
// get visible dashes.
QPen dashedPen(const QColor& colour, double width, std::int64_t code)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const PlotDashPattern dash = plotDashPattern(code, std::max(1.0, width));
    if (!dash.solid()) {
        // Flat caps: round ones would lengthen every dash by the pen's width.
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern(dash.pattern);
        pen.setDashOffset(dash.offset);
    }
    return pen;
}

// Copies `source` (its part `from`) to `at` in bands small enough that the
// painter does the work on this thread: for pictures of a chart's size the
// hand-offs to worker threads cost more than they save.
void blit(QPainter& painter, QPoint at, const QImage& source, QRect from)
{
    // The requested part is cut to the source picture first, so a part that lies wholly outside
    // draws nothing.
    from &= source.rect();
    if (from.isEmpty())
        return;
    // The band height keeps each band near 60000 pixels. For example, a part 600 pixels wide goes
    // in bands of 100 rows, and one 100000 pixels wide goes row by row.
    const int band = std::max(1, 60000 / std::max(1, from.width()));
    for (int y = from.top(); y <= from.bottom(); y += band) {
        const QRect part(from.left(), y, from.width(), std::min(band, from.bottom() + 1 - y));
        // Each band lands at the same offset from `at` that it has from the part's top left, so
        // the bands join into the whole part.
        painter.drawImage(at + (part.topLeft() - from.topLeft()), source, part);
    }
}

// A line of some width as the outline of a ribbon around it, to be filled:
// much quicker to draw than a stroked path, and a ribbon that crosses itself
// still covers each pixel once.
QPolygonF ribbon(const QPolygonF& line, double width)
{
    // The outline runs along one side of the line from the first point to the last, then back
    // along the other side, so it has twice as many points as the line.
    const int n = int(line.size());
    QPolygonF outline;
    outline.reserve(2 * n);
    std::vector<QPointF> normals(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The direction at each point comes from its two neighbours, and the ends use the one
        // neighbour they have. Two coinciding neighbours give a zero normal, so that point adds no
        // width.
        const QPointF t = line[std::min(n - 1, i + 1)] - line[std::max(0, i - 1)];
        const double length = std::hypot(t.x(), t.y());
        normals[std::size_t(i)] = length > 0 ? QPointF(-t.y() / length, t.x() / length) : QPointF(0, 0);
    }
    const double half = width / 2;
    for (int i = 0; i < n; ++i)
        outline << line[i] + normals[std::size_t(i)] * half;
    for (int i = n - 1; i >= 0; --i)
        outline << line[i] - normals[std::size_t(i)] * half;
    return outline;
}

// The parts of `bounds` an outline can touch, as rectangles of a few rows
// each: a thin band across the plot touches a small share of its bounding
// box, and only that share needs clearing and laying down.
std::vector<QRect> touchedBands(const QPolygonF& outline, const QRect& bounds)
{
    // Bands are 8 rows tall; for example, bounds 20 rows high give 3 bands, the last one cut short
    // when it is clipped.
    constexpr int kRows = 8;
    const int bands = (bounds.height() + kRows - 1) / kRows;
    // Each band starts with an empty span (infinity to minus infinity), so a band that no edge
    // crosses is recognised and skipped below.
    std::vector<std::pair<double, double>> spans(static_cast<std::size_t>(std::max(0, bands)),
                                                 {std::numeric_limits<double>::infinity(),
                                                  -std::numeric_limits<double>::infinity()});
    const int n = int(outline.size());
    for (int i = 0; i < n; ++i) {
        const QPointF a = outline[i];
        // The last edge wraps back to the first point, closing the outline.
        const QPointF b = outline[(i + 1) % n];
        // Each edge widens the horizontal span of every band its vertical extent crosses, using
        // both end points' x. This covers whatever the edge passes over, at the cost of sometimes
        // covering more.
        const int first = std::max(0, int(std::floor((std::min(a.y(), b.y()) - bounds.top()) / kRows)));
        const int last = std::min(bands - 1, int(std::floor((std::max(a.y(), b.y()) - bounds.top()) / kRows)));
        for (int band = first; band <= last; ++band) {
            auto& span = spans[std::size_t(band)];
            span.first = std::min({span.first, a.x(), b.x()});
            span.second = std::max({span.second, a.x(), b.x()});
        }
    }
    std::vector<QRect> rects;
    for (int band = 0; band < bands; ++band) {
        const auto& span = spans[std::size_t(band)];
        if (span.first > span.second)
            continue;
        // A 2-pixel margin on both sides takes in the antialiased fringe of the fill; the result
        // is clipped back to the bounds.
        const QRect r(QPoint(int(std::floor(span.first)) - 2, bounds.top() + band * kRows),
                      QPoint(int(std::ceil(span.second)) + 2, bounds.top() + band * kRows + kRows - 1));
        if (const QRect clipped = r & bounds; !clipped.isEmpty())
            rects.push_back(clipped);
    }
    return rects;
}

// Pictures are reused rather than allocated afresh for every chart: fresh
// memory of a chart's size costs more in page faults than drawing the
// chart. A pooled picture is handed out again only once nobody else holds
// it. The chart is drawn on the pool's own copy, which is then shared with
// the caller.
QImage& pooledPicture(QSize size)
{
    // Four slots per thread, so that a few charts handed out and still held by their callers do
    // not force every new chart into fresh memory.
    static thread_local std::array<QImage, 4> pool;
    static thread_local QImage overflow;
    for (QImage& picture : pool) {
        // The first choice is a slot of the right size that no one else shares. That picture is
        // reused as it is, and the caller fills it.
        if (picture.size() == size && picture.isDetached())
            return picture;
    }
    for (QImage& picture : pool) {
        // Otherwise an empty slot or any unshared slot is reallocated at the new size.
        if (picture.isNull() || picture.isDetached()) {
            picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
            return picture;
        }
    }
    // When all four slots are still shared with callers, the single overflow slot is replaced each
    // time.
    overflow = QImage(size, QImage::Format_ARGB32_Premultiplied);
    return overflow;
}

// The scratch picture for translucent bands, kept clear between uses.
QImage& scratchPicture(QSize atLeast)
{
    // The scratch picture only ever grows, to cover every size asked of it so far. Whoever draws
    // on it must clear the pixels it touched before the next use.
    static thread_local QImage scratch;
    if (scratch.width() < atLeast.width() || scratch.height() < atLeast.height()) {
        // A new scratch is made transparent once; afterwards it stays clear only because drawLine
        // clears the bands it lays down.
        scratch = QImage(atLeast.expandedTo(scratch.size()), QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::transparent);
    }
    return scratch;
}

// What the engine's layers draw, in plot coordinates.
struct ChartDrawing
{
    // The chart whose layers and marks are drawn, and the engine axes that map its values to
    // pixels; nothing is owned here.
    const XYChart* chart = nullptr;
    QCPAxis* xAxis = nullptr;
    QCPAxis* yAxis = nullptr;
};

// Paints the plot area's background picture on the engine's background layer, centred in the axis
// rectangle and clipped to it.
class PictureBehindPlot : public QCPLayerable
{
public:
    PictureBehindPlot(QCustomPlot* plot, QCPAxisRect* rect, const QImage& picture)
        : QCPLayerable(plot, QStringLiteral("background")), m_rect(rect), m_picture(picture)
    {
    }

protected:
    // Antialiasing is off for the background picture, so its pixels are copied as they are.
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
    QRect clipRect() const override { return m_rect->rect(); }
    void draw(QCPPainter* painter) override
    {
        const QRect area = m_rect->rect();
        // Centring can give negative offsets when the picture is larger than the plot area; the
        // clip rectangle then crops its edges.
        const QRect target(area.left() + (area.width() - m_picture.width()) / 2,
                           area.top() + (area.height() - m_picture.height()) / 2, m_picture.width(),
                           m_picture.height());
        if (target.size() == m_picture.size())
            blit(*painter, target.topLeft(), m_picture, m_picture.rect());
        else
            painter->drawImage(target, m_picture);
    }

private:
    QCPAxisRect* m_rect;
    QImage m_picture;
};

// Draws all of a chart's data layers and then its axis marks on the engine's main layer, so the
// marks lie above every curve.
class LayersInPlot : public QCPLayerable
{
public:
    LayersInPlot(QCustomPlot* plot, QCPAxisRect* rect, ChartDrawing drawing, int clipMargin)
        : QCPLayerable(plot, QStringLiteral("main")), m_rect(rect), m_drawing(drawing), m_clipMargin(clipMargin)
    {
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(true); }
    QRect clipRect() const override
    {
        // The clip extends past the plot area by the chart's clip margin (plus one pixel to the
        // right and below), so a curve on the range's edge is not cut in half.
        return m_rect->rect().adjusted(-m_clipMargin, -m_clipMargin, m_clipMargin + 1, m_clipMargin + 1);
    }
    void draw(QCPPainter* painter) override
    {
        for (const Layer* layer : m_drawing.chart->drawingOrder())
            drawLayer(painter, *layer);
        drawMarks(painter);
    }

private:
    QPointF pixel(double x, double y) const
    {
        return {m_drawing.xAxis->coordToPixel(x), m_drawing.yAxis->coordToPixel(y)};
    }
    double pixelsPerXUnit() const
    {
        const QCPRange r = m_drawing.xAxis->range();
        // An empty x range gives 0, so symbols scaled to x units shrink to nothing rather than
        // dividing by zero.
        return r.size() > 0 ? m_rect->width() / r.size() : 0.0;
    }

    void drawLayer(QCPPainter* painter, const Layer& layer) const
    {
        const std::vector<double>& ys = layer.yData();
        const std::vector<double>& xs = layer.xData();
        const std::size_t n = ys.size();
        // A layer without x data, such as a line layer, uses the point's index as its x.
        auto xAt = [&](std::size_t i) { return i < xs.size() ? xs[i] : double(i); };
        std::int64_t pattern = kSolidLine;
        // A dash colour from dashLineColor is turned back into its base colour and pattern. A
        // default colour falls back to the palette entry at the layer's position in the chart, the
        // same choice legendEntries makes.
        const QColor colour = toQColor(m_drawing.chart->baseColour(layer.colour(), &pattern),
                                       kAutoColours[layerIndex(layer) % std::size(kAutoColours)]);
        if (layer.kind() == Layer::Kind::Line) {
            // A line needs two points. Non-finite points are dropped below, so the points on
            // either side of a gap are joined directly.
            if (n < 2)
                return;
            QPolygonF line;
            line.reserve(int(n));
            for (std::size_t i = 0; i < n; ++i) {
                if (std::isfinite(ys[i]) && std::isfinite(xAt(i)))
                    line.append(pixel(xAt(i), ys[i]));
            }
            drawLine(painter, line, colour, std::max(1, layer.lineWidth()), pattern);
            return;
        }
        const QColor fill = colour;
        // An edge without a colour of its own is the fill darkened to 130 percent; a transparent
        // edge gets no outline at all.
        const QColor edge = toQColor(layer.edgeColour(), colour.darker(130));
        painter->setPen(layer.edgeColour() == kTransparent ? QPen(Qt::NoPen) : QPen(edge, 1));
        painter->setBrush(fill.alpha() == 0 ? QBrush(Qt::NoBrush) : QBrush(fill));
        const double unit = pixelsPerXUnit();
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(ys[i]) || !std::isfinite(xAt(i)))
                continue;
            double w = layer.symbolSize();
            double h = w;
            // Per-point sizes, where the layer has them, replace the symbol size; sizes in x units
            // are converted with the current pixels per x unit.
            layer.symbolPixels(i, unit, w, h);
            painter->drawEllipse(pixel(xAt(i), ys[i]), w / 2, h / 2);
        }
    }

    void drawLine(QCPPainter* painter, const QPolygonF& line, const QColor& colour, int width,
                  std::int64_t pattern) const
    {
        // Thin or dashed lines are stroked; only solid lines wider than a pixel take the ribbon
        // path.
        const QPen pen = dashedPen(colour, width, pattern);
        if (line.size() < 2)
            return;
        if (width <= 1 || pen.style() != Qt::SolidLine) {
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawPolyline(line);
            return;
        }
        const QPolygonF outline = ribbon(line, width);
        // An opaque ribbon is filled directly. The winding fill makes self-crossings paint once,
        // which matters only for translucent colours.
        if (colour.alpha() == 255) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour);
            painter->drawPolygon(outline, Qt::WindingFill);
            return;
        }
        // A translucent band: drawn opaque on a scratch picture, then laid on
        // the chart at its opacity. Filling translucent outlines directly is
        // many times slower.
        const QRect clip = clipRect();
        // The ribbon's bounds, padded by 2 pixels for antialiasing and cut to the clip, limit all
        // work below; a line wholly outside the clip is skipped.
        const QRect bounds = outline.boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2) & clip;
        if (bounds.isEmpty())
            return;
        // The scratch reaches the clip's bottom-right corner, so chart coordinates can be used on
        // it unchanged.
        QImage& picture = scratchPicture(QSize(clip.right() + 1, clip.bottom() + 1));
        const std::vector<QRect> bands = touchedBands(outline, bounds);
        {
            QPainter scratch(&picture);
            scratch.setRenderHint(QPainter::Antialiasing);
            scratch.setPen(Qt::NoPen);
            // The ribbon is drawn fully opaque, so places where the ribbon overlaps itself do not
            // build up to a darker colour.
            QColor solid = colour;
            solid.setAlpha(255);
            scratch.setBrush(solid);
            scratch.drawPolygon(outline, Qt::WindingFill);
        }
        const double opacity = painter->opacity();
        // The colour's alpha is applied once, to the finished ribbon. The painter's opacity is
        // restored afterwards for the layers that follow.
        painter->setOpacity(opacity * colour.alphaF());
        for (const QRect& band : bands)
            painter->drawImage(band.topLeft(), picture, band);
        painter->setOpacity(opacity);
        // Clear again what the band touched, for the next one.
        QPainter clear(&picture);
        // Source mode writes transparent pixels outright instead of blending over the ribbon. The
        // padded bands cover every pixel the fill touched, so the scratch is left clear.
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& band : bands)
            clear.fillRect(band, Qt::transparent);
    }

    // The layer's position among the chart's layers picks its palette colour; a layer the chart
    // does not hold gets position 0.
    std::size_t layerIndex(const Layer& layer) const
    {
        const auto& all = m_drawing.chart->layers();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].get() == &layer)
                return i;
        }
        return 0;
    }

    void drawMarks(QCPPainter* painter) const
    {
        const QRect area = m_rect->rect();
        // Pass 0 draws x-axis marks as vertical lines through the whole plot height; pass 1 draws
        // y-axis marks as horizontal lines across its width.
        for (int axis = 0; axis < 2; ++axis) {
            const Axis& a = axis == 0 ? *const_cast<XYChart*>(m_drawing.chart)->xAxis()
                                      : *const_cast<XYChart*>(m_drawing.chart)->yAxis();
            for (const auto& mark : a.marks()) {
                const QColor colour = toQColor(mark->lineColour());
                painter->setPen(QPen(colour, std::max(1, mark->lineWidth())));
                QPointF from, to;
                if (axis == 0) {
                    const double x = m_drawing.xAxis->coordToPixel(mark->value());
                    // The vertical line starts one row below the area's bottom, since a QRect's
                    // bottom() is its last row.
                    from = {x, double(area.bottom() + 1)};
                    to = {x, double(area.top())};
                } else {
                    const double y = m_drawing.yAxis->coordToPixel(mark->value());
                    from = {double(area.left()), y};
                    to = {double(area.right() + 1), y};
                }
                // Mark lines are drawn without antialiasing so they stay one crisp pixel column or
                // row; antialiasing is turned back on for the caption.
                painter->setAntialiasing(false);
                painter->drawLine(from, to);
                painter->setAntialiasing(true);
                if (mark->text().isEmpty())
                    continue;
                const QFont font = kitFont(QStringLiteral("arial"), mark->fontSize());
                painter->setFont(font);
                const QFontMetrics metrics(font);
                // The caption box is the text plus 6 pixels of width and 2 of height, and the text
                // is centred in it.
                QRectF box(0, 0, metrics.horizontalAdvance(mark->text()) + 6, metrics.height() + 2);
                // Top right of the line: above a horizontal line at the plot's
                // right end, right of a vertical line at the plot's top.
                // A caption that would leave the plot area goes to the other
                // side of its line, so a mark at the range's end still reads.
                if (axis == 0) {
                    box.moveTopLeft(QPointF(to.x() + 2, to.y() + 2));
                    if (box.right() > area.right())
                        box.moveTopRight(QPointF(to.x() - 2, to.y() + 2));
                } else {
                    box.moveBottomRight(QPointF(to.x() - 2, to.y() - 1));
                    if (box.top() < area.top())
                        box.moveTopRight(QPointF(to.x() - 2, to.y() + 2));
                }
                // A caption box is filled, with a grey border, only when its colour is visible.
                // Either way, the text uses the mark's line colour.
                const QColor boxColour = toQColor(mark->boxColour(), Qt::transparent);
                if (boxColour.alpha() > 0) {
                    painter->setPen(QPen(QColor(0xAA, 0xAA, 0xAA), 1));
                    painter->setBrush(boxColour);
                    painter->drawRect(box);
                }
                painter->setPen(colour);
                painter->drawText(box, Qt::AlignCenter, mark->text());
            }
        }
    }

    QCPAxisRect* m_rect;
    ChartDrawing m_drawing;
    int m_clipMargin;
};

} // namespace

// Special colour values map to white, black or the fallback. Any other value outside 0 to
// 0xFFFFFFFF also gets the fallback.
QColor toQColor(KitColor colour, const QColor& fallback)
{
    if (colour == kDefault)
        return fallback;
    if (colour == kPaletteBackground)
        return QColor(Qt::white);
    if (colour == kPaletteText)
        return QColor(Qt::black);
    if (colour < 0 || colour > 0xFFFFFFFFLL)
        return fallback;
    const auto v = std::uint32_t(colour);
    // The top byte is transparency, not opacity. For example, 0x80FF0000 is red with alpha 127
    // (255 - 128), and 0x00FF0000 is opaque red.
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), 255 - int(v >> 24));
}

QFont kitFont(const QString& name, double points)
{
    const QString lower = name.toLower();
    // Only two families are used: names beginning with "times" get the serif one, all others the
    // sans one.
    QFont font(lower.startsWith(QLatin1String("times")) ? QStringLiteral("DejaVu Serif")
                                                         : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize(points));
    // "timesbi" means bold and italic, "timesi" italic, and any name containing "bold" is bold.
    if (lower.startsWith(QLatin1String("timesbi")) || lower.contains(QLatin1String("bold")))
        font.setBold(true);
    if (lower.startsWith(QLatin1String("timesbi")) || lower.startsWith(QLatin1String("timesi")))
        font.setItalic(true);
    // The size is set in pixels and hinting is turned off, so text measures the same whatever
    // screen the chart is drawn for.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Stores the per-point sizes and their kinds; symbolPixels reads them while each scatter point is
// drawn.
void Layer::setSymbolScale(const std::vector<double>& widths, int widthType, const std::vector<double>& heights,
                           int heightType)
{
    m_symbolWidths = widths;
    m_symbolWidthType = widthType;
    m_symbolHeights = heights;
    m_symbolHeightType = heightType;
}

void Layer::symbolPixels(std::size_t i, double pixelsPerXUnit, double& width, double& height) const
{
    // A point beyond the end of a size list keeps the size it came in with. For example, an
    // x-axis-scaled width of 0.5 at 40 pixels per unit becomes 20 pixels.
    auto sized = [&](const std::vector<double>& sizes, int type, double& out) {
        if (i < sizes.size())
            out = type == kScaleXAxis ? sizes[i] * pixelsPerXUnit : sizes[i];
    };
    sized(m_symbolWidths, m_symbolWidthType, width);
    sized(m_symbolHeights, m_symbolHeightType, height);
}

// The border and the raised style are only stored; the drawing code reads just the box colour.
void Mark::setBackground(KitColor colour, KitColor border, int raised)
{
    m_box = colour;
    m_boxBorder = border;
    m_raised = raised;
}

// Only the height is kept as the caption's font size.
void Mark::setFontSize(double height, double /*width*/) { m_fontSize = height; }

// The title colour is accepted but not kept.
void Axis::setColors(KitColor axis, KitColor label, KitColor /*title*/, KitColor tick)
{
    m_axisColour = axis;
    m_labelColour = label;
    m_tickColour = tick;
}

// Zero or negative spacings leave the current pixel spacing between major ticks in place; the
// minor spacing is not used.
void Axis::setTickDensity(int majorSpacing, int /*minorSpacing*/)
{
    if (majorSpacing > 0)
        m_tickSpacing = majorSpacing;
}

// The label angle is accepted but not kept.
void Axis::setLabelStyle(const QString& font, double size, KitColor colour, double /*angle*/)
{
    m_labelFont = font;
    m_labelSize = size;
    m_labelColour = colour;
}

// The axis owns the new mark. The returned pointer stays valid while the axis exists, since adding
// more marks moves only the owning pointers.
Mark* Axis::addMark(double value, KitColor lineColour, const QString& text, const QString& font, double fontSize)
{
    auto mark = std::make_unique<Mark>();
    mark->m_value = value;
    mark->m_colour = lineColour;
    mark->m_text = text;
    mark->m_font = font;
    mark->m_fontSize = fontSize;
    m_marks.push_back(std::move(mark));
    return m_marks.back().get();
}

// A fixed scale replaces the automatic range in xRange and yRange, still widened there if it is
// flat. The step arguments are ignored.
void Axis::setLinearScale(double lower, double upper, double, double)
{
    m_scaleSet = true;
    m_lower = lower;
    m_upper = upper;
}

void Axis::setRounding(bool roundLower, bool roundUpper)
{
    m_roundLower = roundLower;
    m_roundUpper = roundUpper;
}

// The picture is drawn centred in the plot area by PictureBehindPlot; the alignment is only
// stored.
void PlotArea::setBackground(const QImage& picture, int alignment)
{
    m_picture = picture;
    m_alignment = alignment;
}

// The legend's fill is drawn only when it is visible; the border is only stored.
void LegendBox::setBackground(KitColor colour, KitColor border, int)
{
    m_background = colour;
    m_border = border;
}

void LegendBox::setMargin(int left, int right, int top, int bottom)
{
    m_marginLeft = left;
    m_marginRight = right;
    m_marginTop = top;
    m_marginBottom = bottom;
}

void LegendBox::setPos(int x, int y)
{
    m_x = x;
    m_y = y;
}

// Negative sizes become 0; makeChartPicture then gives a 1-by-1 picture of the background colour.
XYChart::XYChart(int width, int height, KitColor background, KitColor border, int)
    : m_width(std::max(0, width)), m_height(std::max(0, height)), m_background(background), m_border(border)
{
}

XYChart::~XYChart() = default;

PlotArea* XYChart::setPlotArea(int x, int y, int width, int height, KitColor background, KitColor altBackground,
                               KitColor border, KitColor hGrid, KitColor vGrid)
{
    // A second call replaces the earlier plot area and everything set on it.
    m_plotArea = std::make_unique<PlotArea>();
    m_plotArea->m_x = x;
    m_plotArea->m_y = y;
    m_plotArea->m_width = std::max(0, width);
    m_plotArea->m_height = std::max(0, height);
    m_plotArea->m_background = background;
    m_plotArea->m_altBackground = altBackground;
    m_plotArea->m_border = border;
    m_plotArea->m_hGrid = hGrid;
    m_plotArea->m_vGrid = vGrid;
    return m_plotArea.get();
}

// Each layer, of either kind, takes the next colour index, so numbering follows the order of
// adding.
Layer* XYChart::addScatterLayer(const std::vector<double>& x, const std::vector<double>& y, const QString& name,
                                int symbol, int symbolSize, KitColor fill, KitColor edge)
{
    auto layer = std::make_unique<Layer>();
    layer->m_kind = Layer::Kind::Scatter;
    layer->m_x = x;
    layer->m_y = y;
    layer->m_name = name;
    layer->m_symbol = symbol;
    layer->m_symbolSize = symbolSize;
    layer->m_colour = fill;
    layer->m_edge = edge;
    layer->m_autoColourIndex = m_autoColours++;
    m_layers.push_back(std::move(layer));
    return m_layers.back().get();
}

// A line layer has no x values; drawing and the automatic x range use each point's index.
Layer* XYChart::addLineLayer(const std::vector<double>& y, KitColor colour, const QString& name, int)
{
    auto layer = std::make_unique<Layer>();
    layer->m_kind = Layer::Kind::Line;
    layer->m_y = y;
    layer->m_name = name;
    layer->m_colour = colour;
    layer->m_autoColourIndex = m_autoColours++;
    m_layers.push_back(std::move(layer));
    return m_layers.back().get();
}

void XYChart::moveFront(Layer* layer, Layer* /*other*/)
{
    if (!layer)
        return;
    // Removing the layer before appending it keeps it in the list once, and the latest call puts
    // it topmost.
    m_front.erase(std::remove(m_front.begin(), m_front.end(), layer), m_front.end());
    m_front.push_back(layer);
}

std::vector<const Layer*> XYChart::drawingOrder() const
{
    // The first layer added lies on top: later layers (a curve's shadow, the
    // reference line) go under the ones before them.
    std::vector<const Layer*> order;
    // Layers are painted from last added to first, leaving out the ones moved to the front. For
    // example, layers A, B, C with B in front paint as C, A, B.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
        if (std::find(m_front.begin(), m_front.end(), it->get()) == m_front.end())
            order.push_back(it->get());
    }
    for (Layer* layer : m_front)
        order.push_back(layer);
    return order;
}

void XYChart::setAxisAtOrigin(int mode, int option)
{
    m_originMode = mode;
    m_originOption = option;
}

void XYChart::setBackground(KitColor colour, KitColor border, int)
{
    m_background = colour;
    m_border = border;
}

void XYChart::addTitle(const QString& text, const QString& font, double size, KitColor colour, KitColor,
                       KitColor)
{
    m_title = text;
    m_titleFont = font;
    m_titleSize = size;
    m_titleColour = colour;
}

// Encodes a colour and dash pattern as an index above the 32-bit range: the first call returns
// kDashBase, the second kDashBase + 1. The value only has meaning for the chart that issued it.
KitColor XYChart::dashLineColor(KitColor colour, std::int64_t pattern)
{
    m_dashes.push_back({colour, pattern});
    return kDashBase + KitColor(m_dashes.size() - 1);
}

KitColor XYChart::baseColour(KitColor colour, std::int64_t* pattern) const
{
    // Only values this chart issued are decoded. Any other colour comes back unchanged, with a
    // solid pattern.
    if (colour >= kDashBase && colour < kDashBase + KitColor(m_dashes.size())) {
        const Dash& dash = m_dashes[std::size_t(colour - kDashBase)];
        if (pattern)
            *pattern = dash.pattern;
        return dash.colour;
    }
    if (pattern)
        *pattern = kSolidLine;
    return colour;
}

LegendBox* XYChart::addLegend(int x, int y, bool vertical, const QString& font, double size)
{
    // A later call replaces the earlier legend. Its size stays unknown until layoutLegend or the
    // drawing lays it out.
    m_legend = std::make_unique<LegendBox>();
    m_legend->m_x = x;
    m_legend->m_y = y;
    m_legend->m_vertical = vertical;
    m_legend->m_font = font;
    m_legend->m_fontSize = size;
    return m_legend.get();
}

namespace {
struct LegendEntry
{
    QString name;
    QColor colour;
    std::int64_t pattern;
    int width;
};

struct LegendGeometry
{
    int rowHeight = 0;
    int swatch = 0;
    int gap = 0;
    std::vector<QRect> cells; // relative to the box's content origin
    QSize content;
};

LegendGeometry legendGeometry(const std::vector<LegendEntry>& entries, const QFont& font, bool vertical,
                              int maxWidth)
{
    LegendGeometry g;
    const QFontMetrics metrics(font);
    g.rowHeight = metrics.height();
    // The swatch is at least 12 pixels and one and a half font heights; the gap between horizontal
    // entries is at least 8. For example, a font 14 pixels high gives a swatch of 21 and a gap of
    // 14.
    g.swatch = std::max(12, metrics.height() * 3 / 2);
    g.gap = std::max(8, metrics.height());
    int x = 0;
    int y = 0;
    int widest = 0;
    for (const LegendEntry& e : entries) {
        // A cell is the swatch, a third of the swatch as spacing, then the name: with swatch 21
        // and a 50-pixel name, 21 + 7 + 50 = 78.
        const int w = g.swatch + g.swatch / 3 + metrics.horizontalAdvance(e.name);
        // A horizontal legend wraps when an entry would pass the width limit, but never before a
        // row's first entry, so one overlong name still gets a row.
        if (!vertical && x > 0 && x + w > maxWidth) {
            x = 0;
            y += g.rowHeight;
        }
        g.cells.emplace_back(x, y, w, g.rowHeight);
        widest = std::max(widest, x + w);
        if (vertical)
            y += g.rowHeight;
        else
            x += w + g.gap;
    }
    // Horizontal row count comes from the last row's top; no entries give a zero-sized content.
    const int rows = entries.empty() ? 0 : (vertical ? int(entries.size()) : y / std::max(1, g.rowHeight) + 1);
    g.content = QSize(widest, rows * g.rowHeight);
    return g;
}
} // namespace

static std::vector<LegendEntry> legendEntries(const XYChart& chart)
{
    std::vector<LegendEntry> entries;
    int index = 0;
    for (const auto& layer : chart.layers()) {
        // Unnamed layers have no entry, but they still advance the index, so an entry's colour
        // matches the colour of its drawn layer.
        if (!layer->name().isEmpty()) {
            std::int64_t pattern = kSolidLine;
            const QColor colour =
                toQColor(chart.baseColour(layer->colour(), &pattern), kAutoColours[index % std::size(kAutoColours)]);
            entries.push_back({layer->name(), colour, pattern, std::max(1, layer->lineWidth())});
        }
        ++index;
    }
    return entries;
}

LegendBox* XYChart::layoutLegend()
{
    if (!m_legend)
        return nullptr;
    const std::vector<LegendEntry> entries = legendEntries(*this);
    const QFont font = kitFont(m_legend->m_font, m_legend->m_fontSize);
    // Wrapping is limited to the plot area's width less 20, but at least 40; without a plot area,
    // to the chart's width.
    const int maxWidth = m_plotArea ? std::max(40, m_plotArea->getWidth() - 20) : m_width;
    const LegendGeometry g = legendGeometry(entries, font, m_legend->m_vertical, maxWidth);
    // With no named layers, the box has zero size and its margins are dropped too.
    m_legend->m_width = entries.empty() ? 0 : g.content.width() + m_legend->m_marginLeft + m_legend->m_marginRight;
    m_legend->m_height =
        entries.empty() ? 0 : g.content.height() + m_legend->m_marginTop + m_legend->m_marginBottom;
    m_legend->m_laidOut = true;
    return m_legend.get();
}

std::pair<double, double> XYChart::autoRange(bool x) const
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const auto& layer : m_layers) {
        const std::vector<double>& ys = layer->yData();
        const std::vector<double>& xs = layer->xData();
        for (std::size_t i = 0; i < ys.size(); ++i) {
            // Every finite data value counts, with a layer's missing x values taken as point
            // indices, as in drawing.
            const double v = x ? (i < xs.size() ? xs[i] : double(i)) : ys[i];
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
    for (const auto& mark : (x ? m_xAxis : m_yAxis).marks()) {
        // Only captioned marks widen the range, so their captions stay in view.
        if (!mark->text().isEmpty() && std::isfinite(mark->value())) {
            lo = std::min(lo, mark->value());
            hi = std::max(hi, mark->value());
        }
    }
    if (!std::isfinite(lo))
        return {0.0, 10.0};
    const int symmetric = x ? kSymmetricX : kSymmetricY;
    // A symmetric option centres the range on zero at the larger magnitude; for example, -3 to 8
    // becomes -8 to 8.
    if ((m_originOption & symmetric) || (m_originOption & kSymmetricBoth)) {
        const double m = std::max(std::abs(lo), std::abs(hi));
        lo = -m;
        hi = m;
    }
    auto [lower, upper] = guardedRange(lo, hi);
    const int pixels = m_plotArea ? (x ? m_plotArea->getWidth() : m_plotArea->getHeight()) : 200;
    const int spacing = std::max(1, (x ? m_xAxis : m_yAxis).tickSpacing());
    // The tick count is the plot's pixels divided by the tick spacing, and the range is rounded
    // outward to whole steps. For example, y data from 3 to 97, with 200 pixels and spacing 50,
    // gives 4 ticks, a rough step of 23.5, a step of 50 and a range of 0 to 100.
    const double step = niceStep((upper - lower) / std::max(1, pixels / spacing));
    return {std::floor(lower / step) * step, std::ceil(upper / step) * step};
}

std::pair<double, double> XYChart::xRange() const
{
    return m_xAxis.hasLinearScale() ? guardedRange(m_xAxis.scaleLower(), m_xAxis.scaleUpper()) : autoRange(true);
}

std::pair<double, double> XYChart::yRange() const
{
    return m_yAxis.hasLinearScale() ? guardedRange(m_yAxis.scaleLower(), m_yAxis.scaleUpper()) : autoRange(false);
}

namespace {
void styleAxis(QCPAxis* target, const Axis& axis, int pixels, std::pair<double, double> range)
{
    // The same spacing rule as autoRange gives the tick step, so the outward-rounded automatic
    // ends fall on ticks.
    target->setVisible(true);
    target->setRange(range.first, range.second);
    const QColor line = toQColor(axis.axisColour(), QColor(0x99, 0x99, 0x99));
    QPen pen(line, std::max(1, axis.width()));
    pen.setCapStyle(Qt::FlatCap);
    target->setBasePen(pen);
    target->setTickPen(pen);
    target->setSubTickPen(pen);
    target->setSubTicks(false);
    target->setTickLength(0, 4 * std::max(1, axis.width()));
    target->setTickLabelFont(kitFont(QStringLiteral("arial"), axis.labelSize()));
    target->setTickLabelColor(toQColor(axis.labelColour(), QColor(0x99, 0x99, 0x99)));
    target->setTickLabelPadding(std::max(2, axis.width() * 3));
    // The smallest readable step whose ticks lie at least the spacing apart.
    const double span = range.second - range.first;
    const double step = niceStep(span * std::max(1, axis.tickSpacing()) / std::max(1, pixels));
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(step);
    // ssNone keeps exactly this step instead of letting the engine change it as the range changes.
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    target->setTicker(ticker);
    // General number format with the engine's "beautiful" powers of ten, at up to 6 significant
    // digits.
    target->setNumberFormat(QStringLiteral("gb"));
    target->setNumberPrecision(6);
}

int originOffset(std::pair<double, double> range, int pixels, bool fromLow)
{
    // Only a range that strictly contains zero moves the axis; otherwise it stays on the plot
    // area's edge.
    if (!(range.first < 0 && range.second > 0))
        return 0;
    const double t = (0 - range.first) / (range.second - range.first);
    // The offset is negative, moving the axis inward by zero's share of the length. For example, a
    // range of -5 to 15 over 200 pixels puts zero a quarter of the way along, giving -50.
    return -int(std::lround((fromLow ? t : 1 - t) * pixels));
}
} // namespace

QImage XYChart::makeChartPicture()
{
    // The picture is at least 1 by 1, and the chart counts as rendered even when its size leaves
    // nothing to draw.
    QImage& picture = pooledPicture(QSize(std::max(1, m_width), std::max(1, m_height)));
    picture.fill(toQColor(m_background, Qt::white));
    m_rendered = true;
    if (m_width <= 0 || m_height <= 0)
        return picture;

    // Without a plot area, a default-constructed one stands in for margins and sizes.
    const PlotArea area = m_plotArea ? *m_plotArea : PlotArea();
    const auto xr = xRange();
    const auto yr = yRange();

    QCustomPlot plot;
    plot.setBackground(Qt::NoBrush);
    plot.plotLayout()->setMargins(QMargins());
    QCPAxisRect* rect = plot.axisRect();
    rect->setAutoMargins(QCP::msNone);
    rect->setMinimumMargins(QMargins());
    // The axis rectangle's margins are what is left around the plot area on each side, so the
    // engine's plot lands exactly on it.
    rect->setMargins(QMargins(area.left(), area.top(), m_width - area.left() - area.getWidth(),
                              m_height - area.top() - area.getHeight()));
    const QColor plotBackground = toQColor(area.background(), Qt::white);
    rect->setBackground(plotBackground.alpha() == 0 ? QBrush(Qt::NoBrush) : QBrush(plotBackground));

    styleAxis(plot.xAxis, m_xAxis, area.getWidth(), xr);
    styleAxis(plot.yAxis, m_yAxis, area.getHeight(), yr);
    // The far sides close the plot area with a quiet frame.
    for (QCPAxis* far : {plot.xAxis2, plot.yAxis2}) {
        // The top and right axes only draw a light line, with their ranges copied from the main
        // axes below.
        far->setVisible(true);
        far->setTicks(false);
        far->setTickLabels(false);
        far->setBasePen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
        far->grid()->setVisible(false);
    }
    plot.xAxis2->setRange(plot.xAxis->range());
    plot.yAxis2->setRange(plot.yAxis->range());
    const QColor hGrid = toQColor(area.gridColour(), QColor(0xC0, 0xC0, 0xC0));
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
        axis->grid()->setSubGridVisible(false);
        // A transparent grid colour hides the grid lines, including the ones at zero.
        const QPen grid(hGrid.alpha() == 0 ? QColor(Qt::transparent) : hGrid, 1, Qt::SolidLine);
        axis->grid()->setPen(grid);
        axis->grid()->setZeroLinePen(grid);
    }
    // An axis through the origin carries its line and labels there.
    const bool xAtOrigin = m_originMode == kOriginXAxis || m_originMode == kOriginBothAxes;
    const bool yAtOrigin = m_originMode == kOriginYAxis || m_originMode == kOriginBothAxes;
    if (xAtOrigin)
        plot.xAxis->setOffset(originOffset(yr, area.getHeight(), true));
    if (yAtOrigin)
        plot.yAxis->setOffset(originOffset(xr, area.getWidth(), true));

    // The background picture, if any, is painted before the data on the engine's background layer.
    if (!area.backgroundPicture().isNull())
        new PictureBehindPlot(&plot, rect, area.backgroundPicture());
    new LayersInPlot(&plot, rect, ChartDrawing{this, plot.xAxis, plot.yAxis}, m_clipMargin);
    // Axes over the data, so a curve at the range's end never hides them.
    plot.layer(QStringLiteral("axes"))->setMode(QCPLayer::lmLogical);
    plot.moveLayer(plot.layer(QStringLiteral("axes")), plot.layer(QStringLiteral("main")), QCustomPlot::limAbove);

    {
        QCPPainter painter(&picture);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The engine renders into the pooled picture at the chart's full size; the title and
        // legend are painted over it afterwards.
        plot.toPainter(&painter, m_width, m_height);
    }

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!m_title.isEmpty()) {
        const QFont font = kitFont(m_titleFont, m_titleSize);
        painter.setFont(font);
        painter.setPen(toQColor(m_titleColour));
        const int h = QFontMetrics(font).height();
        // The title is centred across the whole chart just above the plot area, but never above
        // the picture's top edge.
        painter.drawText(QRect(0, std::max(0, area.top() - h - 2), m_width, h), Qt::AlignCenter, m_title);
    }
    if (m_legend) {
        // The legend is laid out on first drawing when no one asked for layoutLegend, so its box
        // size is known.
        if (!m_legend->m_laidOut)
            layoutLegend();
        const std::vector<LegendEntry> entries = legendEntries(*this);
        if (!entries.empty()) {
            const QFont font = kitFont(m_legend->m_font, m_legend->m_fontSize);
            const int maxWidth = std::max(40, area.getWidth() - 20);
            // The geometry is recomputed with the same font and width limit as in layout, so the
            // cells fit the stored box.
            const LegendGeometry g = legendGeometry(entries, font, m_legend->m_vertical, maxWidth);
            const QRect box(m_legend->m_x, m_legend->m_y, m_legend->m_width, m_legend->m_height);
            const QColor fill = toQColor(m_legend->m_background, Qt::transparent);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            if (fill.alpha() > 0)
                painter.drawRoundedRect(box, 2, 2);
            painter.setFont(font);
            const QPoint origin(box.left() + m_legend->m_marginLeft, box.top() + m_legend->m_marginTop);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const QRect cell = g.cells[i].translated(origin);
                const int mid = cell.top() + cell.height() / 2;
                // The swatch's pen follows its layer's width but is capped at a quarter of the row
                // height (at least 2), so wide curves do not swamp the legend.
                painter.setPen(dashedPen(entries[i].colour, std::min(entries[i].width, std::max(2, cell.height() / 4)),
                                         entries[i].pattern));
                const double inset = 1 + painter.pen().widthF() / 2; // round caps stay inside the swatch
                painter.drawLine(QPointF(cell.left() + inset, mid + 0.5), QPointF(cell.left() + g.swatch - inset, mid + 0.5));
                painter.setPen(QColor(0x33, 0x33, 0x33));
                const int textLeft = g.swatch + g.swatch / 3;
                painter.drawText(QRect(cell.left() + textLeft, cell.top(), cell.width() - textLeft, cell.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, entries[i].name);
            }
        }
    }
    // The returned picture shares its pixels with the pool's slot, which stays taken until the
    // caller lets go of it.
    return picture;
}

QString XYChart::getChartMetrics() const
{
    const PlotArea area = m_plotArea ? *m_plotArea : PlotArea();
    const auto xr = xRange();
    const auto yr = yRange();
    // The plot area and both ranges go out at 17 significant digits, enough for the doubles to
    // read back exactly.
    return QStringLiteral("plotarea=%1,%2,%3,%4;x=%5,%6;y=%7,%8")
        .arg(area.left())
        .arg(area.top())
        .arg(area.getWidth())
        .arg(area.getHeight())
        .arg(xr.first, 0, 'g', 17)
        .arg(xr.second, 0, 'g', 17)
        .arg(yr.first, 0, 'g', 17)
        .arg(yr.second, 0, 'g', 17);
}

} // namespace chartkit
