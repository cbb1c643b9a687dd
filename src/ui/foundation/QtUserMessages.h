// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/UserMessages.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <limits>
#include <memory>

class QDialog;
class QWidget;

// Shows the model's messages and questions as message boxes, one at a time,
// and runs the program's other dialogs that ask (the question before a
// session closes, a combined target's choice, page setup, printing, file
// dialogs) in the same turns.
//
// Nothing waits for its turn on the stack of the code that wants it: a box
// that cannot be shown now is queued with its owner (a window, a pane, a
// read) and the code that needs its answer goes on from it (a slot).
// - A message is queued and shown once no box is up, in the order said; its
//   caller goes on at once. A message said on a worker thread is carried
//   over to the GUI thread and queued there.
// - A box in turn (openInTurn, askInTurn) is shown once the boxes before it
//   have been closed; its answer is given to the slot that asked for it.
// - What an owner has waiting goes with it: when the owner is destroyed, or
//   its turns are dropped (a window that closes, a read that ends), its
//   queued boxes are never shown and its slots never called; its box up is
//   closed without an answer. The messages said while code speaks for an
//   owner (SpeakingFor) are that owner's.
// - A box is modal to the whole application (unless the dialog asks for less
//   itself: the question before a session closes is its window's only),
//   except to the windows that show work under way with its Cancel
//   (keepReachable): while a box is up they are made its own windows, which
//   its modality leaves free, so that the work can be given up while a
//   message is read.
class QtUserMessages final : public QObject, public UserMessages
{
    Q_OBJECT
public:
    explicit QtUserMessages(QObject* parent = nullptr);
    ~QtUserMessages() override;

    void message(const QString& text, Kind kind) override;
    // Nothing waits for the user on a caller's stack: a question wanted at
    // once is not shown, and is answered Cancel. The program asks in turn
    // (askInTurn).
    Answer ask(const Question& question) override;
    void askInTurn(const Question& question, QObject* owner, std::function<void(Answer)> answered) override;

    // Marks a window that shows work under way and its Cancel: no message
    // box blocks it.
    static void keepReachable(QWidget* window);
    static bool keptReachable(const QWidget* window);
    // Marks a window whose close is under way (its question asked, or
    // answered): no box of the program's is shown within it.
    static void markClosing(QWidget* window, bool closing);
    static bool closing(const QWidget* window);

    // Shows `dialog` in its turn among the boxes of the installed messages
    // (at once when they are not these, or nothing is up) and takes it over:
    // it is deleted once answered or dropped. `answered` runs with its result
    // (QDialog::DialogCode, or the value given to done()) once it is closed,
    // unless `owner` (null: the program) has gone or dropped its turns
    // before. `show` shows the dialog (empty: as a box, see above); it must
    // not wait for it to close. A dialog whose owner is the box up, or lies
    // within it (the box's own save dialog), shows over it at once: the box
    // waits for it, and it goes with the box.
    // `stillMatters`, if given, is asked when the dialog's turn comes: a
    // dialog that no longer matters is not shown, and `answered` gets
    // NotAsked.
    static void openInTurn(QObject* owner, QDialog* dialog, std::function<void(int result)> answered,
                           std::function<void(QDialog&)> show = {}, std::function<bool()> stillMatters = {});
    // A dialog the program keeps for its next turn (a window of one
    // instance): once done with, the turns hide it and never delete it.
    static void keepAfterTurn(QDialog* dialog);
    // The result of a dialog in turn that was never shown (stillMatters).
    static constexpr int NotAsked = std::numeric_limits<int>::min();
    // What `owner` and the objects within it (its QObject children, and
    // theirs) have waiting goes: queued boxes and messages are dropped, a box
    // of theirs up is closed unanswered.
    static void dropTurnsOf(const QObject* owner);
    // `owner` or an object within it has a box up or waiting.
    static bool hasTurns(const QObject* owner);
    // A box of the installed messages is up, or waits for one that is.
    static bool anyTurns();
    // Brings the box up, if any, above the windows (a window opened while it
    // is up must not cover it).
    static void raiseBoxUp();

    // While it lives, the messages said on this thread are `owner`'s: they go
    // with it (dropTurnsOf, or its end) if they have not been shown yet.
    class SpeakingFor
    {
    public:
        explicit SpeakingFor(const QObject* owner);
        ~SpeakingFor();
        SpeakingFor(const SpeakingFor&) = delete;
        SpeakingFor& operator=(const SpeakingFor&) = delete;

    private:
        const QObject* m_previous;
    };


    // A box of these messages is up now.
    bool boxUp() const;
    // Boxes waiting for their turn.
    qsizetype turnsWaiting() const { return m_turns.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A box was closed (or went): a caller waiting for its turn looks again.
    void boxGone();

private:
    struct Turn;
    struct Up;
    void enqueue(QObject* owner, QDialog* dialog, std::function<void(int)> answered,
                 std::function<void(QDialog&)> show, bool parentAtShow, std::function<bool()> stillMatters = {},
                 const QString& about = {});
    // A turn of `owner` about `about` waits or is up, and still matters.
    bool asksAbout(const QObject* owner, const QString& about) const;
    // Shows the next box waiting, if none is up.
    void next();
    // next() in the next pass of the event loop.
    void postNext();
    void showTurn(std::shared_ptr<Turn> turn);
    void closedUp(int result);
    void drop(const QObject* owner);
    bool has(const QObject* owner) const;
    void queueMessage(const QString& text, Kind kind, const QObject* owner);
    QDialog* makeQuestionBox(const Question& question);
    // Shows `dialog` of an owner within the box up over that box, now.
    void showOverBoxUp(QObject* owner, QDialog* dialog, std::function<void(int)> answered,
                       std::function<void(QDialog&)> show);
    bool withinBoxUp(const QObject* owner) const;
    void boxDown(QObject* box);

    QList<std::shared_ptr<Turn>> m_turns;
    std::unique_ptr<Up> m_up;
    // The boxes shown over the box up.
    QList<QPointer<QObject>> m_waitedUp;
    bool m_nextPosted = false;
};
