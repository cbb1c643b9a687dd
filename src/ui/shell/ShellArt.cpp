// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/ShellArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Colours shared by the chart and the splash: kInk for the title, kMuted for secondary text and
// axis labels, kAccent for the correction curve, bullets and the top stripe.
const QColor kInk(31, 42, 54);
const QColor kMuted(88, 98, 110);
const QColor kAccent(0, 112, 192);

// A tone curve of the kind the program computes: the printed tone value of
// an input v in 0..1 with a dot gain of `gain` at 50 %.
double toneCurve(double v, double gain)
{
    // The ends stay fixed (0 maps to 0 and 1 maps to 1), and the bulge peaks at v = 0.5 by exactly
    // `gain`. For example, gain 0.16 gives 0.5 + 4 × 0.16 × 0.25 = 0.66. For any gain between
    // -0.25 and 0.25 the curve rises steadily and stays within 0..1, and every gain drawn here
    // lies in that range.
    return v + 4.0 * gain * v * (1.0 - v);
}

QPainterPath curvePath(const QRectF& area, double gain)
{
    QPainterPath path;
    // 65 points (i = 0..64) trace the curve as straight segments. The first point must start the
    // path with moveTo, or it would join a line from the origin.
    for (int i = 0; i <= 64; ++i) {
        const double v = i / 64.0;
        // The area's bottom stands for tone 0, so the value is subtracted from it, because screen
        // y grows downward.
        const QPointF p(area.left() + v * area.width(), area.bottom() - toneCurve(v, gain) * area.height());
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

void drawCurveChart(QPainter& p, const QRectF& frame)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(247, 249, 252));
    p.drawRoundedRect(frame, 6, 6);
    // The inset is uneven: 28 px on the left, 18 px at the top and right, and 26 px at the bottom,
    // which leaves room under the axis for the percentage labels drawn below.
    const QRectF area = frame.adjusted(28, 18, -18, -26);

    p.setPen(QPen(QColor(226, 230, 236), 1));
    // Eleven lines each way split the plot into tenths. The axes drawn next go over the grid in a
    // darker pen.
    for (int i = 0; i <= 10; ++i) {
        const double x = area.left() + area.width() * i / 10.0;
        const double y = area.top() + area.height() * i / 10.0;
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    p.setPen(QPen(QColor(150, 158, 168), 1));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.bottomLeft(), area.topLeft());

    // Antialiasing is switched on only after the grid and axes, so those 1 px lines stay crisp.
    // The save/restore pair around this function undoes it for the caller.
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(160, 166, 174), 1.2, Qt::DashLine));
    // The dashed diagonal is the curve with zero gain, the reference the other curves bow away
    // from.
    p.drawLine(area.bottomLeft(), area.topRight());

    struct Ink
    {
        QColor color;
        double gain;
    };
    const Ink inks[] = {{QColor(0, 158, 224), 0.16},
                        {QColor(228, 0, 124), 0.19},
                        {QColor(240, 190, 0), 0.13},
                        {QColor(40, 40, 40), 0.22}};
    for (const Ink& ink : inks) {
        p.setPen(QPen(ink.color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(curvePath(area, ink.gain));
    }
    // The correction that brings the press back to its aim mirrors the gain.
    p.setPen(QPen(kAccent, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A negative gain bows the curve below the diagonal. At 50 % it gives 0.5 - 0.14 = 0.36,
    // mirroring the inks' curves above it.
    p.drawPath(curvePath(area, -0.14));

    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(kMuted);
    // Five labels, 0 to 100 in steps of 25, each centred on its x position in a 30 px box (15 px
    // either side).
    for (int i = 0; i <= 4; ++i) {
        const double x = area.left() + area.width() * i / 4.0;
        p.drawText(QRectF(x - 15, area.bottom() + 4, 30, 12), Qt::AlignCenter, QString::number(i * 25));
    }
    p.restore();
}

// The colour bar of a press sheet: solids, overprints and a gray wedge.
void drawColorBar(QPainter& p, const QRectF& bar)
{
    const QColor patches[] = {
        QColor(0, 158, 224),  QColor(228, 0, 124), QColor(255, 228, 0),  QColor(35, 31, 32),
        QColor(229, 35, 43),  QColor(0, 150, 64),  QColor(45, 46, 131),  QColor(58, 56, 56),
    };
    const int nColor = 8;
    const int nGray = 13;
    // 8 colour patches plus 13 gray steps make 21 equal cells. On the 765 px splash each cell is
    // about 36.4 px wide.
    const int n = nColor + nGray;
    const double w = bar.width() / n;
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        QColor c;
        if (i < nColor) {
            c = patches[i];
        } else {
            // The gray steps run from light to dark in equal steps of 225/12 = 18.75 levels: step
            // 0 gives 245, step 1 gives 226.25 rounded to 226, and step 12 gives 20.
            const int g = static_cast<int>(std::lround(245.0 - (i - nColor) * 225.0 / (nGray - 1)));
            c = QColor(g, g, g);
        }
        p.setBrush(c);
        // The width is rounded up to a whole pixel, so each cell slightly overlaps the next and no
        // background hairline shows between fractional cells.
        p.drawRect(QRectF(bar.left() + i * w, bar.top(), std::ceil(w), bar.height()));
    }
    p.restore();
}

} // namespace

void ShellArt::drawIcon(QPainter& p, const QRectF& box)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Every measure is a fraction of the box's width, so the box is taken to be square. The tile
    // is inset 4 % on each side and its corners are rounded by 18 % of the width.
    const double s = box.width();
    const QRectF tile = box.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04);
    QLinearGradient ground(tile.topLeft(), tile.bottomRight());
    ground.setColorAt(0, QColor(18, 86, 160));
    ground.setColorAt(1, QColor(10, 40, 86));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(tile, s * 0.18, s * 0.18);

    // Gray wedge along the bottom.
    const int steps = 5;
    const QRectF wedge(tile.left() + s * 0.14, tile.bottom() - s * 0.30, tile.width() - s * 0.28, s * 0.14);
    for (int i = 0; i < steps; ++i) {
        // The five steps are 250, 198, 146, 94 and 42, from light to dark. The extra half pixel of
        // width closes gaps between steps at fractional positions.
        const int g = 250 - i * 52;
        p.setBrush(QColor(g, g, g));
        p.drawRect(QRectF(wedge.left() + wedge.width() * i / steps, wedge.top(), wedge.width() / steps + 0.5,
                          wedge.height()));
    }
    // A correction curve rising over it, with its two ends marked.
    const QRectF area(tile.left() + s * 0.16, tile.top() + s * 0.16, tile.width() - s * 0.32, s * 0.42);
    p.setBrush(Qt::NoBrush);
    // The pen widths have minimums, so the lines survive small sizes. At 16 px, s × 0.055 is 0.88,
    // so the curve pen becomes 1.5 instead.
    p.setPen(QPen(QColor(255, 255, 255, 90), std::max(1.0, s * 0.02), Qt::DashLine));
    p.drawLine(area.bottomLeft(), area.topRight());
    p.setPen(QPen(QColor(0, 200, 255), std::max(1.5, s * 0.055), Qt::SolidLine, Qt::RoundCap));
    p.drawPath(curvePath(area, 0.2));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 140));
    // Because toneCurve keeps 0 at 0 and 1 at 1, these dots sit exactly on the curve's two ends:
    // the top-right and bottom-left corners of the area.
    p.drawEllipse(area.topRight(), s * 0.045, s * 0.045);
    p.setBrush(QColor(255, 215, 0));
    p.drawEllipse(area.bottomLeft(), s * 0.045, s * 0.045);
    p.restore();
}

