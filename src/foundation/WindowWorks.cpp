// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/WindowWorks.h"

#include <QSize>

#include <algorithm>

// Bounds come back from session files, so the sums are taken in 64 bits:
// stored extremes must not overflow.
namespace {
using Wide = long long;

Wide left(const QRect& r)
{
    return r.x();
}
Wide top(const QRect& r)
{
    return r.y();
}
Wide width(const QRect& r)
{
    return r.width();
}
Wide height(const QRect& r)
{
    return r.height();
}
} // namespace

bool WindowWorks::winIsIn(const QRect& window, const QRect& screen)
{
    return top(screen) < top(window) && top(window) < top(screen) + height(screen) &&
           left(screen) < left(window) + width(window) - 20 &&
           left(window) - 20 < left(screen) + width(screen);
}

QRect WindowWorks::fitFrameInArea(const QRect& frame, const QRect& area, const QSize& minimum)
{
    if (area.isEmpty())
        return frame;
    const int w = std::max(std::min(frame.width(), area.width()), minimum.width());
    const int h = std::max(std::min(frame.height(), area.height()), minimum.height());
    // Right and bottom limits of the top-left corner; the area's own corner
    // wins where the frame is larger than the area.
    const Wide maxLeft = std::max(left(area), left(area) + width(area) - w);
    const Wide maxTop = std::max(top(area), top(area) + height(area) - h);
    const Wide x = std::clamp<Wide>(left(frame), left(area), maxLeft);
    const Wide y = std::clamp<Wide>(top(frame), top(area), maxTop);
    return QRect(int(x), int(y), w, h);
}

QRect ensureWindowOnscreen(const QRect& window, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return window;
    for (const QRect& screen : screens) {
        if (WindowWorks::winIsIn(window, screen))
            return window;
    }
    QRect moved = window;
    moved.moveTop(screens.first().y() + 40);
    moved.moveLeft(screens.first().x() + 40);
    return moved;
}

int onWhichScreenNum(const QRect& window, const QList<QRect>& screens)
{
    for (int i = 0; i < screens.size(); ++i) {
        const QRect& s = screens.at(i);
        if (top(s) < top(window) && top(window) < top(s) + height(s) && left(s) < left(window) &&
            left(window) < left(s) + width(s))
            return i;
    }
    return 0;
}
