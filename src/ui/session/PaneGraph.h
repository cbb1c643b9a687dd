// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <optional>

// The graph area of the setup and ink test panes: named series drawn in
// order. Panes rebuild it (clear, add, redraw), never update a series in
// place, so a richer chart can take its place behind the same calls.
class PaneGraph : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Line, Points, Aims };
    struct Series
    {
        QString name;
        QColor color;
        Kind kind = Kind::Line;
        std::uint32_t lineStyle = 0x10000000;
        QVector<QPointF> points;
        // Drawn behind every other series (context such as standard curves).
        bool background = false;
    };

    explicit PaneGraph(QWidget* parent = nullptr);

    void clearPlotItems();
    void addPlotItem(const Series& series);
    const QVector<Series>& plotItems() const { return m_series; }
    // A fixed end of an axis; unset ends follow the series.
    void setRange(std::optional<double> minX, std::optional<double> maxX, std::optional<double> minY,
                  std::optional<double> maxY);
    void setAxisTitles(const QString& x, const QString& y);
    void setSquare(bool square) { m_square = square; }
    void redraw() { update(); }
    // The ranges drawn now: left, right, bottom, top.
    QRectF dataRange() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<Series> m_series;
    std::optional<double> m_minX, m_maxX, m_minY, m_maxY;
    QString m_xTitle, m_yTitle;
    bool m_square = false;
};
