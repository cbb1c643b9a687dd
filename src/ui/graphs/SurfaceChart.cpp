// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/SurfaceChart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace chartkit {

namespace {
// A plain 3-vector used for unit-box positions, rotated view positions and cell normals alike.
struct Vec3
{
    double x, y, z;
};

// Bounds over the finite values only. No finite value gives 0..1; a flat set is widened by 10% of
// its magnitude, or by 1 at zero: all 5 gives 4.5..5.5, all -5 gives -5.5..-4.5, all 0 gives
// -1..1.
std::pair<double, double> extent(const std::vector<double>& v)
{
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double d : v) {
        if (std::isfinite(d)) {
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    }
    if (!std::isfinite(lo))
        return {0, 1};
    if (lo == hi) // a flat surface still gets a box of some height
        return {lo - (lo == 0 ? 1 : std::abs(lo) * 0.1), hi + (hi == 0 ? 1 : std::abs(hi) * 0.1)};
    return {lo, hi};
}

// The range widened to whole steps of 1, 2 or 5 times a power of ten, about
// five of them, so the height labels read as round numbers.
double niceStep(std::pair<double, double> r)
{
    // A fifth of the span is rounded up to 1, 2, 5 or 10 times its power of ten. Span 0..37: rough
    // 7.4, base 1, step 10. Span 0..0.9: rough 0.18, base 0.1, f 1.8, step 0.2.
    const double rough = (r.second - r.first) / 5;
    const double base = std::pow(10.0, std::floor(std::log10(rough)));
    const double f = rough / base;
    return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * base;
}

std::pair<double, double> niceRange(std::pair<double, double> r)
{
    const double step = niceStep(r);
    // A zero or non-finite span yields a zero or NaN step, and then the range is returned
    // unchanged.
    if (!(step > 0) || !std::isfinite(step))
        return r;
    // Both ends move outward to multiples of the step: 3..37 with step 10 becomes 0..40.
    return {std::floor(r.first / step) * step, std::ceil(r.second / step) * step};
}

// Blue through cyan, green and yellow to red: the usual height colours.
QColor heightColour(double t)
{
    static const std::array<QColor, 5> stops{QColor(0x2C, 0x5A, 0xC8), QColor(0x1F, 0xB0, 0xC8),
                                             QColor(0x4C, 0xB8, 0x4A), QColor(0xF0, 0xC8, 0x2A),
                                             QColor(0xD8, 0x3A, 0x2A)};
    // t is clamped to 0..1 and spread over the four gaps between the five stops.
    t = std::clamp(t, 0.0, 1.0) * (stops.size() - 1);
    // The index is capped at 3, so t = 1 uses the last pair with f = 1 and lands exactly on the
    // last stop. t = 0.6 gives 2.4: index 2, 40% of the way to the next stop.
    const int i = std::min(int(t), int(stops.size()) - 2);
    const double f = t - i;
    const QColor& a = stops[std::size_t(i)];
    const QColor& b = stops[std::size_t(i) + 1];
    // Each channel is blended linearly and truncated to an integer.
    return QColor(int(a.red() + (b.red() - a.red()) * f), int(a.green() + (b.green() - a.green()) * f),
                  int(a.blue() + (b.blue() - a.blue()) * f));
}
} // namespace

// Everything one drawing needs: the axis ranges, sines and cosines of the view angles, scale and
// centre. It is rebuilt from the chart's settings on each call to frame().
struct SurfaceChart::Frame
{
    std::pair<double, double> xr, yr, zr;
    double cosR, sinR, cosE, sinE;
    double scale;
    QPointF centre;

    // The unit box: x and y from -0.5 to 0.5, z from 0 to 0.7.
    Vec3 unit(double x, double y, double z) const
    {
        // Relies on every range having a nonzero span, which extent, niceRange and the fixed-range
        // check in frame() provide. The middle of the x range maps to 0.
        return {(x - xr.first) / (xr.second - xr.first) - 0.5, (y - yr.first) / (yr.second - yr.first) - 0.5,
                0.7 * (z - zr.first) / (zr.second - zr.first)};
    }
    // Turned about the vertical axis, then tilted towards the viewer; y runs
    // away from the viewer, and the third coordinate is the depth (larger is
    // nearer).
    Vec3 view(const Vec3& p) const
    {
        // The turn mixes x and y; the tilt splits ry between screen height and depth. At elevation
        // 0 screen height is z and depth is -ry, so points farther back get smaller depth; at 90
        // the view is straight down.
        const double rx = p.x * cosR - p.y * sinR;
        const double ry = p.x * sinR + p.y * cosR;
        return {rx, p.z * cosE + ry * sinE, p.z * sinE - ry * cosE};
    }
    // Screen y grows downward, hence the minus. The 0.35 * cosE shift is half the box height as
    // seen at this elevation: at elevation 0, z 0..0.7 spans centre.y + 0.35 * scale to centre.y -
    // 0.35 * scale.
    QPointF screen(const Vec3& v) const { return {centre.x() + v.x * scale, centre.y() - (v.y - 0.35 * cosE) * scale}; }
};

