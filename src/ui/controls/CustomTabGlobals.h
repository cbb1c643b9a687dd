// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

// Picture and text services of the drawn tabs: the shared tab-end pictures,
// fitting a picture into a box and measuring a caption.
namespace CustomTabGlobals {

// The shared left end cap (outline through its mask) for a facing: one
// picture for facings 0, 2 and 3, another for facing 1. Any other facing
// gives a null image. Every caller gets the same picture.
const QImage& leftTabImg(int facing);
const QImage& rightTabImg(int facing);

// A new picture of exactly boxWidth x boxHeight holding the source centred
// (offsets truncated): unscaled when it fits, otherwise scaled down by the
// smaller ratio held in single precision. With transparency 0 a scaled
// picture's margins take the background colour; otherwise they are clear.
// A null source gives a null image; so does a box of no area. A source of
// no area gives the empty box.
QImage scaleToFit(const QImage& source, int boxWidth, int boxHeight, int transparency,
                  const QColor& background);

// The font in which the tabs draw and measure their captions: the named font
// ("System" is the application's font) at `size` pixels, plain.
QFont captionFont(int size, const QString& font);

// The text's width in whole pixels at that pixel size in that font ("System"
// is the application's font); 0 for an empty text.
int stringWidth(const QString& text, int size, const QString& font);

} // namespace CustomTabGlobals
