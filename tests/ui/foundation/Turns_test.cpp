// SPDX-License-Identifier: GPL-3.0-or-later
// Boxes take turns without waiting on anyone's stack: a box that cannot be
// shown now is queued with its owner, its answer reaches the slot that asked
// for it, and what an owner has waiting goes with it.
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/foundation/QtUserMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// The boxes of the program shown now.
QList<QDialog*> boxesUp()
{
    QList<QDialog*> up;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            up.append(dialog);
    return up;
}

QString textOf(QDialog* dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        return box->text();
    return dialog->windowTitle();
}

// Answers the box up with a click on its first button (a message's OK, a
// question's Yes), as the user does.
void clickFirstButton(QDialog* dialog)
{
    auto* box = qobject_cast<QMessageBox*>(dialog);
    QVERIFY(box);
    QAbstractButton* button = box->buttons().front();
    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(box, button->rect().center()));
}

QDialog* namedDialog(QStringView name, QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(name.toString());
    return dialog;
}

} // namespace

class TurnsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        for (QDialog* up : boxesUp())
            up->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
    }

    // Boxes from two windows come one at a time, in the order asked; each
    // answer reaches its own slot once, after the caller went on.
    void boxesComeInTheOrderAskedAndAnswerTheirSlots()
    {
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        QWidget a, b;
        a.show();
        b.show();
        QStringList answered;
        bool calledBack = false;
        QtUserMessages::openInTurn(&a, namedDialog(u"A's dialog", &a), [&](int result) {
            answered.append(QStringLiteral("A %1").arg(result));
        });
        UserMessages::Question q;
        q.text = QStringLiteral("B's question");
        boxes.askInTurn(q, &b, [&](UserMessages::Answer answer) {
            answered.append(answer == UserMessages::Answer::Yes ? QStringLiteral("B yes") : QStringLiteral("B ?"));
        });
        {
            const QtUserMessages::SpeakingFor speaking(&b);
            UserMessages::show(QStringLiteral("B's message"));
        }
        calledBack = !answered.isEmpty();
        QVERIFY(!calledBack);
        QCOMPARE(boxesUp().size(), 1);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("A's dialog"));
        boxesUp().front()->accept();
        QCOMPARE(answered, QStringList{QStringLiteral("A 1")});
        QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("B's question"));
        clickFirstButton(boxesUp().front());
        QCOMPARE(answered, (QStringList{QStringLiteral("A 1"), QStringLiteral("B yes")}));
        QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("B's message"));
        clickFirstButton(boxesUp().front());
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
        QCOMPARE(answered.size(), 2);
    }

    // A window that goes while its boxes wait, or while one is up, takes
    // them with it: none is shown or answered afterwards, and the other
    // window's boxes come in turn. Every order of a box up and waiting.
    void aWindowThatGoesTakesWhatItHasWaiting_data()
    {
        QTest::addColumn<bool>("goneFirstUp");
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("waiting, window deleted") << false << true;
        QTest::newRow("waiting, turns dropped at close") << false << false;
        QTest::newRow("up, window deleted") << true << true;
        QTest::newRow("up, turns dropped at close") << true << false;
    }
    void aWindowThatGoesTakesWhatItHasWaiting()
    {
        QFETCH(bool, goneFirstUp);
        QFETCH(bool, destroyed);
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        auto going = std::make_unique<QWidget>();
        QWidget staying;
        going->show();
        staying.show();
        // A pane of the window owns some of its boxes.
        auto* pane = new QObject(going.get());
        QStringList answered;
        const auto record = [&answered](QStringView name) {
            const QString who = name.toString();
            return [&answered, who](int) { answered.append(who); };
        };
        QWidget* goingWindow = going.get();
        if (goneFirstUp)
            QtUserMessages::openInTurn(goingWindow, namedDialog(u"going 1", goingWindow), record(u"going 1"));
        else
            QtUserMessages::openInTurn(&staying, namedDialog(u"staying 1", &staying), record(u"staying 1"));
        QtUserMessages::openInTurn(pane, namedDialog(u"going 2", goingWindow), record(u"going 2"));
        {
            const QtUserMessages::SpeakingFor speaking(pane);
            UserMessages::show(QStringLiteral("going's message"));
        }
        QtUserMessages::openInTurn(&staying, namedDialog(u"staying 2", &staying), record(u"staying 2"));
        QVERIFY(QtUserMessages::hasTurns(goingWindow));
        if (destroyed) {
            going.reset();
        } else {
            QtUserMessages::dropTurnsOf(goingWindow);
            going->hide();
        }
        QVERIFY(QtUserMessages::hasTurns(&staying));
        QStringList shown;
        for (int i = 0; i < 4 && QtUserMessages::anyTurns(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
            shown.append(textOf(boxesUp().front()));
            boxesUp().front()->accept();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
        for (const QString& s : shown)
            QVERIFY2(s.startsWith(u"staying"), qPrintable(shown.join(u", ")));
        for (const QString& s : answered)
            QVERIFY2(s.startsWith(u"staying"), qPrintable(answered.join(u", ")));
        QCOMPARE(answered.size(), goneFirstUp ? 1 : 2);
    }

    // What an answer opens waits behind the boxes already waiting.
    void whatAnAnswerOpensWaitsItsTurn()
    {
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        QWidget window;
        window.show();
        QStringList order;
        QtUserMessages::openInTurn(&window, namedDialog(u"first", &window), [&](int) {
            order.append(QStringLiteral("first answered"));
            QtUserMessages::openInTurn(&window, namedDialog(u"follow-up", &window), {});
        });
        UserMessages::show(QStringLiteral("said meanwhile"));
        boxesUp().front()->accept();
        QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("said meanwhile"));
        clickFirstButton(boxesUp().front());
        QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("follow-up"));
        boxesUp().front()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
        QCOMPARE(order, QStringList{QStringLiteral("first answered")});
    }

    // A message said on a worker thread is queued, and the worker goes on.
    void aWorkersMessageDoesNotWait()
    {
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        QtUserMessages::openInTurn(nullptr, namedDialog(u"up", nullptr), {});
        std::atomic<bool> returned{false};
        TestWait::Thread worker([&] {
            UserMessages::show(QStringLiteral("from a worker"));
            returned = true;
        });
        worker.join();
        QVERIFY(returned);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.turnsWaiting(), qsizetype(1), TestWait::kHungMs);
        boxesUp().front()->accept();
        QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("from a worker"));
    }

    // A question looks at its target when its turn comes: one whose target
    // went while it waited is not shown and answers NotAsked (a dialog's
    // slot hears NotAsked too); one that still matters is asked. A second
    // question of the same owner about the same thing, while the first
    // waits or is up, is not queued; about another thing, or of another
    // owner, it is.
    void aQuestionAsksOnlyAboutWhatStillIs_data()
    {
        QTest::addColumn<bool>("targetGoes");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("a question, target kept") << false << false;
        QTest::newRow("a question, target gone") << true << false;
        QTest::newRow("a dialog, target kept") << false << true;
        QTest::newRow("a dialog, target gone") << true << true;
    }
    void aQuestionAsksOnlyAboutWhatStillIs()
    {
        QFETCH(bool, targetGoes);
        QFETCH(bool, dialog);
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        QWidget window;
        window.show();
        QtUserMessages::openInTurn(nullptr, namedDialog(u"up", nullptr), {});
        auto target = std::make_shared<int>(1);
        const std::weak_ptr<int> named = target;
        QStringList answers;
        if (dialog) {
            QtUserMessages::openInTurn(
                &window, namedDialog(u"about the target", &window),
                [&answers](int result) {
                    answers.append(result == QtUserMessages::NotAsked ? QStringLiteral("not asked")
                                                                      : QStringLiteral("answered"));
                },
                {}, [named] { return !named.expired(); });
        } else {
            UserMessages::Question q;
            q.text = QStringLiteral("about the target");
            q.stillMatters = [named] { return !named.expired(); };
            UserMessages::current().askInTurn(q, &window, [&answers](UserMessages::Answer a) {
                answers.append(a == UserMessages::Answer::NotAsked ? QStringLiteral("not asked")
                                                                   : QStringLiteral("answered"));
            });
        }
        if (targetGoes)
            target.reset();
        boxesUp().front()->accept();
        if (targetGoes) {
            QTRY_COMPARE_WITH_TIMEOUT(answers, QStringList{QStringLiteral("not asked")}, TestWait::kHungMs);
            QVERIFY(boxesUp().isEmpty());
            QVERIFY(!QtUserMessages::anyTurns());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("about the target"));
        QVERIFY(answers.isEmpty());
        if (dialog)
            boxesUp().front()->accept();
        else
            clickFirstButton(boxesUp().front());
        QTRY_COMPARE_WITH_TIMEOUT(answers, QStringList{QStringLiteral("answered")}, TestWait::kHungMs);
    }

    void aSecondQuestionAboutTheSameThingIsNotQueued()
    {
        QtUserMessages boxes;
        const ScopedUserMessages scope(boxes);
        QWidget a, b;
        a.show();
        b.show();
        QtUserMessages::openInTurn(nullptr, namedDialog(u"up", nullptr), {});
        QStringList answers;
        const auto ask = [&answers](QWidget* owner, const QString& about, const QString& name) {
            UserMessages::Question q;
            q.text = name;
            q.about = about;
            UserMessages::current().askInTurn(q, owner, [&answers, name](UserMessages::Answer answer) {
                answers.append(name + (answer == UserMessages::Answer::NotAsked ? QStringLiteral(" not asked")
                                                                                : QStringLiteral(" answered")));
            });
        };
        ask(&a, QStringLiteral("run 2"), QStringLiteral("A run 2"));
        ask(&a, QStringLiteral("run 2"), QStringLiteral("A run 2 again"));
        ask(&a, QStringLiteral("run 3"), QStringLiteral("A run 3"));
        ask(&b, QStringLiteral("run 2"), QStringLiteral("B run 2"));
        QCOMPARE(answers, QStringList{QStringLiteral("A run 2 again not asked")});
        QCOMPARE(boxes.turnsWaiting(), qsizetype(3));
        boxesUp().front()->accept();
        QStringList shown;
        for (int turn = 0; turn < 3; ++turn) {
            QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
            shown.append(textOf(boxesUp().front()));
            // Asked again while up: not queued either.
            if (turn == 0)
                ask(&a, QStringLiteral("run 2"), QStringLiteral("A run 2 while up"));
            clickFirstButton(boxesUp().front());
            QTRY_VERIFY_WITH_TIMEOUT(boxesUp().isEmpty() || textOf(boxesUp().front()) != shown.last(),
                                     TestWait::kHungMs);
        }
        QCOMPARE(shown, (QStringList{QStringLiteral("A run 2"), QStringLiteral("A run 3"), QStringLiteral("B run 2")}));
        QVERIFY(!QtUserMessages::anyTurns());
        // Once answered, the same question may be asked again.
        ask(&a, QStringLiteral("run 2"), QStringLiteral("A run 2 later"));
        QTRY_COMPARE_WITH_TIMEOUT(boxesUp().size(), 1, TestWait::kHungMs);
        QCOMPARE(textOf(boxesUp().front()), QStringLiteral("A run 2 later"));
    }
};

TONVALE_QTEST(TurnsTest);

#include "Turns_test.moc"