// Sizes are clamped to at least 1 pixel so the picture and the scale are never zero.
SurfaceChart::SurfaceChart(int width, int height, KitColor background)
    : m_width(std::max(1, width)), m_height(std::max(1, height)), m_background(background)
{
}

void SurfaceChart::setData(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z)
{
    // Failing sizes clear all stored data, so a bad call also drops any earlier surface.
    m_valid = x.size() >= 2 && y.size() >= 2 && z.size() == x.size() * y.size();
    m_x.clear();
    m_y.clear();
    m_z.clear();
    m_columns = m_rows = 0;
    if (!m_valid)
        return;
    m_columns = x.size();
    m_rows = y.size();
    // The axis vectors are expanded to one x and one y per point, row by row: x {0, 1, 2}, y {10,
    // 20} give m_x 0,1,2,0,1,2 and m_y 10,10,10,20,20,20.
    for (std::size_t j = 0; j < m_rows; ++j) {
        for (std::size_t i = 0; i < m_columns; ++i) {
            m_x.push_back(x[i]);
            m_y.push_back(y[j]);
        }
    }
    // z already comes row by row, so it is copied as it is.
    m_z = z;
}

void SurfaceChart::setMesh(int columns, int rows, const std::vector<double>& x, const std::vector<double>& y,
                           const std::vector<double>& z)
{
    // Negative counts are clamped before the multiply so the size stays unsigned-safe; the
    // validity test then fails on them anyway.
    const std::size_t n = std::size_t(std::max(0, columns)) * std::size_t(std::max(0, rows));
    m_valid = columns >= 2 && rows >= 2 && x.size() == n && y.size() == n && z.size() == n;
    m_x.clear();
    m_y.clear();
    m_z.clear();
    m_columns = m_rows = 0;
    if (!m_valid)
        return;
    m_columns = std::size_t(columns);
    m_rows = std::size_t(rows);
    m_x.resize(n);
    m_y.resize(n);
    m_z.resize(n);
    for (std::size_t c = 0; c < m_columns; ++c) {
        for (std::size_t r = 0; r < m_rows; ++r) {
            // Column-major input is moved into row-major storage. With 3 columns and 2 rows,
            // column 1, row 0 goes from index 2 to index 1; column 2, row 1 stays at index 5.
            const std::size_t from = c * m_rows + r, to = r * m_columns + c;
            m_x[to] = x[from];
            m_y[to] = y[from];
            m_z[to] = z[from];
        }
    }
}

void SurfaceChart::setViewAngle(double elevation, double rotation)
{
    // Kept in degrees; frame() converts them to radians on each use.
    m_elevation = elevation;
    m_rotation = rotation;
}

void SurfaceChart::setZRange(double lower, double upper)
{
    // The fixed range is used only while upper > lower; otherwise frame() falls back to the data's
    // range.
    m_zFixed = true;
    m_zLow = lower;
    m_zHigh = upper;
}

void SurfaceChart::setAxisTitles(const QString& x, const QString& y, const QString& z)
{
    m_xTitle = x;
    m_yTitle = y;
    m_zTitle = z;
}

SurfaceChart::Frame SurfaceChart::frame() const
{
    Frame f;
    f.xr = extent(m_x);
    f.yr = extent(m_y);
    // Only z is widened to round steps; x and y use their data extents as they are.
    f.zr = m_zFixed && m_zHigh > m_zLow ? std::make_pair(m_zLow, m_zHigh) : niceRange(extent(m_z));
    const double r = m_rotation * std::numbers::pi / 180;
    const double e = m_elevation * std::numbers::pi / 180;
    f.cosR = std::cos(r);
    f.sinR = std::sin(r);
    f.cosE = std::cos(e);
    f.sinE = std::sin(e);
    // The box's widest extent on screen is below sqrt(2) whatever the angles.
    f.scale = std::min(m_width, m_height) / 1.75;
    // A title moves the box 10 px down to leave room for it above.
    f.centre = QPointF(m_width / 2.0, m_height / 2.0 + (m_title.isEmpty() ? 0 : 10));
    return f;
}

QPointF SurfaceChart::project(double x, double y, double z) const
{
    // The frame is rebuilt per call, so a projected point matches the latest drawing for the same
    // settings.
    const Frame f = frame();
    return f.screen(f.view(f.unit(x, y, z)));
}

