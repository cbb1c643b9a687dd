// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/ChartArtwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace chartart {

namespace {
constexpr int kButtonWidth = 27;
constexpr int kButtonHeight = 28;

// The glyphs are near-white with round caps and joins, so short strokes and the handle ends look
// smooth at this small size.
QPen glyphPen(double width) { return QPen(QColor(250, 250, 250), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The handle starts on the 45° diagonal just past the ring (d = radius × cos 45°). With centre
// 11.5 and radius 5.5, d ≈ 3.89, so the handle runs from about (16.4, 16.4) to (21.95, 21.95),
// inside the 27 x 28 image.
void drawMagnifier(QPainter& p, QPointF centre, double radius, bool plus, bool minus)
{
    p.setPen(glyphPen(2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    const double d = radius * 0.7071;
    p.setPen(glyphPen(3.4));
    p.drawLine(QPointF(centre.x() + d + 1, centre.y() + d + 1), QPointF(centre.x() + radius * 1.9, centre.y() + radius * 1.9));
    p.setPen(glyphPen(1.8));
    // The horizontal stroke serves both the minus and the plus; the plus only adds the vertical
    // stroke.
    if (plus || minus)
        p.drawLine(QPointF(centre.x() - radius * 0.5, centre.y()), QPointF(centre.x() + radius * 0.5, centre.y()));
    if (plus)
        p.drawLine(QPointF(centre.x(), centre.y() - radius * 0.5), QPointF(centre.x(), centre.y() + radius * 0.5));
}

void drawHand(QPainter& p)
{
    // An open hand: four fingers over a palm, the thumb to the left.
    QPainterPath hand;
    const double fingerW = 3.2;
    const double tops[] = {7.5, 5.5, 6.0, 8.0};
    for (int i = 0; i < 4; ++i) {
        // The fingers step 3.6 pixels apart. Each one's height is 13 - top + 2, so every finger
        // ends at y = 15, below the palm's top at 12.5. The first finger, for example, runs from
        // 7.5 to 15.
        const double x = 9.0 + i * 3.6;
        hand.addRoundedRect(QRectF(x, tops[i], fingerW, 13 - tops[i] + 2), 1.6, 1.6);
    }
    hand.addRoundedRect(QRectF(8.8, 12.5, 14.0, 9.5), 3.5, 3.5);
    QPainterPath thumb;
    thumb.moveTo(9.5, 20.5);
    thumb.lineTo(5.0, 14.2);
    thumb.quadTo(4.0, 12.4, 5.8, 12.0);
    thumb.quadTo(7.0, 11.8, 8.4, 13.5);
    thumb.lineTo(10.5, 16.0);
    thumb.closeSubpath();
    hand.addPath(thumb);
    // Winding fill followed by simplified() merges the overlapping fingers, palm and thumb into
    // one outline, filled once with no pen.
    hand.setFillRule(Qt::WindingFill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 250));
    p.drawPath(hand.simplified());
}

// Draws one arrow per quadrant around (13.5, 14). Outward arrows run from 3.5 to 8 pixels off the
// centre; inward ones run from 8 to 2.5.
void drawCorners(QPainter& p, bool outward)
{
    p.setPen(glyphPen(2.0));
    p.setBrush(Qt::NoBrush);
    const QPointF c(13.5, 14.0);
    for (int sx : {-1, 1}) {
        for (int sy : {-1, 1}) {
            const QPointF tip = outward ? QPointF(c.x() + sx * 8, c.y() + sy * 8) : QPointF(c.x() + sx * 2.5, c.y() + sy * 2.5);
            const QPointF tail = outward ? QPointF(c.x() + sx * 3.5, c.y() + sy * 3.5) : QPointF(c.x() + sx * 8, c.y() + sy * 8);
            p.drawLine(tail, tip);
            // Each arrow head is two 4-pixel strokes from the tip, drawn back along the shaft. For
            // an outward arrow with sx = 1, the tip at x 21.5 gets a stroke back to x 17.5.
            const double a = outward ? -1 : 1; // arrow head towards the tip
            p.drawLine(tip, QPointF(tip.x() + a * sx * 4, tip.y()));
            p.drawLine(tip, QPointF(tip.x(), tip.y() + a * sy * 4));
        }
    }
}

QImage makeButton(Button button)
{
    QImage image(kButtonWidth, kButtonHeight, QImage::Format_ARGB32_Premultiplied);
    // A newly constructed QImage holds uninitialised pixels, so it is cleared to transparent
    // before the glyph is drawn on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (button) {
    case Button::Move:
        drawHand(p);
        break;
    case Button::ZoomIn:
        drawMagnifier(p, QPointF(11.5, 11.5), 5.5, true, false);
        break;
    case Button::Expand:
        drawCorners(p, true);
        break;
    case Button::Contract:
        drawCorners(p, false);
        break;
    }
    return image;
}
} // namespace

const QImage& controlBarButton(Button button)
{
    // Built once on first use, in enum order; indexing by int(button) relies on this array
    // following the order of Button's members.
    static const QImage pictures[] = {makeButton(Button::Move), makeButton(Button::ZoomIn), makeButton(Button::Expand),
                                      makeButton(Button::Contract)};
    return pictures[int(button)];
}

const QImage& tabSeparator()
{
    // The gradient covers every pixel, so unlike the buttons this image needs no transparent
    // clearing first.
    static const QImage band = [] {
        QImage image(16, 4, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        QLinearGradient fade(0, 0, 0, 4);
        fade.setColorAt(0, QColor(0xF4, 0xF4, 0xF4));
        fade.setColorAt(1, QColor(0xD6, 0xD6, 0xD6));
        p.fillRect(image.rect(), fade);
        return image;
    }();
    return band;
}

QCursor magnifierCursor(bool plus)
{
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Pass 0 draws a white outline two pixels wider as a halo, and pass 1 draws the dark glyph
        // over it, so the cursor shows on both light and dark charts.
        for (int pass = 0; pass < 2; ++pass) {
            const QColor colour = pass == 0 ? QColor(255, 255, 255) : QColor(20, 20, 20);
            const double grow = pass == 0 ? 2.0 : 0.0;
            p.setPen(QPen(colour, 2.0 + grow, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(pass == 0 ? QColor(255, 255, 255, 160) : QColor(Qt::transparent));
            p.drawEllipse(QPointF(9, 9), 6, 6);
            p.setPen(QPen(colour, 3.0 + grow, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(13.5, 13.5), QPointF(20, 20));
            p.setPen(QPen(colour, 1.6 + grow, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6, 9), QPointF(12, 9));
            if (plus)
                p.drawLine(QPointF(9, 6), QPointF(9, 12));
        }
    }
    // The hot spot (9, 9) is the centre of the lens. The cursor is built anew on each call, not
    // kept.
    return QCursor(QPixmap::fromImage(image), 9, 9);
}

} // namespace chartart
