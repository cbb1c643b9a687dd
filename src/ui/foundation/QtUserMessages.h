// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/UserMessages.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Shows the model's messages and questions as modal message boxes. Calls from
// a worker thread are carried over to the GUI thread and wait for the answer.
//
// One window asks at a time, and the Cancel of work under way within reach.
// The program's modal windows that tell or ask are its boxes: message boxes,
// questions, and the dialogs that run in turn (runInTurn: the question before
// a session closes, the choice of a combined target's part, page setup and
// printing).
// - A message said while a box is up (its event loop runs timers: a read
//   ends, a drop is refused, a file opened meanwhile fails) waits until that
//   box is closed and then shows, in the order said; its caller goes on
//   without waiting for it.
// - A question or a dialog in turn needs its answer: asked while a box is up,
//   its caller waits (the event loop runs, as under the box) until that box
//   is closed; the messages waiting show first, then it.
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

    // Runs a modal dialog of the program's own (`exec` shows it and returns
    // once it is answered; empty: dialog.exec()) in its turn among the boxes
    // of the installed messages, when they are these; at once otherwise.
    static void runInTurn(QDialog& dialog, const std::function<void()>& exec = {});
    // Waits for the turn of a dialog about to be made (runInTurn then shows
    // it at once): it is made within the window it speaks for, never within
    // the box that was up.
    static void waitTurn();

    // A box of these messages is up now.
    bool boxUp() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A box was closed (or went): a caller waiting for its turn looks again.
    void boxGone();

private:
    // Shows `box` as a box in turn: once no other is up, after the messages
    // waiting; messages said while it is up wait for it.
    void inTurn(QDialog& box, const std::function<void()>& exec);
    // Shows `box` now, counted as up until it is closed or gone.
    void present(QDialog& box, const std::function<void()>& exec);
    // Waits, with the event loop running, until no box is up.
    void waitForTurn();
    // waitForTurn, then the messages waiting.
    void takeTurn();
    void boxDown(QObject* box);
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
    // The boxes up, from shown until closed (hidden, finished) or gone; a
    // closed box counts no more although its exec has not returned yet,
    // when a caller in turn runs in its event loop.
    QList<QPointer<QObject>> m_up;
};
