// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Window tests only: drags files over a widget the way the platform does.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QWindow>

// What each step of a drag was answered.
struct DragOutcome
{
    bool enterAccepted = false;
    bool movesAccepted = false;
    bool dropAccepted = false;
};

// Drags `urls` over the middle of `over` and lets go: the widget under the
// pointer gets the enter (Qt passes it up to the first one that takes
// drops), three moves and the drop. As on the platform, each move comes
// accepted with the action the enter chose once the enter was accepted,
// and no drop follows a refused enter or move.
inline DragOutcome dragOnto(QWidget* over, const QList<QUrl>& urls)
{
    DragOutcome out;
    QMimeData data;
    data.setUrls(urls);
    QWidget* window = over->window();
    const QPoint centre = over->mapTo(window, over->rect().center());
    QWidget* under = window->childAt(centre);
    if (!under)
        under = window;
    const QPoint at = under->mapFrom(window, centre);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &enter);
    out.enterAccepted = enter.isAccepted();
    out.movesAccepted = out.enterAccepted;
    for (const QPoint step : {QPoint(-6, -2), QPoint(-3, 0), QPoint(0, 0)}) {
        if (!out.movesAccepted)
            break;
        QDragMoveEvent move(at + step, offered, &data, Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(enter.dropAction());
        move.accept();
        QApplication::sendEvent(under, &move);
        out.movesAccepted = move.isAccepted();
    }
    if (!out.movesAccepted)
        return out;
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(enter.dropAction());
    QApplication::sendEvent(under, &drop);
    out.dropAccepted = drop.isAccepted();
    return out;
}

// Local files as the URLs a file manager drags.
inline QList<QUrl> localFileUrls(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    return urls;
}

// One step of a drag as the platform hands it to `window`'s native window,
// at `at` in the window's coordinates: Qt finds the widget under the
// pointer. An entry is followed by a move, as the platform does.
inline void sendWindowDrag(QWidget* window, QEvent::Type type, QPoint at, const QMimeData& data)
{
    QWindow* handle = window->windowHandle();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    if (type == QEvent::DragEnter) {
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &enter);
        type = QEvent::DragMove;
    }
    if (type == QEvent::DragMove) {
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
    } else if (type == QEvent::DragLeave) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(handle, &leave);
    } else if (type == QEvent::Drop) {
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &drop);
    }
}
