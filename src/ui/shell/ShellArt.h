// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>

class QPainter;
class QRectF;

// The program's own pictures, drawn in code so that they scale and need no
// artwork files: the application icon and the backdrop of the about box and
// start-up splash (765 x 369 pixels).
namespace ShellArt {

inline constexpr int kSplashWidth = 765;
inline constexpr int kSplashHeight = 369;

// The icon: a gray wedge under a correction curve on a deep blue tile.
void drawIcon(QPainter& painter, const QRectF& box);
QImage iconImage(int size);
QIcon appIcon();

// The backdrop, drawn once and kept for the run.
const QImage& splashBackdrop();

} // namespace ShellArt
