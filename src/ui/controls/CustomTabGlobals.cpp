// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/CustomTabGlobals.h"

#include "ui/controls/ControlPictures.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace CustomTabGlobals {
namespace {

// Shared by both end caps: it picks the cache slot and picture names for the facing, then builds
// the masked picture on first use in the caller's two-slot array, so later calls return a
// reference to the same cached image.
const QImage& endCap(int facing, const char* plain, const char* plainMask, const char* south,
                     const char* southMask, QImage (&cache)[2])
{
    // An unknown facing is answered by reference, so the returned image must outlive the call; a
    // static null image does.
    static const QImage none;
    int slot = 0;
    const char* outline = plain;
    const char* mask = plainMask;
    // Facing 1 uses the "S" pictures in slot 1, and facings 0, 2 and 3 share slot 0.
    if (facing == 1) {
        slot = 1;
        outline = south;
        mask = southMask;
    } else if (facing != 0 && facing != 2 && facing != 3) {
        return none;
    }
    // The cache is filled lazily; while a slot is still null it is rebuilt on every call.
    if (cache[slot].isNull())
        cache[slot] = ControlPictures::masked(ControlPictures::picture(QString::fromLatin1(outline)),
                                              ControlPictures::picture(QString::fromLatin1(mask)));
    return cache[slot];
}

} // namespace

const QImage& leftTabImg(int facing)
{
    // Each end keeps its own cache, so left and right pictures never share a slot.
    static QImage cache[2];
    return endCap(facing, "leftTabOutline", "leftTabOutlineMask", "leftTabOutlineS", "leftTabOutlineMaskS",
                  cache);
}

const QImage& rightTabImg(int facing)
{
    static QImage cache[2];
    return endCap(facing, "rightTabOutline", "rightTabOutlineMask", "rightTabOutlineS",
                  "rightTabOutlineMaskS", cache);
}

QImage scaleToFit(const QImage& source, int boxWidth, int boxHeight, int transparency,
                  const QColor& background)
{
    if (source.isNull() || boxWidth <= 0 || boxHeight <= 0)
        return {};
    QImage result(boxWidth, boxHeight, QImage::Format_ARGB32_Premultiplied);
    // With transparency 0 the box starts white; otherwise it starts fully clear.
    result.fill(transparency == 0 ? QColor(Qt::white) : QColor(Qt::transparent));
    QPainter g(&result);
    const int sw = source.width();
    const int sh = source.height();
    // A source that fits in both directions is centred unscaled: 10 x 12 in a 16 x 16 box lands at
    // (3, 2).
    if (sw <= boxWidth && sh <= boxHeight) {
        if (transparency == 0)
            g.fillRect(result.rect(), Qt::white);
        g.drawImage(QPoint((boxWidth - sw) / 2, (boxHeight - sh) / 2), source);
        return result;
    }
    // The smaller ratio keeps the whole picture inside the box: 32 x 20 into 16 x 16 gives
    // min(0.5, 0.8) = 0.5, so 16 x 10 is drawn at (0, 3).
    const float scale =
        static_cast<float>(std::min(static_cast<double>(boxWidth) / sw, static_cast<double>(boxHeight) / sh));
    const int nw = static_cast<int>(static_cast<double>(sw) * static_cast<double>(scale));
    const int nh = static_cast<int>(static_cast<double>(sh) * static_cast<double>(scale));
    if (transparency == 0)
        g.fillRect(result.rect(), background);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(QRect((boxWidth - nw) / 2, (boxHeight - nh) / 2, nw, nh), source);
    return result;
}

QFont captionFont(int size, const QString& font)
{
    // "System" selects the application's font; any other name builds a QFont from that family
    // name.
    QFont f = font == QLatin1String("System") ? QApplication::font() : QFont(font);
    // A size of 0 or less becomes 1 pixel, because a pixel size must be positive.
    f.setPixelSize(std::max(1, size));
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    return f;
}

int stringWidth(const QString& text, int size, const QString& font)
{
    if (text.isEmpty())
        return 0;
    const double w = QFontMetricsF(captionFont(size, font)).horizontalAdvance(text);
    // The width is truncated, so a 41.7-pixel caption measures 41.
    return static_cast<int>(w);
}

} // namespace CustomTabGlobals
