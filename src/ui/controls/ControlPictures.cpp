// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/ControlPictures.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <functional>

namespace ControlPictures {
namespace {

// A light, flat look: white faces with a faint fall-off, mid-grey hairlines.
const QColor kBorder(0xa4, 0xa4, 0xa4);
// Top and bottom stops of faceGradient; kFaceBottom also fills the separator bands, so a band
// carries on the colour at the foot of a tab face.
const QColor kFaceTop(0xff, 0xff, 0xff);
const QColor kFaceBottom(0xf3, 0xf3, 0xf3);
// Glyph ink for the close box, the overflow chevrons and enabled utility glyphs; kGlyphDisabled is
// used only by disabled utility buttons.
const QColor kGlyph(0x4a, 0x4a, 0x4a);
const QColor kGlyphDisabled(0xb4, 0xb4, 0xb4);

// An opaque picture, white unless told otherwise. Pixels that a path does not reach keep this
// colour rather than turning clear, so pictures made here rely on a separate mask for their shape.
QImage blank(int w, int h, const QColor& fill = Qt::white)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// A fully clear picture, used where the drawn shape itself must carry the opacity (shapes, glyph
// faces, utility buttons) so that maskOf can read it back.
QImage transparent(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The grey-level mask of a picture's own opacity (black where opaque).
QImage maskOf(const QImage& picture)
{
    // The mask stores 255 minus alpha for each pixel: opaque alpha 255 gives 0 (black), clear
    // gives 255, and an antialiased edge pixel with alpha 128 gives 127. The mask always has the
    // picture's size.
    QImage mask(picture.size(), QImage::Format_Grayscale8);
    // Converted so each scanline can be read as QRgb words whatever the input format; alpha has
    // the same value premultiplied or not.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            out[x] = static_cast<uchar>(255 - qAlpha(in[x]));
    }
    return mask;
}

QLinearGradient faceGradient(double from, double to)
{
    // Vertical only: colour changes with y between from and to, in the painter's coordinates, and
    // is constant across x. Callers pass 0 and kTabDepth to span a whole tab end.
    QLinearGradient g(0, from, 0, to);
    g.setColorAt(0, kFaceTop);
    g.setColorAt(1, kFaceBottom);
    return g;
}

// The left end of an upright tab facing north: an S-curve from the foot of
// the tab up to its top edge, so that neighbouring tabs overlap cleanly.
QPainterPath leftEndPath()
{
    // The closed shape runs from the bottom-left corner (0, 18) along the curve to (8, 0.5), down
    // the right edge to (8, 18) and back along the foot. The half-pixel top centres a 1-pixel pen
    // on row 0, so the stroke covers exactly that row.
    QPainterPath p;
    const double w = kTabEndWidth;
    const double d = kTabDepth;
    p.moveTo(0, d);
    p.cubicTo(3.6, d, 3.4, 0.5, w, 0.5);
    p.lineTo(w, d);
    p.closeSubpath();
    return p;
}

// The same curve as leftEndPath, left open so only the curved edge gets a border and the right
// edge and foot, which meet the tab body and the band, stay unstroked. Its control points must
// match leftEndPath or the border drifts off the filled edge.
QPainterPath leftEndStroke()
{
    QPainterPath p;
    p.moveTo(0, kTabDepth);
    p.cubicTo(3.6, kTabDepth, 3.4, 0.5, kTabEndWidth, 0.5);
    return p;
}

// The shape of the left end alone (black inside, transparent outside).
QImage leftShape()
{
    // Fill and stroke are both black on clear, so the stroke's antialiased outer half counts as
    // inside the shape; maskOf then turns this into a mask that is black inside the tab end.
    QImage image = transparent(kTabEndWidth, kTabDepth);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.fillPath(leftEndPath(), Qt::black);
    g.strokePath(leftEndStroke(), QPen(Qt::black, 1.0));
    return image;
}

QImage leftOutline()
{
    // Drawn on opaque white, so the area outside the curve stays white and only the matching mask
    // makes those corners clear.
    QImage image = blank(kTabEndWidth, kTabDepth);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.fillPath(leftEndPath(), faceGradient(0, kTabDepth));
    g.strokePath(leftEndStroke(), QPen(kBorder, 1.0));
    return image;
}

QImage tabBackground()
{
    QImage image = blank(kTabEndWidth, kTabDepth);
    QPainter g(&image);
    // An 8-pixel strip; buildFace stretches it over the whole tab length, so any change to its
    // rows shows along every tab.
    g.fillRect(image.rect(), faceGradient(0, kTabDepth));
    // The 1-pixel border on row 0 is the top edge of a north-facing tab.
    g.fillRect(0, 0, image.width(), 1, kBorder);
    return image;
}

// The band under north-facing tabs: a hairline at the tabs' feet and the
// face colour below it, so the front tab's separator piece opens into it.
QImage tabSeparator()
{
    // Filled with the face's bottom colour so the band reads as a continuation of the tabs, with
    // the hairline drawn over row 0.
    QImage image = blank(kTabEndWidth, kSeparatorThickness, kFaceBottom);
    QPainter g(&image);
    g.fillRect(0, 0, image.width(), 1, kBorder);
    return image;
}

QImage flippedVertically(const QImage& image)
{
    // Top to bottom; this gives the S (south-facing) variants.
    return image.mirrored(false, true);
}
QImage flippedHorizontally(const QImage& image)
{
    return image.mirrored(true, false);
}
QImage turnedClockwise(const QImage& image)
{
    // Clockwise on screen, since y points down: the top row becomes the right-hand column, and an
    // 8 x 2 band becomes 2 x 8. QImage::transformed moves the result back to the origin.
    return image.transformed(QTransform().rotate(90));
}
QImage turnedAnticlockwise(const QImage& image)
{
    // Anticlockwise: the top row becomes the left-hand column.
    return image.transformed(QTransform().rotate(-90));
}

QImage closeBoxFace()
{
    // An X of two 1.5-pixel round-capped diagonals, each inset 3.6 from every side: on the
    // 12-pixel box they run from (3.6, 3.6) to (8.4, 8.4) and from (8.4, 3.6) to (3.6, 8.4).
    QImage image = transparent(kCloseBoxSize, kCloseBoxSize);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(kGlyph, 1.5, Qt::SolidLine, Qt::RoundCap));
    const double a = 3.6;
    const double b = kCloseBoxSize - 3.6;
    g.drawLine(QPointF(a, a), QPointF(b, b));
    g.drawLine(QPointF(b, a), QPointF(a, b));
    return image;
}

QImage moreTabsFace()
{
    QImage image = transparent(kMoreTabsSize, kMoreTabsSize);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(kGlyph, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Two chevrons, each from (x0, 4) out to (x0 + 3, 7) and back to (x0, 10). The starts 3.8 and
    // 7.3 put the second chevron's tip at 10.3, inside the 14-pixel box.
    for (double x0 : {3.8, 7.3}) {
        QPainterPath p;
        p.moveTo(x0, 4);
        p.lineTo(x0 + 3, 7);
        p.lineTo(x0, 10);
        g.drawPath(p);
    }
    return image;
}

// The opacity of a small button's glyph at rest, hovered and pressed.
QImage stateMask(const QImage& face, double opacity)
{
    // Each mask pixel's coverage is scaled by opacity and written back as a grey level. A fully
    // drawn pixel (level 0) at 0.45 gives 0.45 * 255 = 114.75, rounded to 115, so level 140. A
    // clear pixel (level 255) stays 255 at any opacity.
    QImage mask = maskOf(face);
    for (int y = 0; y < mask.height(); ++y) {
        uchar* line = mask.scanLine(y);
        for (int x = 0; x < mask.width(); ++x) {
            const double alpha = (255 - line[x]) / 255.0 * opacity;
            line[x] = static_cast<uchar>(255 - qRound(alpha * 255));
        }
    }
    return mask;
}

enum class UtilityLook { Normal, Pressed, Disabled };
enum class UtilityGlyph { Add, Remove, Action };

QImage utilityPicture(UtilityGlyph glyph, UtilityLook look)
{
    // Starts clear, so the corners outside the rounded box stay clear and its masks (maskOf) are
    // white there.
    QImage image = transparent(kUtilityWidth, kUtilityHeight);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    // Inset half a pixel and one pixel smaller, so the 1-pixel border falls on whole pixel rows
    // and columns on all four sides.
    const QRectF box(0.5, 0.5, kUtilityWidth - 1, kUtilityHeight - 1);
    QLinearGradient fill(0, 0, 0, kUtilityHeight);
    switch (look) {
    case UtilityLook::Normal:
        fill.setColorAt(0, QColor(0xff, 0xff, 0xff));
        fill.setColorAt(1, QColor(0xee, 0xee, 0xee));
        break;
    case UtilityLook::Pressed:
        fill.setColorAt(0, QColor(0xd6, 0xd6, 0xd6));
        fill.setColorAt(1, QColor(0xe2, 0xe2, 0xe2));
        break;
    case UtilityLook::Disabled:
        fill.setColorAt(0, QColor(0xf7, 0xf7, 0xf7));
        fill.setColorAt(1, QColor(0xf7, 0xf7, 0xf7));
        break;
    }
    // The border is lighter when disabled, to match the flat disabled fill.
    const QColor border = look == UtilityLook::Disabled ? QColor(0xd2, 0xd2, 0xd2) : QColor(0xa8, 0xa8, 0xa8);
    g.setPen(QPen(border, 1.0));
    g.setBrush(fill);
    g.drawRoundedRect(box, 3, 3);
    const QColor ink = look == UtilityLook::Disabled ? kGlyphDisabled : kGlyph;
    // The centre is (12, 11) for the 24 x 22 button; all glyphs are drawn about it.
    const QPointF c(kUtilityWidth / 2.0, kUtilityHeight / 2.0);
    g.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::FlatCap));
    switch (glyph) {
    case UtilityGlyph::Add:
        // Each arm reaches 4.5 either side of the centre with flat caps, so the bar spans x 7.5 to
        // 16.5 exactly; Remove uses the same horizontal bar.
        g.drawLine(QPointF(c.x() - 4.5, c.y()), QPointF(c.x() + 4.5, c.y()));
        g.drawLine(QPointF(c.x(), c.y() - 4.5), QPointF(c.x(), c.y() + 4.5));
        break;
    case UtilityGlyph::Remove:
        g.drawLine(QPointF(c.x() - 4.5, c.y()), QPointF(c.x() + 4.5, c.y()));
        break;
    case UtilityGlyph::Action: {
        // A small cog: a ring with six teeth.
        g.setPen(Qt::NoPen);
        g.setBrush(ink);
        QPainterPath cog;
        cog.addEllipse(c, 4.6, 4.6);
        for (int i = 0; i < 6; ++i) {
            QPainterPath tooth;
            // A 2.6 x 3 tooth at the origin, from 6.4 to 3.4 above it. It overlaps the 4.6-radius
            // disc, so the union joins it to the ring.
            tooth.addRect(QRectF(-1.3, -6.4, 2.6, 3.0));
            // Qt applies the last-added operation to points first: each tooth is rotated 60 * i
            // degrees about the origin and then moved to the centre, giving six teeth 60 degrees
            // apart.
            cog = cog.united(QTransform().translate(c.x(), c.y()).rotate(60.0 * i).map(tooth));
        }
        QPainterPath hole;
        hole.addEllipse(c, 1.9, 1.9);
        // The 1.9-radius hole is cut out after all the teeth are joined, turning the disc into a
        // ring.
        g.drawPath(cog.subtracted(hole));
        break;
    }
    }
    return image;
}

