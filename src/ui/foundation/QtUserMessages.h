// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/UserMessages.h"

#include <QList>
#include <QObject>
#include <QString>

class QWidget;

// Shows the model's messages and questions as modal message boxes. Calls from
// a worker thread are carried over to the GUI thread and wait for the answer.
//
// One message box at a time, and the Cancel of work under way within reach:
// - A message said while a message box or question is up (its event loop runs
//   timers: a read ends, a drop is refused, a file opened meanwhile fails)
//   waits until that box is closed and then shows, in the order said; its
//   caller goes on without waiting for it. Questions need their answer and
//   are asked at once.
// - A box is modal to the whole application, except to the windows that show
//   work under way with its Cancel (keepReachable): while a box is up they
//   are made its own windows, which its modality leaves free, so that the
//   work can be given up while a message is read.
class QtUserMessages final : public QObject, public UserMessages
{
    Q_OBJECT
public:
    explicit QtUserMessages(QObject* parent = nullptr);

    void message(const QString& text, Kind kind) override;
    Answer ask(const Question& question) override;

    // Marks a window that shows work under way and its Cancel: no message
    // box blocks it.
    static void keepReachable(QWidget* window);
    static bool keptReachable(const QWidget* window);

private:
    void showOnGuiThread(const QString& text, Kind kind);
    Answer askOnGuiThread(const Question& question);
    // Shows the messages that waited for the box that was up, in turn.
    void showWaiting();
    void showBox(const QString& text, Kind kind);

    struct Waiting
    {
        QString text;
        Kind kind;
    };
    QList<Waiting> m_waiting;
    bool m_boxUp = false;
};
