// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/graphs/ChartKit.h"

#include <QImage>
#include <QString>

#include <vector>

namespace chartkit {

// A surface over a regular (x, y) grid drawn in three dimensions: shaded
// cells coloured by height, seen from given view angles, inside a box with
// labelled axes. Our own projection, drawn with QPainter.
class SurfaceChart
{
public:
    SurfaceChart(int width, int height, KitColor background = 0xFFFFFF);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // The grid: x values (columns), y values (rows) and z for every
    // (x, y), row by row: z[row * x.size() + column]. Sizes that do not
    // fit leave the chart without a surface.
    void setData(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z);
    // A grid whose points each have their own x and y (a measured grid):
    // point c * rows + r is column c, row r. Sizes that do not fit leave
    // the chart without a surface.
    void setMesh(int columns, int rows, const std::vector<double>& x, const std::vector<double>& y,
                 const std::vector<double>& z);
    // Elevation above the x-y plane and rotation about the vertical axis,
    // in degrees.
    void setViewAngle(double elevation, double rotation);
    // Fixes the z axis range; without it the data's range is used.
    void setZRange(double lower, double upper);
    void setAxisTitles(const QString& x, const QString& y, const QString& z);
    void setWireframe(KitColor colour) { m_wire = colour; }
    void setTitle(const QString& title) { m_title = title; }

    double elevation() const { return m_elevation; }
    double rotation() const { return m_rotation; }
    bool hasSurface() const { return m_valid; }

    // Renders into a picture of the chart's size.
    QImage makeChartPicture() const;

    // Where a data point lands in the picture (for callers that mark a
    // point and for tests).
    QPointF project(double x, double y, double z) const;

private:
    struct Frame;
    Frame frame() const;

    int m_width;
    int m_height;
    KitColor m_background;
    // Every grid point's x, y and z, row by row: point j * m_columns + i is
    // column i, row j.
    std::vector<double> m_x, m_y, m_z;
    std::size_t m_columns = 0, m_rows = 0;
    bool m_valid = false;
    double m_elevation = 30;
    double m_rotation = 45;
    bool m_zFixed = false;
    double m_zLow = 0, m_zHigh = 1;
    QString m_xTitle, m_yTitle, m_zTitle, m_title;
    KitColor m_wire = 0x66000000;
};

} // namespace chartkit