using Maker = std::function<QImage()>;

// Holds recipes rather than images: the function-local static is built once on first call, and
// picture() runs a recipe only when its name is first requested.
const QHash<QString, Maker>& makers()
{
    static const QHash<QString, Maker> table = [] {
        QHash<QString, Maker> t;
        t.insert(QStringLiteral("tabBackground"), [] { return tabBackground(); });
        t.insert(QStringLiteral("tabBackgroundS"), [] { return flippedVertically(tabBackground()); });
        t.insert(QStringLiteral("tabSeparator"), [] { return tabSeparator(); });
        t.insert(QStringLiteral("tabSeparatorS"), [] { return flippedVertically(tabSeparator()); });
        // The hairline always lies against the tabs' feet.
        t.insert(QStringLiteral("tabSeparatorE"), [] { return turnedClockwise(tabSeparator()); });
        t.insert(QStringLiteral("tabSeparatorW"), [] { return turnedAnticlockwise(tabSeparator()); });
        // Plain face colour with no hairline: painted over the band under the front tab, it lets
        // that tab open into the band. The E and W versions swap width and height to 2 x 8.
        t.insert(QStringLiteral("tabTopMostSeparator"),
                 [] { return blank(kTabEndWidth, kSeparatorThickness, kFaceBottom); });
        t.insert(QStringLiteral("tabTopMostSeparatorS"),
                 [] { return blank(kTabEndWidth, kSeparatorThickness, kFaceBottom); });
        t.insert(QStringLiteral("tabTopMostSeparatorE"),
                 [] { return blank(kSeparatorThickness, kTabEndWidth, kFaceBottom); });
        t.insert(QStringLiteral("tabTopMostSeparatorW"),
                 [] { return blank(kSeparatorThickness, kTabEndWidth, kFaceBottom); });
        t.insert(QStringLiteral("leftTabOutline"), [] { return leftOutline(); });
        // The same recipe as leftTabMask: the shape of the left end, black inside.
        t.insert(QStringLiteral("leftTabOutlineMask"), [] { return maskOf(leftShape()); });
        t.insert(QStringLiteral("leftTabOutlineS"), [] { return flippedVertically(leftOutline()); });
        t.insert(QStringLiteral("leftTabOutlineMaskS"),
                 [] { return flippedVertically(maskOf(leftShape())); });
        // Right ends are the left end mirrored, so both ends share one curve.
        t.insert(QStringLiteral("rightTabOutline"), [] { return flippedHorizontally(leftOutline()); });
        t.insert(QStringLiteral("rightTabOutlineMask"),
                 [] { return flippedHorizontally(maskOf(leftShape())); });
        // Flipping both ways is a half turn, so the order of the two flips does not change the
        // result.
        t.insert(QStringLiteral("rightTabOutlineS"),
                 [] { return flippedHorizontally(flippedVertically(leftOutline())); });
        t.insert(QStringLiteral("rightTabOutlineMaskS"),
                 [] { return flippedHorizontally(flippedVertically(maskOf(leftShape()))); });
        t.insert(QStringLiteral("leftTabMask"), [] { return maskOf(leftShape()); });
        t.insert(QStringLiteral("rightTabMask"), [] { return flippedHorizontally(maskOf(leftShape())); });
        t.insert(QStringLiteral("leftTabMaskS"), [] { return flippedVertically(maskOf(leftShape())); });
        t.insert(QStringLiteral("rightTabMaskS"),
                 [] { return flippedHorizontally(flippedVertically(maskOf(leftShape()))); });
        // Upright tabs are the north face turned: a quarter turn clockwise
        // for east (left end on top), anticlockwise for west (left end at
        // the bottom).
        t.insert(QStringLiteral("leftTabMaskE"), [] { return turnedClockwise(maskOf(leftShape())); });
        // Mirrored first and then turned, so the right end's curve lands at the bottom of an east
        // tab.
        t.insert(QStringLiteral("rightTabMaskE"),
                 [] { return turnedClockwise(flippedHorizontally(maskOf(leftShape()))); });
        t.insert(QStringLiteral("leftTabMaskW"), [] { return turnedAnticlockwise(maskOf(leftShape())); });
        t.insert(QStringLiteral("rightTabMaskW"),
                 [] { return turnedAnticlockwise(flippedHorizontally(maskOf(leftShape()))); });
        t.insert(QStringLiteral("closeBoxData"), [] { return closeBoxFace(); });
        // Close box glyph opacity: 0.45 at rest, 0.85 hovered, 1.0 pressed. At 1.0 the mask equals
        // maskOf of the face.
        t.insert(QStringLiteral("closeBoxMask"), [] { return stateMask(closeBoxFace(), 0.45); });
        t.insert(QStringLiteral("closeBoxMaskOver"), [] { return stateMask(closeBoxFace(), 0.85); });
        t.insert(QStringLiteral("closeBoxMaskClicked"), [] { return stateMask(closeBoxFace(), 1.0); });
        t.insert(QStringLiteral("moreTabsData"), [] { return moreTabsFace(); });
        // The overflow chevrons use 0.6 at rest, 0.95 hovered and 1.0 pressed.
        t.insert(QStringLiteral("moreTabsMask"), [] { return stateMask(moreTabsFace(), 0.6); });
        t.insert(QStringLiteral("moreTabsMaskOver"), [] { return stateMask(moreTabsFace(), 0.95); });
        t.insert(QStringLiteral("moreTabsMaskClicked"), [] { return stateMask(moreTabsFace(), 1.0); });
        // Pairs a name stem with its glyph, so each glyph gets names such as AddImage, Add_mask,
        // Add_Pressed, Add_Pressed_mask, Add_Disabled and Add_Disabled_mask.
        struct Set
        {
            const char* stem;
            UtilityGlyph glyph;
        };
        for (const Set& s : {Set{"Add", UtilityGlyph::Add}, Set{"Remove", UtilityGlyph::Remove},
                             Set{"Action", UtilityGlyph::Action}}) {
            const QString stem = QString::fromLatin1(s.stem);
            // Copied into a local so the lambdas capture the glyph by value; s is gone once the
            // table is built, but the recipes run later.
            const UtilityGlyph glyph = s.glyph;
            auto pic = [glyph](UtilityLook look) { return utilityPicture(glyph, look); };
            t.insert(stem + QLatin1String("Image"), [pic] { return pic(UtilityLook::Normal); });
            t.insert(stem + QLatin1String("_mask"), [pic] { return maskOf(pic(UtilityLook::Normal)); });
            t.insert(stem + QLatin1String("_Pressed"), [pic] { return pic(UtilityLook::Pressed); });
            t.insert(stem + QLatin1String("_Pressed_mask"),
                     [pic] { return maskOf(pic(UtilityLook::Pressed)); });
            // Action gets no disabled pictures, so picture("Action_Disabled") returns the null
            // image.
            if (glyph != UtilityGlyph::Action) {
                t.insert(stem + QLatin1String("_Disabled"), [pic] { return pic(UtilityLook::Disabled); });
                t.insert(stem + QLatin1String("_Disabled_mask"),
                         [pic] { return maskOf(pic(UtilityLook::Disabled)); });
            }
        }
        return t;
    }();
    return table;
}

} // namespace

const QImage& picture(const QString& name)
{
    // Each named picture is made on its first request and kept for the rest of the program's run.
    static QHash<QString, QImage> cache;
    static const QImage none;
    if (auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    const auto maker = makers().constFind(name);
    // An unknown name returns the shared null image and is not cached, so each such call repeats
    // both lookups.
    if (maker == makers().constEnd())
        return none;
    // Runs the recipe once and returns a reference to the cached copy.
    return *cache.insert(name, (*maker)());
}

QImage masked(const QImage& picture, const QImage& mask)
{
    // Non-premultiplied, so the colour channels stay as they are while only alpha is scaled.
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Outside the mask's area the level counts as 0 (black), so a smaller mask leaves the
            // rest of the picture at full opacity.
            const int level = (x < grey.width() && y < grey.height()) ? grey.constScanLine(y)[x] : 0;
            // Integer arithmetic: an opaque pixel (255) under grey 136 keeps 255 * 119 / 255 =
            // 119; under white (255) it becomes 0.
            const int alpha = qAlpha(line[x]) * (255 - level) / 255;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
        }
    }
    // Returned premultiplied, the format the rest of the drawing code creates its pictures in.
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace ControlPictures
