// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Window tests only: the program's dialogs and message boxes as the user
// sees them now, and a window's question for them to wait behind.

#include "ui/foundation/QtUserMessages.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

// The dialogs shown now.
inline QList<QDialog*> dialogsUp()
{
    QList<QDialog*> up;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            up.append(dialog);
    return up;
}

// The first dialog of the kind shown now, or null.
template <typename Dialog> Dialog* shown()
{
    for (QDialog* d : dialogsUp())
        if (auto* found = qobject_cast<Dialog*>(d))
            return found;
    return nullptr;
}

// The texts of the message boxes shown now.
inline QStringList messagesShown()
{
    QStringList texts;
    for (QDialog* d : dialogsUp())
        if (auto* box = qobject_cast<QMessageBox*>(d))
            texts.append(box->text());
    return texts;
}

// Lets the event loop run until nothing is left to do now (posted events,
// deferred deletes): what would show has shown.
inline void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A's question before it closes, as it stands: modal to A alone, so that
// the other windows stay usable beside it while their boxes wait their turn.
inline QDialog* askInA(QWidget* a)
{
    auto* question = new QDialog(a);
    question->setWindowTitle(QStringLiteral("A's question"));
    question->setWindowModality(Qt::WindowModal);
    QtUserMessages::openInTurn(a, question, {});
    return question;
}