QImage ShellArt::iconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new ARGB image's memory is not initialised, so it is cleared first. This leaves the area
    // outside the rounded tile transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawIcon(p, QRectF(0, 0, size, size));
    return image;
}

QIcon ShellArt::appIcon()
{
    // The icon is built once, on the first call, and shared afterwards. The six sizes let the
    // platform pick the closest pixmap instead of scaling a single one.
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 32, 48, 64, 128, 256})
            i.addPixmap(QPixmap::fromImage(iconImage(size)));
        return i;
    }();
    return icon;
}

const QImage& ShellArt::splashBackdrop()
{
    static const QImage image = [] {
        // The backdrop has no alpha channel, so the white fill is the whole ground that the band
        // and the drawings go over.
        QImage img(kSplashWidth, kSplashHeight, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);

        // A quiet band behind the title.
        QLinearGradient band(0, 0, 0, 240);
        band.setColorAt(0, QColor(240, 245, 251));
        band.setColorAt(1, Qt::white);
        p.fillRect(QRect(0, 0, kSplashWidth, 240), band);
        p.fillRect(QRect(0, 0, kSplashWidth, 4), kAccent);

        drawIcon(p, QRectF(34, 46, 84, 84));

        QFont title(QStringLiteral("DejaVu Sans"));
        title.setPixelSize(50);
        title.setBold(true);
        p.setFont(title);
        p.setPen(kInk);
        p.drawText(QRectF(134, 44, 300, 62), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tonvale"));
        // The title's measured width places the accent-coloured suffix 2 px after the title,
        // whatever width the font actually renders.
        const double titleWidth = QFontMetricsF(title).horizontalAdvance(QStringLiteral("Tonvale"));
        p.setPen(kAccent);
        p.drawText(QRectF(134 + titleWidth + 2, 44, 60, 62), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("2"));

        QFont subtitle(QStringLiteral("DejaVu Sans"));
        subtitle.setPixelSize(15);
        p.setFont(subtitle);
        p.setPen(kMuted);
        p.drawText(QRectF(136, 106, 300, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Press calibration"));

        QFont body(QStringLiteral("DejaVu Sans"));
        body.setPixelSize(12);
        p.setFont(body);
        p.setPen(kMuted);
        const QString lines[] = {QStringLiteral("G7 gray balance and neutral print density"),
                                 QStringLiteral("Tone value increase curves to the aims you choose"),
                                 QStringLiteral("Correction curves in seven export forms")};
        for (int i = 0; i < 3; ++i) {
            const double y = 160 + i * 22;
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent);
            // Each bullet's centre (y + 8) is the vertical middle of its 16 px text box, so the
            // dot lines up with its line of text.
            p.drawEllipse(QPointF(42, y + 8), 3, 3);
            p.setPen(kMuted);
            p.drawText(QRectF(54, y, 340, 16), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
        }

        // The chart spans x 440 to 740, inside the 765 px width. The colour bar fills y 256 to
        // 276, and a 1 px rule sits directly under it.
        drawCurveChart(p, QRectF(440, 26, 300, 210));
        drawColorBar(p, QRectF(0, 256, kSplashWidth, 20));
        p.fillRect(QRect(0, 276, kSplashWidth, 1), QColor(210, 214, 220));
        return img;
    }();
    return image;
}
