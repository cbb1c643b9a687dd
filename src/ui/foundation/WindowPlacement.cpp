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

namespace {

void fitOnParentScreen(QWidget* window);

} // namespace

void placeOnParentScreen(QWidget* window)
{
    if (!placedTopLevel(window))
        return;
    if (!window->testAttribute(Qt::WA_Moved) && qobject_cast<QDialog*>(window)) {
        // A dialog never placed by its code centres itself over its parent
        // as it is shown (QDialog::showEvent, after this): moved here first,
        // it would stay where this put it. It is fitted once it stands.
        const QPointer<QWidget> dialog(window);
        QMetaObject::invokeMethod(
            window,
            [dialog] {
                if (dialog && dialog->isVisible())
                    fitOnParentScreen(dialog);
            },
            Qt::QueuedConnection);
        return;
    }
    fitOnParentScreen(window);
}

namespace {

void fitOnParentScreen(QWidget* window)
{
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
    if (!window->testAttribute(Qt::WA_Moved)) {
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

} // namespace

void keepWindowsOnScreen()
{
    static QPointer<OnScreenKeeper> keeper;
    if (keeper || !qApp)
        return;
    keeper = new OnScreenKeeper(qApp);
    qApp->installEventFilter(keeper);
}

namespace {

bool transient(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return type == Qt::Popup || type == Qt::ToolTip;
}

} // namespace

QWidget* dialogParent(QWidget* hint)
{
    QWidget* w = hint ? hint->window() : nullptr;
    // A menu is a window of its own, shown for a moment; its dialogs belong
    // to the window of its menu bar.
    while (w && transient(w))
        w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    if (w && w->isVisible())
        return w;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && !transient(active) && active->isVisible())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() == Qt::Window && top->inherits("QMainWindow"))
            return top;
    return nullptr;
}

void placeApartFrom(QWidget* window, const QList<QWidget*>& others)
{
    if (!window)
        return;
    constexpr int kStep = 24; // about the height of a title bar
    const auto taken = [&others, window](const QPoint& p) {
        for (const QWidget* other : others)
            if (other && other != window && other->isVisible() && (other->pos() - p).manhattanLength() < kStep / 2)
                return true;
        return false;
    };
    if (!taken(window->pos()))
        return;
    const QScreen* screen = parentScreen(window);
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect frame = window->frameGeometry();
    const QSize border = frame.size() - window->size();
    const QSize smallest = window->minimumSize().expandedTo(QSize(1, 1)) + border;
    // The frame's size at `corner` that stays on the screen, if the window
    // may be that small.
    const auto fitsAt = [&](const QPoint& corner, QSize& size) {
        if (!area.isValid()) {
            size = frame.size();
            return true;
        }
        if (!area.contains(corner))
            return false;
        size = frame.size().boundedTo(QSize(area.right() + 1 - corner.x(), area.bottom() + 1 - corner.y()));
        return size.width() >= smallest.width() && size.height() >= smallest.height();
    };
    QPoint at = frame.topLeft();
    QSize size = frame.size();
    for (int tries = 0; tries < 64 && taken(at); ++tries) {
        // Down and right; straight down or right where the screen has no
        // room for both (the window a little smaller when it may be);
        // else again from the screen's top-left corner.
        bool moved = false;
        for (const QPoint step : {QPoint(kStep, kStep), QPoint(0, kStep), QPoint(kStep, 0)}) {
            if (fitsAt(at + step, size)) {
                at += step;
                moved = true;
                break;
            }
        }
        if (!moved) {
            if (at == area.topLeft() || !fitsAt(area.topLeft(), size))
                break;
            at = area.topLeft();
        }
    }
    if (size != frame.size())
        window->resize(size - border);
    if (at != frame.topLeft())
        window->move(at);
}
