// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/PaneGraph.h"

#include "ui/session/TVIlineStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

PaneGraph::PaneGraph(QWidget* parent) : QWidget(parent)
{
    // The paint event fills its whole rectangle with the base colour anyway, so the widget is not
    // marked as painting opaquely and Qt may still clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PaneGraph::clearPlotItems()
{
    // This does not repaint; panes clear, add their series and then call redraw().
    m_series.clear();
}

void PaneGraph::addPlotItem(const Series& series)
{
    // The series is stored by value, and nothing is shown until the next repaint.
    m_series.push_back(series);
}

void PaneGraph::setRange(std::optional<double> minX, std::optional<double> maxX, std::optional<double> minY,
                         std::optional<double> maxY)
{
    // An empty optional leaves that end to the series' extent (see dataRange); the others stay
    // fixed.
    m_minX = minX;
    m_maxX = maxX;
    m_minY = minY;
    m_maxY = maxY;
    update();
}

void PaneGraph::setAxisTitles(const QString& x, const QString& y)
{
    m_xTitle = x;
    m_yTitle = y;
    update();
}

QRectF PaneGraph::dataRange() const
{
    // These are the fallbacks when no series holds a finite point: 0..1 on both axes.
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    bool any = false;
    for (const Series& s : m_series)
        for (const QPointF& p : s.points) {
            // NaN or infinite coordinates would spoil the min/max, so they are left out.
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                continue;
            // The first finite point seeds both ends; without this, the 0..1 defaults would be
            // stretched to include 0 and 1.
            if (!any) {
                x0 = x1 = p.x();
                y0 = y1 = p.y();
                any = true;
            }
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
    // Each fixed end overrides only its own side, e.g. minY = 0 with data from 2 to 8 gives 0..8.
    x0 = m_minX.value_or(x0);
    x1 = m_maxX.value_or(x1);
    y0 = m_minY.value_or(y0);
    y1 = m_maxY.value_or(y1);
    // A collapsed or inverted range gets width 1 (all x at 3 gives 3..4; minX = 10 over data
    // ending at 5 gives 10..11), so map() in paintEvent never divides by zero.
    if (x1 <= x0)
        x1 = x0 + 1;
    if (y1 <= y0)
        y1 = y0 + 1;
    // top() of the result holds the smallest y, which paintEvent draws at the bottom.
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

namespace {
// This aims at about five grid steps: span/5 rounded up to 1, 2 or 5 times a power of ten. Span 37
// gives raw 7.4 and step 10; span 0.8 gives raw 0.16 and step 0.2. It needs span > 0, which
// dataRange guarantees.
double niceStep(double span)
{
    const double raw = span / 5.0;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag)
            return m * mag;
    return 10 * mag;
}
} // namespace

void PaneGraph::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    g.fillRect(rect(), palette().base());
    const QFontMetrics fm(font());
    // Room for the rotated y title is reserved only when there is one.
    const double titleRoom = m_yTitle.isEmpty() ? 0 : fm.height() + 4;
    // The left margin fits a label as wide as "-888" plus the title; the right margin fits half of
    // a two-digit label; the bottom margin fits two text lines (tick labels, then the x title).
    QRectF plot = QRectF(rect()).adjusted(fm.horizontalAdvance(QStringLiteral("-888")) + 10 + titleRoom, 8,
                                          -(fm.horizontalAdvance(QStringLiteral("00")) / 2 + 8),
                                          -(fm.height() * 2 + 6));
    const QRectF range = dataRange();
    // In square mode the plot keeps the smaller side, centred horizontally and kept at the top.
    if (m_square) {
        const double side = std::min(plot.width(), plot.height());
        plot = QRectF(plot.center().x() - side / 2, plot.top(), side, side);
    }
    // Maps data to pixels with y flipped, since widget y grows downward while range.top() is the
    // smallest data y.
    const auto map = [&](QPointF p) {
        return QPointF(plot.left() + (p.x() - range.left()) / range.width() * plot.width(),
                       plot.bottom() - (p.y() - range.top()) / range.height() * plot.height());
    };
    // Grid and tick labels.
    g.setPen(QColor(0xE2, 0xE2, 0xE2));
    const QColor tickText = palette().color(QPalette::Text);
    const double sx = niceStep(range.width()), sy = niceStep(range.height());
    // Grid lines start at the first multiple of the step at or after the left end; the 1e-9 keeps
    // a line on the right end from being lost to rounding. Range 0..37 with step 10 gives lines at
    // 0, 10, 20 and 30.
    for (double x = std::ceil(range.left() / sx) * sx; x <= range.right() + 1e-9; x += sx) {
        const QPointF a = map({x, range.top()});
        g.setPen(QColor(0xE2, 0xE2, 0xE2));
        g.drawLine(QPointF(a.x(), plot.top()), QPointF(a.x(), plot.bottom()));
        g.setPen(tickText);
        // Each label is centred under its line in a 60-pixel box, with 4 significant digits.
        g.drawText(QRectF(a.x() - 30, plot.bottom() + 2, 60, fm.height()), Qt::AlignHCenter,
                   QString::number(x, 'g', 4));
    }
    for (double y = std::ceil(range.top() / sy) * sy; y <= range.bottom() + 1e-9; y += sy) {
        const QPointF a = map({range.left(), y});
        g.setPen(QColor(0xE2, 0xE2, 0xE2));
        g.drawLine(QPointF(plot.left(), a.y()), QPointF(plot.right(), a.y()));
        g.setPen(tickText);
        // Y labels are right-aligned in the strip left of the plot, 4 pixels from it.
        g.drawText(QRectF(0, a.y() - fm.height() / 2.0, plot.left() - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(y, 'g', 4));
    }
    g.setPen(QColor(0x80, 0x80, 0x80));
    g.drawRect(plot);
    if (!m_xTitle.isEmpty())
        g.drawText(QRectF(plot.left(), plot.bottom() + fm.height() + 2, plot.width(), fm.height()),
                   Qt::AlignHCenter, m_xTitle);
    if (!m_yTitle.isEmpty()) {
        g.save();
        // The y title is drawn rotated a quarter turn, 2 pixels from the left edge and centred on
        // the plot's height.
        g.translate(2, plot.center().y());
        g.rotate(-90);
        g.drawText(QRectF(-plot.height() / 2, 0, plot.height(), fm.height()), Qt::AlignHCenter, m_yTitle);
        g.restore();
    }
    // The clip is 4 pixels wider than the frame, so markers on the edges still partly show, while
    // anything further out is cut.
    g.setClipRect(plot.adjusted(-4, -4, 4, 4));
    // Background series are drawn first, each group keeping its given order, so later series paint
    // over earlier ones.
    QVector<const Series*> order;
    for (const Series& s : m_series)
        if (s.background)
            order.append(&s);
    for (const Series& s : m_series)
        if (!s.background)
            order.append(&s);
    for (const Series* item : order) {
        const Series& s = *item;
        if (s.kind == Kind::Line) {
            QPen pen(s.color, 1.5);
            const std::vector<double> dashes = TVIlineStyles::dashPattern(s.lineStyle);
            if (!dashes.empty()) {
                QList<qreal> pattern;
                for (double d : dashes)
                    pattern.append(d / 1.5);
                pen.setDashPattern(pattern);
            }
            g.setPen(pen);
            QPainterPath path;
            bool first = true;
            for (const QPointF& p : s.points) {
                // A skipped point does not break the line: the path joins the finite points on
                // either side of it.
                if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                    continue;
                if (first)
                    path.moveTo(map(p));
                else
                    path.lineTo(map(p));
                first = false;
            }
            g.drawPath(path);
        } else {
            for (const QPointF& p : s.points) {
                const QPointF c = map(p);
                // Points are filled dots of radius 4 with a black outline; Aims are hollow rings
                // of radius 7 in a darker shade.
                if (s.kind == Kind::Points) {
                    g.setPen(QPen(Qt::black, 1));
                    g.setBrush(s.color);
                    g.drawEllipse(c, 4, 4);
                } else {
                    g.setPen(QPen(s.color.darker(130), 1.5));
                    g.setBrush(Qt::NoBrush);
                    g.drawEllipse(c, 7, 7);
                }
            }
        }
    }
}
