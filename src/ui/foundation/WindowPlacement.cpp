// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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

QScreen* parentScreen(const QWidget* window)
{
    if (!window)
        return QGuiApplication::primaryScreen();
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (QScreen* screen = parent ? parent->screen() : window->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

namespace {

// The window system's border around a window not shown yet, so its title
// bar stays on the screen too: what a common desktop draws.
constexpr QMargins kUnknownFrame(4, 30, 4, 4);

bool placedTopLevel(const QWidget* w)
{
    if (!w || !w->isWindow())
        return false;
    // Menus, tool tips and pop-up lists place themselves beside what opened them.
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Drawer ||
           type == Qt::Tool || type == Qt::SplashScreen;
}

class OnScreenKeeper final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (placedTopLevel(w))
                placeOnParentScreen(w);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void placeOnParentScreen(QWidget* window)
{
    if (!placedTopLevel(window))
        return;
    const QScreen* screen = parentScreen(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect content = window->geometry();
    QRect frame = window->frameGeometry();
    QMargins margins(content.left() - frame.left(), content.top() - frame.top(), frame.right() - content.right(),
                     frame.bottom() - content.bottom());
    const bool frameKnown = !margins.isNull();
    if (!frameKnown) {
        margins = kUnknownFrame;
        frame = content.marginsAdded(margins);
    }
    const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
    if (!window->testAttribute(Qt::WA_Moved) && !qobject_cast<QDialog*>(window)) {
        // Never placed by its code: over its parent, else in the middle of the screen.
        const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        const QPoint centre = parent && parent->isVisible() ? parent->frameGeometry().center() : area.center();
        frame.moveCenter(centre);
    }
    const QSize minimum = window->minimumSize().expandedTo(QSize(1, 1)) + extra;
    const QRect fitted = WindowWorks::fitFrameInArea(frame, area, minimum);
    const QRect newContent = fitted.marginsRemoved(margins);
    if (newContent.size() != content.size())
        window->resize(newContent.size());
    if (newContent.topLeft() == content.topLeft())
        return;
    // A window with a frame moves by the frame's corner; one not mapped yet
    // has none, and its content goes where the estimated frame leaves it.
    if (frameKnown)
        window->move(fitted.topLeft());
    else
        window->move(newContent.topLeft());
}

void keepWindowsOnScreen()
{
    static QPointer<OnScreenKeeper> keeper;
    if (keeper || !qApp)
        return;
    keeper = new OnScreenKeeper(qApp);
    qApp->installEventFilter(keeper);
}
