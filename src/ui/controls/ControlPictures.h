// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

// The pictures of the drawn controls (tab strip, tab ends, close box,
// overflow button, utility buttons), drawn here in code at fixed sizes.
//
// Sizes, in pixels:
//
// | picture                                  | size          | why                                        |
// |------------------------------------------|---------------|--------------------------------------------|
// | tabBackground, tabBackgroundS            | 8 x 18        | its height is every tab's depth            |
// | tabSeparator, tabSeparatorS              | 8 x 2         | the band: 18 + 2 = the 20-pixel strip      |
// | tabSeparatorE, tabSeparatorW             | 2 x 8         | the band of an upright strip               |
// | tabTopMostSeparator (S)                  | 8 x 2         | joins the front tab to the band            |
// | tabTopMostSeparatorE (W)                 | 2 x 8         | the same, upright                          |
// | left/rightTabOutline (S), their masks    | 8 x 18        | end caps; the width is the tab overlap     |
// | left/rightTabMask (S)                    | 8 x 18        | the transparent corners of a tab           |
// | left/rightTabMaskE, left/rightTabMaskW   | 18 x 8        | the same turned for upright tabs           |
// | closeBoxData and its three masks         | 12 x 12       | fits the 18-pixel depth with 3 to spare    |
// | moreTabsData and its three masks         | 14 x 14       | sits 2 below the strip's top, 17 from right|
// | Add/Remove/Action pictures and masks     | 24 x 22       | the utility buttons beside the lists       |
//
// Masks are grey-level pictures of their picture's size: black opaque,
// white clear, grey v covering at (255 - v) / 255. Pictures are made once
// and shared; a name that is not in the table gives a null image.
namespace ControlPictures {

constexpr int kTabDepth = 18;
constexpr int kSeparatorThickness = 2;
constexpr int kTabEndWidth = 8;
constexpr int kCloseBoxSize = 12;
constexpr int kMoreTabsSize = 14;
constexpr int kUtilityWidth = 24;
constexpr int kUtilityHeight = 22;

// The picture of that name (the resource names of the drawing code, without
// their file extension).
const QImage& picture(const QString& name);

// The picture with its mask applied: the mask's grey levels multiply the
// picture's own opacity.
QImage masked(const QImage& picture, const QImage& mask);

} // namespace ControlPictures
