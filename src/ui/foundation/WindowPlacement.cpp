// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QList<QRect> screenRects()
{
    QList<QRect> rects;
    for (const QScreen* screen : QGuiApplication::screens())
        rects.append(screen->geometry());
    return rects;
}

void ensureWindowOnscreen(QWidget* window)
{
    if (!window)
        return;
    const QRect bounds = window->geometry();
    const QRect placed = ensureWindowOnscreen(bounds, screenRects());
    if (placed != bounds)
        window->setGeometry(placed);
}

int onWhichScreenNum(QWidget* window)
{
    return window ? onWhichScreenNum(window->geometry(), screenRects()) : 0;
}

QScreen* onWhichScreen(QWidget* window)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return nullptr;
    return screens.value(onWhichScreenNum(window), screens.first());
}

bool WindowWorks::winIsIn(const QWidget* window, const QScreen* screen)
{
    return window && screen && winIsIn(window->geometry(), screen->geometry());
}

void WindowWorks::positionWindow(QWidget* window, bool flag)
{
    Q_UNUSED(window);
    Q_UNUSED(flag);
}