QImage SurfaceChart::makeChartPicture() const
{
    QImage picture(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(toQColor(m_background, Qt::white));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const Frame f = frame();
    // Maps a data point to the picture through the unit box, the view turn and the screen
    // transform.
    auto at = [&](double x, double y, double z) { return f.screen(f.view(f.unit(x, y, z))); };

    // The floor and the two back walls of the box, with grid lines.
    const double x0 = f.xr.first, x1 = f.xr.second, y0 = f.yr.first, y1 = f.yr.second;
    const double z0 = f.zr.first, z1 = f.zr.second;
    // The back walls are those whose outward side faces away from the viewer.
    const bool backAtX0 = f.view(Vec3{-1, 0, 0}).z < 0;
    const bool backAtY0 = f.view(Vec3{0, -1, 0}).z < 0;
    const double wallX = backAtX0 ? x0 : x1;
    const double wallY = backAtY0 ? y0 : y1;
    const QPen gridPen(QColor(0xD0, 0xD0, 0xD0), 1);
    const QPen boxPen(QColor(0x99, 0x99, 0x99), 1);
    // The floor and walls are filled without an outline; the floor outline is drawn over the grid
    // afterwards.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF6, 0xF6, 0xF6));
    p.drawPolygon(QPolygonF{at(x0, y0, z0), at(x1, y0, z0), at(x1, y1, z0), at(x0, y1, z0)});
    p.setBrush(QColor(0xFA, 0xFA, 0xFA));
    p.drawPolygon(QPolygonF{at(wallX, y0, z0), at(wallX, y1, z0), at(wallX, y1, z1), at(wallX, y0, z1)});
    p.drawPolygon(QPolygonF{at(x0, wallY, z0), at(x1, wallY, z0), at(x1, wallY, z1), at(x0, wallY, z1)});
    p.setPen(gridPen);
    constexpr int kDivisions = 5;
    // Six lines per direction: both ways across the floor, and one horizontal line per z level on
    // each back wall.
    for (int i = 0; i <= kDivisions; ++i) {
        const double t = double(i) / kDivisions;
        const double x = x0 + t * (x1 - x0), y = y0 + t * (y1 - y0), z = z0 + t * (z1 - z0);
        p.drawLine(at(x, y0, z0), at(x, y1, z0));
        p.drawLine(at(x0, y, z0), at(x1, y, z0));
        p.drawLine(at(wallX, y0, z), at(wallX, y1, z));
        p.drawLine(at(x0, wallY, z), at(x1, wallY, z));
    }
    p.setPen(boxPen);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF{at(x0, y0, z0), at(x1, y0, z0), at(x1, y1, z0), at(x0, y1, z0)});

    // Without valid data the box, grid and labels are still drawn, just with no surface.
    if (m_valid) {
        // Cells from the back to the front, each shaded by how squarely it
        // faces a light above and to the left of the viewer.
        struct Cell
        {
            QPolygonF polygon;
            double depth;
            QColor colour;
        };
        std::vector<Cell> cells;
        const std::size_t nx = m_columns, ny = m_rows;
        cells.reserve((nx - 1) * (ny - 1));
        // The light is given in unit-box coordinates, so it turns with the surface as the view
        // rotates; its length is close to 1.
        const Vec3 light{-0.4, 0.5, 0.77};
        for (std::size_t j = 0; j + 1 < ny; ++j) {
            for (std::size_t i = 0; i + 1 < nx; ++i) {
                // Corners go around the cell, (i, j), (i+1, j), (i+1, j+1), (i, j+1), so the
                // polygon does not cross itself.
                const std::size_t k[4] = {j * nx + i, j * nx + i + 1, (j + 1) * nx + i + 1, (j + 1) * nx + i};
                const double zs[4] = {m_z[k[0]], m_z[k[1]], m_z[k[2]], m_z[k[3]]};
                bool finite = true;
                for (std::size_t corner : k)
                    finite = finite && std::isfinite(m_x[corner]) && std::isfinite(m_y[corner]) &&
                             std::isfinite(m_z[corner]);
                // A cell with any non-finite corner is left out, which leaves a hole in the
                // surface.
                if (!finite)
                    continue;
                const Vec3 corners[4] = {f.unit(m_x[k[0]], m_y[k[0]], zs[0]), f.unit(m_x[k[1]], m_y[k[1]], zs[1]),
                                         f.unit(m_x[k[2]], m_y[k[2]], zs[2]), f.unit(m_x[k[3]], m_y[k[3]], zs[3])};
                // The normal is the cross product of the two diagonals, taken in the unit box, so
                // the axis scaling affects the shading.
                const Vec3 a{corners[2].x - corners[0].x, corners[2].y - corners[0].y, corners[2].z - corners[0].z};
                const Vec3 b{corners[3].x - corners[1].x, corners[3].y - corners[1].y, corners[3].z - corners[1].z};
                Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
                const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                // The absolute value lights both sides of a cell alike; a zero-length normal
                // counts as fully lit.
                const double lambert =
                    length > 0 ? std::abs(n.x * light.x + n.y * light.y + n.z * light.z) / length : 1.0;
                const double meanZ = (zs[0] + zs[1] + zs[2] + zs[3]) / 4;
                // The colour follows the mean corner height within the z range; heightColour
                // clamps, so heights outside a fixed range take the end colours.
                const QColor base = heightColour((meanZ - z0) / (z1 - z0));
                // Shading runs from 0.55 to 1: a lambert of 0.5 scales each channel by 0.775.
                const double shade = 0.55 + 0.45 * lambert;
                Cell cell;
                double depth = 0;
                for (const Vec3& c : corners) {
                    const Vec3 v = f.view(c);
                    cell.polygon << f.screen(v);
                    depth += v.z;
                }
                // The cell's depth is the mean of its corners' view depths, used only for the
                // drawing order.
                cell.depth = depth / 4;
                cell.colour = QColor(int(base.red() * shade), int(base.green() * shade), int(base.blue() * shade));
                cells.push_back(std::move(cell));
            }
        }
        // Ascending depth draws the farthest cells first so nearer cells paint over them.
        std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.depth < b.depth; });
        const QColor wire = toQColor(m_wire, QColor(0, 0, 0, 0x99));
        for (const Cell& cell : cells) {
            p.setBrush(cell.colour);
            // With a fully transparent wire colour each cell is outlined in its own colour, so
            // neighbouring cells meet without gaps.
            p.setPen(wire.alpha() > 0 ? QPen(wire, 0.6) : QPen(cell.colour, 0.6));
            p.drawPolygon(cell.polygon);
        }
    }

    // Axis labels along the front edges of the floor and the back edge.
    const QFont font = kitFont(QStringLiteral("arial"), 8);
    p.setFont(font);
    p.setPen(QColor(0x66, 0x66, 0x66));
    const QFontMetrics metrics(font);
    auto label = [&](QPointF where, const QString& text) {
        // Each label is centred in an 80 px wide, one-line box around the given point.
        const QRectF box(where.x() - 40, where.y() - metrics.height() / 2.0, 80, metrics.height());
        p.drawText(box, Qt::AlignCenter, text);
    };
    // The front edges are the floor edges opposite the back walls.
    const double frontY = backAtY0 ? y1 : y0;
    const double frontX = backAtX0 ? x1 : x0;
    auto number = [](double v) { return QString::number(v, 'g', 4); };
    // i takes only 0 and kDivisions, so each floor axis gets just two labels, at its range ends.
    for (int i = 0; i <= kDivisions; i += kDivisions) {
        const double t = double(i) / kDivisions;
        const double x = x0 + t * (x1 - x0), y = y0 + t * (y1 - y0);
        label(at(x, frontY, z0) + QPointF(0, metrics.height()), number(x));
        if (y != frontY) // the corner the two edges share carries the x label
            label(at(frontX, y, z0) + QPointF(0, metrics.height()), number(y));
    }
    const double zStep = niceStep(f.zr);
    // One label per z step, capped at 21 labels: range 0..40 with step 10 gives labels 0, 10, 20,
    // 30, 40.
    const int zSteps = zStep > 0 && std::isfinite(zStep) ? std::min(20, int(std::lround((z1 - z0) / zStep))) : 0;
    for (int i = 0; i <= zSteps; ++i) {
        const double z = z0 + zStep * i;
        // The z labels sit on the vertical edge where the x back wall meets the front side,
        // shifted 22 px right or left depending on backAtY0.
        label(at(wallX, backAtY0 ? y1 : y0, z) + QPointF(backAtY0 ? 22 : -22, 0), number(z));
    }
    // Axis titles go 2.2 lines below the middle of their front edge, and the z title one line
    // above the top of the z labels.
    if (!m_xTitle.isEmpty())
        label(at((x0 + x1) / 2, frontY, z0) + QPointF(0, 2.2 * metrics.height()), m_xTitle);
    if (!m_yTitle.isEmpty())
        label(at(frontX, (y0 + y1) / 2, z0) + QPointF(0, 2.2 * metrics.height()), m_yTitle);
    if (!m_zTitle.isEmpty())
        label(at(wallX, backAtY0 ? y1 : y0, z1) + QPointF(0, -metrics.height()), m_zTitle);
    if (!m_title.isEmpty()) {
        const QFont titleFont = kitFont(QStringLiteral("timesbi.ttf"), 12);
        p.setFont(titleFont);
        p.setPen(Qt::black);
        // The title fills a band one line high starting 4 px from the top, above the box the
        // centre shift moved down.
        p.drawText(QRect(0, 4, m_width, QFontMetrics(titleFont).height()), Qt::AlignCenter, m_title);
    }
    return picture;
}

} // namespace chartkit
